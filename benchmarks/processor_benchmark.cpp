// The processor's own share of the hosted cost: processBlock called directly
// (no VST3 layers) against the engine alone on the same audio, taking turns.
// What separates them is the processor's work around the engine: the
// denormal guard, the four parameter lookups by ID and the channel views.

#include "PluginProcessor.h"
#include "take_turns.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct Setting
{
    float entropy, density, orbit;
};

const Setting typical { 0.5f, 0.5f, 1.0f };
const Setting frozenDense { 0.6f, 1.0f, 2.0f }; // and Freeze on

juce::AudioBuffer<float> noise()
{
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);
    return buffer;
}

// Two seconds before timing, so the capture buffer is full and grains run.
constexpr int warmUpBlocks = (int) (2.0 * sampleRate) / blockSize;

struct EngineRunner
{
    EngineRunner (const Setting& s, bool frozen) : setting (s), freeze (frozen)
    {
        engine.prepare (sampleRate, blockSize);
        for (int i = 0; i < warmUpBlocks; ++i)
            step (false);
    }

    void step (bool frozen)
    {
        buffer.makeCopyOf (input, true);
        engine.process (buffer, buffer, setting.entropy, setting.density, frozen, setting.orbit);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    void block() { step (freeze); }

    Setting setting;
    bool freeze;
    GranularEngine engine;
    const juce::AudioBuffer<float> input = noise();
    juce::AudioBuffer<float> buffer { 2, blockSize };
};

struct ProcessorRunner
{
    ProcessorRunner (const Setting& s, bool frozen)
    {
        set ("entropy", s.entropy);
        set ("density", s.density);
        set ("orbit", s.orbit);
        processor.prepareToPlay (sampleRate, blockSize);
        for (int i = 0; i < warmUpBlocks; ++i)
            block();
        set ("freeze", frozen ? 1.0f : 0.0f);
    }

    void set (const char* id, float plain)
    {
        auto* parameter = processor.parameterState.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    void block()
    {
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    QuillMereAudioProcessor processor;
    const juce::AudioBuffer<float> input = noise();
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

void processorOverhead (benchmark::State& state, Setting s, bool frozen)
{
    EngineRunner engine (s, frozen);
    ProcessorRunner processor (s, frozen);
    const auto t = takeTurns (state, engine, processor, blockSize / sampleRate);
    state.counters["engine_realtime"] = t.audio / t.first;
    state.counters["processor_realtime"] = t.audio / t.second;
    state.counters["overhead_percent"] = 100.0 * (t.second / t.first - 1.0);
}
} // namespace

// Five runs each, for the median.
BENCHMARK_CAPTURE (processorOverhead, typical, typical, false)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (processorOverhead, frozen_dense, frozenDense, true)->Repetitions (5)->ReportAggregatesOnly (true);

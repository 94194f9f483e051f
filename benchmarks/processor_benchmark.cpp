// The processor's own share of the hosted cost: processBlock called directly
// (no VST3 layers) against the engine alone on the same audio, taking turns.
// What separates them is the processor's work around the engine: the
// denormal guard, the four parameter lookups by ID and the channel views.
// Both engines draw from the same seed, so they play the same grains.

#include "block_runners.h"
#include "block_times.h"
#include "processor_parameters.h"
#include "processor_probe.h"
#include "take_turns.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
using namespace bench;

struct ProcessorRunner
{
    explicit ProcessorRunner (const Controls& c)
    {
        auto warmUp = c;
        warmUp.freeze = false;
        setControls (processor, warmUp);
        QuillMereProcessorProbe::engine (processor).setRandomSeed (drawSeed);
        processor.prepareToPlay (sampleRate, blockSize);
        for (int i = 0; i < warmUpBlocks; ++i)
            block();
        setControls (processor, c);
    }

    void block()
    {
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    QuillMereAudioProcessor processor;
    const juce::AudioBuffer<float> input = noiseBlock();
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

void processorOverhead (benchmark::State& state, Controls c)
{
    EngineRunner engine (c);
    ProcessorRunner processor (c);
    const auto t = takeTurns (state, engine, processor, blockSize / sampleRate);
    state.counters["engine_realtime"] = t.audio / t.first;
    state.counters["processor_realtime"] = t.audio / t.second;
    state.counters["overhead_percent"] = t.secondExtraPercent();
}
// A block far larger than prepareToPlay announced (as some hosts send after
// a buffer-size change): its cost per sample against a prepared block's.
void largerThanPrepared (benchmark::State& state)
{
    QuillMereAudioProcessor processor;
    setControls (processor, typical);
    processor.prepareToPlay (sampleRate, 128);
    const auto input = noise (2, 8192, 9);
    juce::AudioBuffer<float> buffer (2, 8192);
    juce::MidiBuffer midi;
    buffer.makeCopyOf (input, true);
    using Clock = std::chrono::steady_clock;
    Clock::duration prepared {}, larger {};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        for (int start = 0; start < 8192; start += 128)
        {
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, 128);
            processor.processBlock (block, midi);
        }
        const auto t1 = Clock::now();
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
        larger += Clock::now() - t1;
        prepared += t1 - t0;
        buffer.makeCopyOf (input, true);
    }
    state.counters["larger_over_prepared"] = std::chrono::duration<double> (larger) / std::chrono::duration<double> (prepared);
}

// The first block after prepareToPlay with only our code in the way (no VST3
// layers), timed as the thread's CPU time against the median of the blocks
// that follow. Registered first, so that nothing has warmed the code before.
void firstBlock (benchmark::State& state)
{
    constexpr int smallBlock = 128;
    const auto input = noise (2, smallBlock, 11);
    juce::AudioBuffer<float> buffer (2, smallBlock);
    juce::MidiBuffer midi;
    std::vector<double> times;
    for (auto _ : state)
    {
        QuillMereAudioProcessor processor;
        setControls (processor, typical);
        processor.prepareToPlay (sampleRate, smallBlock);
        times.clear();
        for (int b = 0; b < 20000; ++b)
        {
            buffer.makeCopyOf (input, true);
            const double before = threadCpuMicroseconds();
            processor.processBlock (buffer, midi);
            times.push_back (threadCpuMicroseconds() - before);
        }
        const double median = percentile (times, 0.5);
        state.counters["median_us"] = median;
        state.counters["first_us"] = times.front();
        state.counters["first_over_median"] = times.front() / median;
    }
}

} // namespace

BENCHMARK (firstBlock)->Iterations (1)->Unit (benchmark::kMillisecond);
// Five runs each, for the median.
BENCHMARK_CAPTURE (processorOverhead, typical, typical)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (processorOverhead, frozen_dense, frozenDense)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (largerThanPrepared)->Repetitions (5)->ReportAggregatesOnly (true);

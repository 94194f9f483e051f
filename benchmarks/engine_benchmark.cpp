// Cost of the granular engine on 48 kHz stereo audio in 512-sample blocks.
// The "realtime" counter is seconds of audio processed per second of CPU.

#include "engine_probe.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct Setting
{
    float entropy;
    float density;
    bool freeze;
    float orbit;
};

juce::AudioBuffer<float> noiseBlock (int numSamples, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);
    return buffer;
}

// Every voice busy, each with its own position, pitch, pan and side offset;
// a voice that has finished is started again before the next block.
void keepPoolFull (GranularEngine& engine)
{
    const int bufferLength = GranularEngineProbe::bufferLength (engine);
    for (int i = 0; i < GranularEngine::numVoices; ++i)
    {
        if (GranularEngineProbe::voice (engine, i).active)
            continue;
        const float spread = (float) i / (float) (GranularEngine::numVoices - 1);
        GrainVoice v;
        v.start ((i * 1777) % bufferLength, 960 + 60 * i, 0.25f + 1.5f * spread, spread * 2.0f - 1.0f,
                 (i % 2) * 14 * i, ((i + 1) % 2) * 14 * i, sampleRate);
        GranularEngineProbe::setVoice (engine, i, v);
    }
}

void runEngine (benchmark::State& state, Setting s, bool fullPool)
{
    GranularEngine engine;
    engine.prepare (sampleRate, blockSize);
    engine.setRandomSeed (42);

    const auto input = noiseBlock (blockSize, 7);
    juce::AudioBuffer<float> buffer (2, blockSize);

    // Two seconds first, so the capture buffer is full and grains are running.
    for (int i = 0; i < (int) (2.0 * sampleRate) / blockSize; ++i)
    {
        buffer.makeCopyOf (input, true);
        engine.process (buffer, buffer, s.entropy, s.density, false, s.orbit);
    }

    for (auto _ : state)
    {
        if (fullPool)
            keepPoolFull (engine);
        buffer.makeCopyOf (input, true);
        engine.process (buffer, buffer, s.entropy, s.density, s.freeze, s.orbit);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.counters["realtime"] = benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["voices"] = GranularEngineProbe::activeVoices (engine);
}
} // namespace

BENCHMARK_CAPTURE (runEngine, defaults, Setting { 0.0f, 0.5f, false, 0.0f }, false);
BENCHMARK_CAPTURE (runEngine, typical, Setting { 0.5f, 0.5f, false, 1.0f }, false);
BENCHMARK_CAPTURE (runEngine, freeze_density1, Setting { 0.5f, 1.0f, true, 0.0f }, false);
BENCHMARK_CAPTURE (runEngine, worst_50_voices_orbit, Setting { 1.0f, 1.0f, true, 2.0f }, true);

BENCHMARK_MAIN();

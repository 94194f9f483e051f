#pragma once

// What the benchmarks that set the engine against the plug-in share: the
// block format, the settings, and the engine alone as the yardstick.

#include "granular_engine.h"
#include "test_audio.h"

#include <benchmark/benchmark.h>

namespace bench
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct Setting
{
    float entropy, density;
    bool freeze;
    float orbit;
};

inline const Setting typical { 0.5f, 0.5f, false, 1.0f };
inline const Setting frozenDense { 0.6f, 1.0f, true, 2.0f };

// Two seconds of noise before timing, unfrozen, so the capture buffer is full
// and grains run.
constexpr int warmUpBlocks = (int) (2.0 * sampleRate) / blockSize;

inline juce::AudioBuffer<float> noiseBlock() { return noise (2, blockSize, 7); }

// The engine's draws in the runners that can reach it, so that two of them
// given the same input play the same grains and do the same work.
constexpr juce::int64 drawSeed = 42;

// The engine alone, refilling its block with `timed` each time.
struct EngineRunner
{
    explicit EngineRunner (const Setting& s, juce::AudioBuffer<float> timedInput = noiseBlock())
        : setting (s), timed (std::move (timedInput))
    {
        engine.setRandomSeed (drawSeed);
        engine.prepare (sampleRate, blockSize);
        const auto input = noiseBlock();
        for (int i = 0; i < warmUpBlocks; ++i)
        {
            buffer.makeCopyOf (input, true);
            engine.process (buffer, buffer, s.entropy, s.density, false, s.orbit);
        }
    }

    bool ready() const { return true; }

    void block()
    {
        buffer.makeCopyOf (timed, true);
        engine.process (buffer, buffer, setting.entropy, setting.density, setting.freeze, setting.orbit);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    Setting setting;
    GranularEngine engine;
    const juce::AudioBuffer<float> timed;
    juce::AudioBuffer<float> buffer { 2, blockSize };
};
} // namespace bench

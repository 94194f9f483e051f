#pragma once

// What the benchmarks that set the engine against the plug-in (or against the
// reference engine) share: the block format, the settings, and an engine
// driven block by block as the yardstick.

#include "controls.h"
#include "engine/granular_engine.h"
#include "test_audio.h"

#include <benchmark/benchmark.h>

namespace bench
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

inline const Controls typical { 0.5f, 0.5f, false, 1.0f };
inline const Controls frozenDense { 0.6f, 1.0f, true, 2.0f };

// Two seconds of noise before timing, unfrozen, so the capture buffer is full
// and grains run.
constexpr int warmUpBlocks = (int) (2.0 * sampleRate) / blockSize;

inline juce::AudioBuffer<float> noiseBlock() { return noise (2, blockSize, 7); }

// The engine's draws in the runners that can reach it, so that two of them
// given the same input play the same grains and do the same work.
constexpr juce::int64 drawSeed = 42;

// An engine (GranularEngine, or the reference engine) on its own, warmed up,
// then refilling its block with `timed` each time.
template <typename Engine>
struct EngineRunnerOf
{
    explicit EngineRunnerOf (const Controls& c, juce::AudioBuffer<float> timedInput = noiseBlock())
        : controls (c), timed (std::move (timedInput))
    {
        engine.setRandomSeed (drawSeed);
        engine.prepare (sampleRate, blockSize);
        const auto input = noiseBlock();
        for (int i = 0; i < warmUpBlocks; ++i)
        {
            buffer.makeCopyOf (input, true);
            engine.process (buffer, buffer, c.entropy, c.density, false, c.orbit);
        }
    }

    bool ready() const { return true; }

    void block()
    {
        buffer.makeCopyOf (timed, true);
        engine.process (buffer, buffer, controls.entropy, controls.density, controls.freeze, controls.orbit);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    Controls controls;
    Engine engine;
    const juce::AudioBuffer<float> timed;
    juce::AudioBuffer<float> buffer { 2, blockSize };
};

using EngineRunner = EngineRunnerOf<GranularEngine>;
} // namespace bench

#pragma once

#include "controls.h"
#include "engine_probe.h"
#include "test_audio.h"

#include <gtest/gtest.h>

#include <functional>

using Probe = GranularEngineProbe;

// A prepared, seeded engine driven in place, block by block.
class EngineFixture
{
public:
    explicit EngineFixture (double rate = 44100.0, juce::int64 seed = 1234)
    {
        engine.prepare (rate, 512);
        engine.setRandomSeed (seed);
    }

    void run (juce::AudioBuffer<float>& buffer, const Controls& c)
    {
        engine.process (buffer, buffer, c.entropy, c.density, c.freeze, c.orbit);
    }

    // Processes numSamples of silence (or of `fill`) and returns the output.
    juce::AudioBuffer<float> runSamples (int numSamples, const Controls& c, float fill = 0.0f, int channels = 2)
    {
        juce::AudioBuffer<float> buffer (channels, numSamples);
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), fill, numSamples);
        run (buffer, c);
        return buffer;
    }

    // Index of the first single-sample step after which a voice is active, or -1.
    int samplesUntilFirstGrain (const Controls& c, int limit)
    {
        for (int i = 0; i < limit; ++i)
        {
            runSamples (1, c);
            if (Probe::activeVoices (engine) > 0)
                return i;
        }
        return -1;
    }

    GranularEngine engine;
};

// A voice placed by hand, playing with the given fields.
inline GrainVoice makeVoice (int start, int length, float ratio, float leftGain = 1.0f, float rightGain = 1.0f,
                             int leftOffset = 0, int rightOffset = 0, float phase = 0.0f)
{
    GrainVoice v;
    v.start (start, length, ratio, 0.0f, leftOffset, rightOffset, 44100.0);
    v.leftGain = leftGain;
    v.rightGain = rightGain;
    v.phase = phase;
    return v;
}

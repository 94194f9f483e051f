#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Reproducible white noise, uniform in [-peak, peak).
inline juce::AudioBuffer<float> noise (int channels, int numSamples, juce::int64 seed, float peak = 0.5f)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, numSamples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * peak);
    return buffer;
}

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>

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

// Whether two channels hold the same samples, bit for bit: all of them (and
// as many), or only the first numSamples.
inline bool sameSamples (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB,
                         int numSamples = -1)
{
    if (numSamples < 0)
    {
        if (a.getNumSamples() != b.getNumSamples())
            return false;
        numSamples = a.getNumSamples();
    }
    if (numSamples > a.getNumSamples() || numSamples > b.getNumSamples())
        return false;
    return std::memcmp (a.getReadPointer (channelA), b.getReadPointer (channelB), sizeof (float) * (size_t) numSamples) == 0;
}

// Whether two buffers are the same, channel for channel, bit for bit.
inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (! sameSamples (a, ch, b, ch))
            return false;
    return true;
}

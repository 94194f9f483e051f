#pragma once

#include "engine/granular_engine.h"

#include <vector>

// The granular engine as first written: one voice and one sample at a time,
// with the C library's sine and cosine. It is kept literal so that the
// vectorised GranularEngine can be timed against it and checked against it
// sample by sample; it is not part of the plug-in.
class ReferenceGranularEngine
{
public:
    static constexpr int numVoices = GranularEngine::numVoices;
    static constexpr double minSampleRate = GranularEngine::minSampleRate;
    static constexpr double maxSampleRate = GranularEngine::maxSampleRate;

    void prepare (double newSampleRate, int samplesPerBlock);

    void process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                  float entropy, float density, bool freeze, float orbit) noexcept;

    void setRandomSeed (juce::int64 seed) noexcept { random.setSeed (seed); }

    // State access for the benchmark and the agreement tests.
    GrainVoice voice (int index) const { return voices[(size_t) index]; }
    void setVoice (int index, const GrainVoice& v) { voices[(size_t) index] = v; }
    int activeVoices() const;
    int captureLength() const noexcept { return bufferLength; }
    float currentOrbitPhase() const noexcept { return orbitPhase; }
    void setOrbitPhase (float phase) noexcept { orbitPhase = phase; }
    void setCaptureSample (int channel, int index, float value) { captureBuffer.setSample (channel, index, value); }
    juce::Random& randomGenerator() noexcept { return random; }

private:
    void spawnGrain (float entropy, bool freeze) noexcept;

    double sampleRate = 44100.0;
    juce::AudioBuffer<float> captureBuffer;
    int bufferLength = 0;
    int writeIndex = 0;
    float orbitPhase = 0.0f;
    int spawnCounter = 0;
    std::vector<GrainVoice> voices;
    juce::Random random;
};

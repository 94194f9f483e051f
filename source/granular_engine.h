#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// One slot of the engine's fixed grain pool: everything a playing grain needs.
struct GrainVoice
{
    bool active = false;
    float phase = 0.0f;          // 0 at the grain's first output sample, ends at 1
    float phaseIncrement = 0.0f; // pitch ratio / grainLength
    int startPosition = 0;       // capture-buffer index read at phase 0
    int grainLength = 0;         // source samples covered from phase 0 to 1
    float leftGain = 1.0f;
    float rightGain = 1.0f;
    int leftOffset = 0;          // samples subtracted from the left read position
    int rightOffset = 0;

    void start (int newStartPosition, int newGrainLength, float pitchRatio, float pan,
                int newLeftOffset, int newRightOffset, double sampleRate) noexcept;
};

// The signal path: a two-second stereo capture buffer, a pool of grain voices
// started at the Density rate, an orbit panner and the dry/wet mix.
class GranularEngine
{
public:
    static constexpr int numVoices = 50;

    // Rates outside this range leave the engine unprepared, so it passes audio
    // through untouched instead of dividing by zero or overflowing its lengths.
    static constexpr double minSampleRate = 1000.0;
    static constexpr double maxSampleRate = 1536000.0;

    GranularEngine() = default;

    void prepare (double newSampleRate, int samplesPerBlock);

    void process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                  float entropy, float density, bool freeze, float orbit) noexcept;

    // Makes the grain pattern reproducible; the plug-in never calls it.
    void setRandomSeed (juce::int64 seed) noexcept { random.setSeed (seed); }

private:
    friend struct GranularEngineProbe;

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

#pragma once

#include "engine_kernels.h"
#include "grain_voice.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The signal path: a two-second stereo capture buffer, a pool of grain voices
// started at the Density rate, an orbit panner and the dry/wet mix.
//
// The voices and the orbit panner's gains are worked out by vector kernels for
// the widest instruction set the CPU has (see engine_kernels.h); capture,
// grain scheduling and the mix run here.
class GranularEngine
{
public:
    static constexpr int numVoices = GrainVoicePool::numVoices;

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

    InstructionSet instructionSet() const noexcept { return kernels->instructionSet; }

    // A new grain as the engine starts it: its start, length, pitch, pan and
    // side offsets, drawn from random in the engine's order. writeIndex is the
    // capture index about to be written.
    static GrainVoice drawGrain (juce::Random& random, double sampleRate, int bufferLength, int writeIndex,
                                 float entropy, bool freeze) noexcept;

private:
    friend struct GranularEngineProbe;

    // Samples handled together by the kernels; the run's dry, wet and orbit
    // values live on the stack.
    static constexpr int maxRunLength = EngineKernels::maxSamplesPerCall;

    void spawnGrain (float entropy, bool freeze) noexcept;

    // Plays every per-block path once on silence, leaving no trace, so that
    // its code and stack are in memory before the host's first block: a
    // real-time thread should not wait on page faults.
    void warmUp() noexcept;

    // Moves the orbit phase on by one step per sample, writing each sample's phase.
    void advanceOrbit (double step, float* phases, int numSamples) noexcept;

    // True when no active voice can read, during the next numSamples samples,
    // a capture index written after the first of them, so those samples can
    // be captured before the voices are played over them.
    bool voicesStayClearOfCapture (int numSamples) const noexcept;

    double sampleRate = 44100.0;
    juce::AudioBuffer<float> captureBuffer;
    int bufferLength = 0;
    int writeIndex = 0;
    float orbitPhase = 0.0f;
    int spawnCounter = 0;
    GrainVoicePool voices;
    juce::Random random;
    const EngineKernels* kernels = &kernelsFor (defaultInstructionSet());
};

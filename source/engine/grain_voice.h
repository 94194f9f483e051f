#pragma once

#include <cstdint>

// One grain as the scheduler starts it: everything a playing grain needs.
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

// The engine's fixed pool of grain voices, stored field by field (one array
// per GrainVoice member) so that the renderer plays several voices with each
// vector instruction. The arrays are padded to whole vectors of the widest
// instruction set; the padding voices are never active.
struct GrainVoicePool
{
    static constexpr int numVoices = 50;
    static constexpr int capacity = 64;

    GrainVoicePool() noexcept
    {
        for (int i = 0; i < capacity; ++i)
            set (i, GrainVoice {});
    }

    GrainVoice get (int index) const noexcept
    {
        GrainVoice v;
        v.active = active[index] != 0;
        v.phase = phase[index];
        v.phaseIncrement = phaseIncrement[index];
        v.startPosition = startPosition[index];
        v.grainLength = grainLength[index];
        v.leftGain = leftGain[index];
        v.rightGain = rightGain[index];
        v.leftOffset = leftOffset[index];
        v.rightOffset = rightOffset[index];
        return v;
    }

    void set (int index, const GrainVoice& v) noexcept
    {
        active[index] = v.active ? activeLanes : 0;
        phase[index] = v.phase;
        phaseIncrement[index] = v.phaseIncrement;
        startPosition[index] = v.startPosition;
        grainLength[index] = v.grainLength;
        leftGain[index] = v.leftGain;
        rightGain[index] = v.rightGain;
        leftOffset[index] = v.leftOffset;
        rightOffset[index] = v.rightOffset;
    }

    bool isActive (int index) const noexcept { return active[index] != 0; }

    // All bits set, so a vector of `active` entries is already a lane mask.
    static constexpr std::int32_t activeLanes = -1;

    alignas (64) std::int32_t active[capacity];
    alignas (64) float phase[capacity];
    alignas (64) float phaseIncrement[capacity];
    alignas (64) std::int32_t startPosition[capacity];
    alignas (64) std::int32_t grainLength[capacity];
    alignas (64) float leftGain[capacity];
    alignas (64) float rightGain[capacity];
    alignas (64) std::int32_t leftOffset[capacity];
    alignas (64) std::int32_t rightOffset[capacity];
};

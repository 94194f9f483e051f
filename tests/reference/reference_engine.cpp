/*
 * A literal per-sample granular engine. prepare sizes a two-channel capture ring to captureSeconds
 * at the sample rate and resets the voices and counters. process then works sample by sample: it
 * writes the dry input into the ring unless frozen, spawns a grain every spawnInterval samples
 * while the gate is open, and sums the active voices' windowed, interpolated reads. It then
 * applies the orbit pan and rear attenuation and mixes dry against wet. writeIndex, spawnCounter,
 * orbitPhase and the voices persist from block to block, and process does nothing until a prepare
 * with an accepted rate.
 */
#include "reference_engine.h"

#include <cmath>

using namespace engine_constants;

namespace
{
// Shifts by whole lengths in loops, not fmod, so a position n lengths out of range takes n
// iterations.
inline float foldIntoBuffer (float position, float length) noexcept
{
    while (position < 0.0f)
        position += length;
    while (position >= length)
        position -= length;
    return position;
}

// position must already be in [0, length); i1 wraps so the last sample blends toward index 0. With
// length 100 and position 99.25, i0 is 99, i1 is 0, and the result is 0.75·c[99] + 0.25·c[0].
inline float readInterpolated (const float* channel, float position, int length) noexcept
{
    const int i0 = (int) position;
    const float frac = position - (float) i0;
    const int i1 = (i0 + 1) % length;
    return channel[i0] * (1.0f - frac) + channel[i1] * frac;
}
} // namespace

int ReferenceGranularEngine::activeVoices() const
{
    int n = 0;
    for (const auto& v : voices)
        n += v.active ? 1 : 0;
    return n;
}


// Voices and counters are reset before the rate is checked, so a rejected rate leaves no stale
// grains. The block size is not used because the ring depends on the rate only.
void ReferenceGranularEngine::prepare (double newSampleRate, int /*samplesPerBlock*/)
{
    voices.resize ((size_t) numVoices);
    for (auto& voice : voices)
        voice.active = false;

    writeIndex = 0;
    spawnCounter = 0;

    // Written as a negated range test so that a NaN rate is rejected as well, since every
    // comparison with NaN is false.
    if (! (newSampleRate >= minSampleRate && newSampleRate <= maxSampleRate))
    {
        bufferLength = 0;
        captureBuffer.setSize (0, 0);
        return;
    }

    sampleRate = newSampleRate;
    bufferLength = (int) (sampleRate * captureSeconds);
    captureBuffer.setSize (2, bufferLength, false, false, false);
    captureBuffer.clear();
}

void ReferenceGranularEngine::process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                              float entropy, float density, bool freeze, float orbit) noexcept
{
    // An empty ring from a rejected rate, or a buffer with no channels, leaves the output
    // untouched.
    if (bufferLength <= 0 || input.getNumChannels() < 1 || output.getNumChannels() < 1)
        return;

    // Only the shorter of the two buffers' lengths is processed; any further output samples are
    // left as they were.
    const int numSamples = juce::jmin (input.getNumSamples(), output.getNumSamples());

    const float* inLeft = input.getReadPointer (0);
    // A mono input is read twice as both sides. A mono output leaves outRight null, and the right
    // wet sum is then computed but never written.
    const float* inRight = input.getNumChannels() > 1 ? input.getReadPointer (1) : inLeft;
    float* outLeft = output.getWritePointer (0);
    float* outRight = output.getNumChannels() > 1 ? output.getWritePointer (1) : nullptr;

    float* captureLeft = captureBuffer.getWritePointer (0);
    float* captureRight = captureBuffer.getWritePointer (1);
    const float bufferLengthF = (float) bufferLength;

    // jmap takes density 0 to the longest interval and 1 to the shortest, so higher density spawns
    // more often. The result is truncated to whole samples.
    const int spawnInterval = (int) juce::jmap (density, 0.0f, 1.0f,
                                                (float) (sampleRate * longestIntervalSeconds),
                                                (float) (sampleRate * shortestIntervalSeconds));
    // Freeze opens the gate whatever the entropy.
    const bool gateOpen = entropy > gateThreshold || freeze;
    const bool orbitOn = orbit > orbitThreshold;
    // Freeze forces the mix fully wet; otherwise entropy is the wet share. Entropy 0.25 gives 0.25
    // wet and 0.75 dry, and entropy 0 gives the dry signal alone.
    const float wetAmount = freeze ? 1.0f : entropy;
    const float dryAmount = 1.0f - wetAmount;

    for (int i = 0; i < numSamples; ++i)
    {
        // Both dry samples are taken first: a mono input may share its channel
        // with the left output, which is written before the right one.
        const float dryLeft = inLeft[i];
        const float dryRight = inRight[i];

        // While frozen, the ring keeps what was captured before the freeze, but writeIndex still
        // advances below.
        if (! freeze)
        {
            captureLeft[writeIndex] = capturable (dryLeft);
            captureRight[writeIndex] = capturable (dryRight);
        }

        // The && short-circuits, so the counter advances only while the gate is open. It keeps its
        // count across blocks.
        if (gateOpen && ++spawnCounter >= spawnInterval)
        {
            spawnCounter = 0;
            spawnGrain (entropy, freeze);
        }

        float wetLeft = 0.0f;
        float wetRight = 0.0f;

        if (gateOpen)
        {
            for (auto& voice : voices)
            {
                if (! voice.active)
                    continue;

                // Phase runs from 0 to 1 over the grain, taking the read position forward from
                // startPosition by up to grainLength samples. Each channel is then offset
                // separately and folded back into the ring.
                const float sourceOffset = voice.phase * (float) voice.grainLength;
                const float readPosition = (float) voice.startPosition + sourceOffset;
                const float leftPosition = foldIntoBuffer (readPosition - (float) voice.leftOffset, bufferLengthF);
                const float rightPosition = foldIntoBuffer (readPosition - (float) voice.rightOffset, bufferLengthF);

                const float leftSample = readInterpolated (captureLeft, leftPosition, bufferLength);
                const float rightSample = readInterpolated (captureRight, rightPosition, bufferLength);

                // The raised-cosine window is 0 at phase 0 and 1 and peaks at 1 when phase is 0.5.
                const float window = 0.5f * (1.0f - std::cos (twoPi * voice.phase));
                wetLeft += (leftSample * window) * voice.leftGain;
                wetRight += (rightSample * window) * voice.rightGain;

                // The sample at which phase reaches 1 has already been summed; the voice stops
                // only afterwards.
                voice.phase += voice.phaseIncrement;
                if (voice.phase >= 1.0f)
                    voice.active = false;
            }
        }

        if (orbitOn)
        {
            // The step is accumulated in double, at orbit Hz in radians per sample. Orbit 1 at
            // 48000 Hz adds 2π/48000 per sample, one full turn a second. A single subtraction
            // keeps the phase below 2π only while each step is under 2π.
            orbitPhase = (float) ((double) orbitPhase + (double) (orbit * twoPi) / sampleRate);
            if (orbitPhase >= twoPi)
                orbitPhase -= twoPi;

            float orbitLeft, orbitRight;
            equalPowerGains (std::sin (orbitPhase), orbitLeft, orbitRight);

            const float orbitCos = std::cos (orbitPhase);
            // On the rear half, where the cosine is negative, the factor falls from 1 at cos 0 to
            // 0.6 at cos −1. At cos −0.5 it is 0.4·0.5 + 0.6 = 0.8.
            const float rearFactor = orbitCos < 0.0f ? 0.4f * (1.0f + orbitCos) + 0.6f : 1.0f;

            wetLeft = (wetLeft * orbitLeft) * rearFactor;
            wetRight = (wetRight * orbitRight) * rearFactor;
        }

        outLeft[i] = dryLeft * dryAmount + wetLeft * wetAmount;
        if (outRight != nullptr)
            outRight[i] = dryRight * dryAmount + wetRight * wetAmount;

        // The ring position wraps at bufferLength; spawnGrain anchors each new grain's draw at it.
        writeIndex = (writeIndex + 1) % bufferLength;
    }
}

// Fills the first inactive voice. When every voice is busy, the grain is dropped, and because the
// counter has already been reset, the next attempt waits a full interval.
void ReferenceGranularEngine::spawnGrain (float entropy, bool freeze) noexcept
{
    for (auto& voice : voices)
    {
        if (! voice.active)
        {
            voice = GranularEngine::drawGrain (random, sampleRate, bufferLength, writeIndex, entropy, freeze);
            return;
        }
    }
}

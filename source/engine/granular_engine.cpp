#include "granular_engine.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

using namespace engine_constants;

void GrainVoice::start (int newStartPosition, int newGrainLength, float pitchRatio, float pan,
                        int newLeftOffset, int newRightOffset, double /*sampleRate*/) noexcept
{
    active = true;
    phase = 0.0f;
    grainLength = newGrainLength;
    startPosition = newStartPosition;
    phaseIncrement = pitchRatio / (float) grainLength;
    equalPowerGains (pan, leftGain, rightGain);
    leftOffset = newLeftOffset;
    rightOffset = newRightOffset;
}

void GranularEngine::prepare (double newSampleRate, int /*samplesPerBlock*/)
{
    for (auto& active : voices.active)
        active = 0;

    writeIndex = 0;
    spawnCounter = 0;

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
    warmUp();
}

void GranularEngine::warmUp() noexcept
{
    // The block's own path with the gate closed: capture, orbit and mix. It
    // captures silence into a silent buffer; the write index and the orbit's
    // phase are put back, and nothing else changes with the gate closed.
    alignas (64) float silence[2][2 * maxRunLength] = {}; // two runs: the orbit's later runs take another path
    float* channels[] = { silence[0], silence[1] };
    juce::AudioBuffer<float> block (channels, 2, 2 * maxRunLength);
    const float phaseBefore = orbitPhase;
    process (block, block, 0.0f, 0.5f, false, 5.0f);
    writeIndex = 0;
    orbitPhase = phaseBefore;

    // The kernels on a pool of their own, with one full group of voices and a
    // sparse one, and the orbit panner once more.
    GrainVoicePool pool;
    for (int v = 0; v < 20; ++v)
    {
        GrainVoice voice;
        voice.start (v * 100, 1000, 1.0f, 0.0f, 0, 0, sampleRate);
        pool.set (v, voice);
    }
    alignas (64) float wetLeft[maxRunLength], wetRight[maxRunLength], phases[maxRunLength] = {};
    kernels->renderVoices (pool, captureBuffer.getReadPointer (0), captureBuffer.getReadPointer (1), bufferLength,
                           wetLeft, wetRight, maxRunLength);
    kernels->applyOrbit (phases, wetLeft, wetRight, maxRunLength);
}

void GranularEngine::process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                              float entropy, float density, bool freeze, float orbit) noexcept
{
    if (bufferLength <= 0 || input.getNumChannels() < 1 || output.getNumChannels() < 1)
        return;

    const int numSamples = juce::jmin (input.getNumSamples(), output.getNumSamples());

    const float* inLeft = input.getReadPointer (0);
    const float* inRight = input.getNumChannels() > 1 ? input.getReadPointer (1) : inLeft;
    float* outLeft = output.getWritePointer (0);
    float* outRight = output.getNumChannels() > 1 ? output.getWritePointer (1) : nullptr;

    float* captureLeft = captureBuffer.getWritePointer (0);
    float* captureRight = captureBuffer.getWritePointer (1);

    const int spawnInterval = (int) juce::jmap (density, 0.0f, 1.0f,
                                                (float) (sampleRate * longestIntervalSeconds),
                                                (float) (sampleRate * shortestIntervalSeconds));
    const bool gateOpen = entropy > gateThreshold || freeze;
    const bool orbitOn = orbit > orbitThreshold;
    const double orbitStep = (double) (orbit * twoPi) / sampleRate;
    const float wetAmount = freeze ? 1.0f : entropy;
    const float dryAmount = 1.0f - wetAmount;

    for (int runStart = 0; runStart < numSamples; runStart += maxRunLength)
    {
        const int runLength = juce::jmin (maxRunLength, numSamples - runStart);
        alignas (64) float dryLeft[maxRunLength];
        alignas (64) float dryRight[maxRunLength];
        alignas (64) float wetLeft[maxRunLength];
        alignas (64) float wetRight[maxRunLength];
        alignas (64) float orbitPhases[maxRunLength];

        // The run's dry samples are all taken before any output is written:
        // a mono input may share its channel with the left output.
        for (int i = 0; i < runLength; ++i)
        {
            dryLeft[i] = inLeft[runStart + i];
            dryRight[i] = inRight[runStart + i];
        }

        // Captures samples [first, end) of the run and plays the voices over
        // them. The voices are played for all of them at once when none of
        // them can reach a sample captured later in the span; otherwise
        // sample by sample, each capture followed by its sample's voices.
        const auto playSpan = [&] (int first, int end)
        {
            // The write index stays in [0, bufferLength), so wrapping it needs no division.
            const auto capture = [&] (int from, int to)
            {
                for (int i = from; i < to; ++i)
                {
                    if (! freeze)
                    {
                        captureLeft[writeIndex] = capturable (dryLeft[i]);
                        captureRight[writeIndex] = capturable (dryRight[i]);
                    }
                    writeIndex = writeIndex + 1 < bufferLength ? writeIndex + 1 : 0;
                }
            };

            if (! gateOpen)
            {
                capture (first, end);
                std::fill (wetLeft + first, wetLeft + end, 0.0f);
                std::fill (wetRight + first, wetRight + end, 0.0f);
            }
            else if (freeze || voicesStayClearOfCapture (end - first))
            {
                capture (first, end);
                kernels->renderVoices (voices, captureLeft, captureRight, bufferLength, wetLeft + first, wetRight + first, end - first);
            }
            else
            {
                for (int i = first; i < end; ++i)
                {
                    capture (i, i + 1);
                    kernels->renderVoices (voices, captureLeft, captureRight, bufferLength, wetLeft + i, wetRight + i, 1);
                }
            }
        };

        // A grain started at sample i is played from sample i on: the span
        // before it is played first, with the pool as it was.
        int spanStart = 0;
        for (int i = 0; i < runLength; ++i)
        {
            if (gateOpen && ++spawnCounter >= spawnInterval)
            {
                playSpan (spanStart, i);
                spanStart = i;
                spawnCounter = 0;
                spawnGrain (entropy, freeze);
            }
        }
        playSpan (spanStart, runLength);

        if (orbitOn)
        {
            advanceOrbit (orbitStep, orbitPhases, runLength);
            kernels->applyOrbit (orbitPhases, wetLeft, wetRight, runLength);
        }

        for (int i = 0; i < runLength; ++i)
        {
            outLeft[runStart + i] = dryLeft[i] * dryAmount + wetLeft[i] * wetAmount;
            if (outRight != nullptr)
                outRight[runStart + i] = dryRight[i] * dryAmount + wetRight[i] * wetAmount;
        }
    }
}

void GranularEngine::advanceOrbit (double step, float* phases, int numSamples) noexcept
{
    // Each step is the double sum rounded to float, a chain too slow to run
    // sample by sample. While the phase and the sums stay inside one binade,
    // though, every step rounds the same way (the phase is a whole number of
    // ulps there), except when the sum falls exactly halfway between two
    // floats; so such a run without a wrap is an arithmetic progression.
    const float first = (float) ((double) orbitPhase + step);
    if (orbitPhase >= std::numeric_limits<float>::min() && first < twoPi)
    {
        int exponent;
        std::frexp (orbitPhase, &exponent);
        const double binadeEnd = std::ldexp (1.0, exponent);
        const double halfUlp = std::ldexp (1.0, exponent - 25);
        const double delta = (double) first - (double) orbitPhase;
        const double last = (double) orbitPhase + numSamples * delta;
        const bool tie = std::abs (((double) orbitPhase + step) - (double) first) == halfUlp;

        if (! tie && last < binadeEnd && last - delta + step < binadeEnd && last < (double) twoPi)
        {
            for (int i = 0; i < numSamples; ++i)
                phases[i] = (float) ((double) orbitPhase + (i + 1) * delta);
            orbitPhase = phases[numSamples - 1];
            return;
        }
    }

    for (int i = 0; i < numSamples; ++i)
    {
        orbitPhase = (float) ((double) orbitPhase + step);
        if (orbitPhase >= twoPi)
            orbitPhase -= twoPi;
        phases[i] = orbitPhase;
    }
}

bool GranularEngine::voicesStayClearOfCapture (int numSamples) const noexcept
{
    // Only indices captured after the first of the samples matter, and a read
    // touches its index and the next; speeds are bounded generously so that
    // an odd hand-made voice simply takes the sample-by-sample path.
    const double length = (double) bufferLength;
    const double firstLaterWrite = (double) writeIndex + 1.0;
    const double laterWrites = (double) numSamples - 1.0;

    for (int v = 0; v < numVoices; ++v)
    {
        if (! voices.isActive (v))
            continue;

        const double speed = std::abs ((double) voices.phaseIncrement[v] * (double) voices.grainLength[v]);
        if (! (speed <= 16.0))
            return false;

        const double reach = speed * numSamples + 2.0;
        const double readPosition = (double) voices.startPosition[v] + (double) voices.phase[v] * (double) voices.grainLength[v];
        for (const int offset : { voices.leftOffset[v], voices.rightOffset[v] })
        {
            // Where the reads may start, counted from the first later write.
            double distance = std::fmod (readPosition - (double) offset - reach - firstLaterWrite, length);
            if (! std::isfinite (distance))
                return false;
            if (distance < 0.0)
                distance += length;
            if (distance < laterWrites || distance + 2.0 * reach >= length)
                return false;
        }
    }
    return true;
}

void GranularEngine::spawnGrain (float entropy, bool freeze) noexcept
{
    int index = 0;
    while (index < numVoices && voices.isActive (index))
        ++index;

    if (index < numVoices)
        voices.set (index, drawGrain (random, sampleRate, bufferLength, writeIndex, entropy, freeze));
}

GrainVoice GranularEngine::drawGrain (juce::Random& random, double sampleRate, int bufferLength, int writeIndex,
                                      float entropy, bool freeze) noexcept
{
    int startPosition;
    if (freeze)
    {
        startPosition = random.nextInt (bufferLength);
    }
    else
    {
        startPosition = writeIndex - (int) (sampleRate * lookBackSeconds);
        if (startPosition < 0)
            startPosition += bufferLength;
    }

    int grainLength = (int) juce::jmap (entropy,
                                        (float) (sampleRate * longestGrainSeconds),
                                        (float) (sampleRate * shortestGrainSeconds));
    if (freeze && entropy < gateThreshold)
        grainLength = (int) (sampleRate * frozenStillGrainSeconds);

    float pitchRatio = 1.0f;
    if (entropy > pitchThreshold)
    {
        const float amount = (entropy - pitchThreshold) / 0.7f; // 1 at Entropy 1
        pitchRatio = (random.nextFloat() * 2.0f - 1.0f) * amount + 1.0f;
    }

    const float pan = (random.nextFloat() * 2.0f - 1.0f) * entropy;

    const int sideOffset = (int) ((sampleRate * maxSideOffsetSeconds) * (double) entropy);
    const bool delayLeft = random.nextBool();

    GrainVoice voice;
    voice.start (startPosition, grainLength, pitchRatio, pan,
                 delayLeft ? sideOffset : 0,
                 delayLeft ? 0 : sideOffset,
                 sampleRate);
    return voice;
}

/*
 * Tests how one grain turns captured audio into output. Voices are placed by hand, read the
 * capture buffer with linear interpolation and wrap past its end, are shaped by a Hann window over
 * their phase, and are panned by the orbit. The wetOnly controls keep scheduled grains out, so the
 * output shows only the placed voice. Expected values are worked out in double and compared within
 * a small tolerance. The golden test builds a Hann tiling sample by sample and requires the same
 * output whichever way the blocks are split.
 */
#include "engine_fixture.h"

#include <cmath>

namespace
{
// Frozen at Entropy 0 the mix is all wet and no grain starts during the first
// 4410 samples at Density 0, so the output shows hand-placed voices alone.
const Controls wetOnly { 0.0f, 0.0f, true, 0.0f };

float distinctLeft (int index) { return 0.001f * (float) (index % 997) + 0.25f; }
float distinctRight (int index) { return -0.002f * (float) (index % 499) - 0.1f; }

// Fills the entire capture, 88200 samples per channel at 44.1 kHz.
void fillDistinct (GranularEngine& engine)
{
    for (int i = 0; i < Probe::bufferLength (engine); ++i)
    {
        Probe::setCaptureSample (engine, 0, i, distinctLeft (i));
        Probe::setCaptureSample (engine, 1, i, distinctRight (i));
    }
}

// What a grain should read, worked out in double precision.
double expectedRead (double position, int bufferLength, float (*content) (int))
{
    // fmod keeps the sign of its argument, so a negative position is lifted into range. For
    // example, -661 becomes 87539. The second interpolation point wraps 88199 to 0.
    position = std::fmod (position, (double) bufferLength);
    if (position < 0.0)
        position += bufferLength;
    const int i0 = (int) position;
    const double frac = position - i0;
    return content (i0) * (1.0 - frac) + content ((i0 + 1) % bufferLength) * frac;
}

// 0 at phase 0 and 1, and 1 at phase 0.5.
double hann (double phase) { return 0.5 * (1.0 - std::cos (2.0 * juce::MathConstants<double>::pi * phase)); }
} // namespace

struct ReadCase
{
    const char* name;
    int start;
    int length;
    float ratio;
    int leftOffset;
    int rightOffset;
};

TEST (GrainRendering, WindowedInterpolatedReadsFoldIntoTheBuffer)
{
    // Start 88195 with ratio 1 reads 88195 to 88199 and then 0 to 4. Start 88199 with ratio 0.5
    // interpolates between 88199 and 0. A left offset of 661 at start 0 reads from 87539 onward.
    const ReadCase cases[] = {
        { "interior at a fractional speed", 1000, 300, 0.37f, 0, 0 },
        { "past the end continues at index 0", 88195, 10, 1.0f, 0, 0 },
        { "between the last index and index 0", 88199, 4, 0.5f, 0, 0 },
        { "left offset below zero folds to the end", 0, 50, 1.0f, 661, 0 },
        { "right offset reads older material", 40000, 200, 1.3f, 0, 330 },
    };

    for (const auto& c : cases)
    {
        EngineFixture f;
        fillDistinct (f.engine);
        Probe::setVoice (f.engine, 0, makeVoice (c.start, c.length, c.ratio, 1.0f, 1.0f, c.leftOffset, c.rightOffset));

        // The grain's whole lifetime. For example, 300 / 0.37 = 810.8, which rounds up to 811
        // samples.
        const int numSamples = (int) std::ceil ((float) c.length / c.ratio);
        const auto out = f.runSamples (numSamples, wetOnly);

        float phase = 0.0f;
        for (int i = 0; i < numSamples; ++i)
        {
            // The phase is accumulated in float, one ratio / length step per sample, and the
            // expected read position is computed from it.
            const double position = c.start + (double) phase * c.length;
            const double window = hann (phase);
            // An offset is subtracted from the position, so that side reads material the given
            // number of samples older.
            EXPECT_NEAR (out.getSample (0, i), expectedRead (position - c.leftOffset, 88200, distinctLeft) * window, 2e-5)
                << c.name << " at " << i;
            EXPECT_NEAR (out.getSample (1, i), expectedRead (position - c.rightOffset, 88200, distinctRight) * window, 2e-5)
                << c.name << " at " << i;
            phase += c.ratio / (float) c.length;
        }
    }
}

// The capture holds DC 1. At Density 1 the first grain spawns at sample index 440 and gives 0
// there, because its window starts at 0. It advances in samples 440 and 441, so its phase is 2 /
// 4410 for its 4410-sample length, and it is audible at 441.
TEST (GrainRendering, GrainIsRenderedInItsSpawnSampleButFirstHeardInTheNext)
{
    EngineFixture f;
    Probe::fillCapture (f.engine, 0, 1.0f);
    Probe::fillCapture (f.engine, 1, 1.0f);

    const Controls frozenDense { 0.0f, 1.0f, true, 0.0f };
    const auto out = f.runSamples (442, frozenDense);
    EXPECT_EQ (out.getSample (0, 440), 0.0f) << "spawned here, window 0";
    EXPECT_EQ (Probe::voice (f.engine, 0).phase, 2.0f / 4410.0f) << "advanced in both samples";
    EXPECT_GT (out.getSample (0, 441), 0.0f);
}

struct OrbitCase
{
    float phase;
    float left;
    float right;
};

// A voice with ratio 0 and phase 0.5 stays at its window's peak and reads DC 1, so each output
// sample is just the panner's gains. The orbit phase is set one increment early because the phase
// is advanced before the sample is panned. The expected gains are equal at 0, right only at pi /
// 2, equal but scaled by 0.6 at pi, and left only at 3 pi / 2.
TEST (OrbitPanner, GainsAndRearDipAroundTheCycle)
{
    const float pi = juce::MathConstants<float>::pi;
    const OrbitCase cases[] = {
        { 0.0f, 0.70710677f, 0.70710677f },
        { pi * 0.5f, 0.0f, 1.0f },
        { pi, 0.70710677f * 0.6f, 0.70710677f * 0.6f },
        { pi * 1.5f, 1.0f, 0.0f },
        { pi * 0.25f, 0.22801429f, 0.97365779f }, // front half: pan sin(pi/4), no dip
    };

    const float orbit = 0.02f;
    // Per-sample step: 0.02 Hz * 2 pi / 44100 is about 2.85e-6 radians.
    const float increment = (float) ((double) (orbit * 6.2831855f) / 44100.0);

    for (const auto& c : cases)
    {
        EngineFixture f;
        Probe::fillCapture (f.engine, 0, 1.0f);
        Probe::fillCapture (f.engine, 1, 1.0f);
        auto steady = makeVoice (500, 1000, 0.0f, 1.0f, 1.0f, 0, 0, 0.5f); // wet pair (1, 1)
        Probe::setVoice (f.engine, 0, steady);
        Probe::setOrbitPhase (f.engine, c.phase - increment);

        const auto out = f.runSamples (1, { 0.0f, 0.0f, true, orbit });
        EXPECT_NEAR (out.getSample (0, 0), c.left, 1e-4) << "phase " << c.phase;
        EXPECT_NEAR (out.getSample (1, 0), c.right, 1e-4) << "phase " << c.phase;
    }
}

// At 5 Hz the step is about 0.000712 radians. Starting at 6.2831, one step passes 2 pi, and 2 pi
// is subtracted once. The 1e-3 tolerance after a full cycle allows for float drift over 8820
// additions.
TEST (OrbitPanner, PhaseAdvancesAndWraps)
{
    EngineFixture f;
    f.runSamples (1, { 0.0f, 0.5f, false, 5.0f });
    EXPECT_FLOAT_EQ (Probe::orbitPhase (f.engine), (float) (5.0f * 6.2831855f / 44100.0));
    EXPECT_NEAR (Probe::orbitPhase (f.engine), 0.000712f, 1e-6f);

    Probe::setOrbitPhase (f.engine, 6.2831f);
    f.runSamples (1, { 0.0f, 0.5f, false, 5.0f });
    EXPECT_NEAR (Probe::orbitPhase (f.engine), 6.2831f + 0.000712f - 6.2831855f, 1e-6f);

    // One 5 Hz cycle is 8820 samples: the phase comes back to where it started.
    Probe::setOrbitPhase (f.engine, 1.0f);
    f.runSamples (8820, { 0.0f, 0.5f, false, 5.0f });
    EXPECT_NEAR (Probe::orbitPhase (f.engine), 1.0f, 1e-3f);
}

// At 0, 0.005 and 0.01 Hz the panner is bypassed. The voice's (1, 1) passes through unchanged, and
// the phase stays at 2.0.
TEST (OrbitPanner, OffAtOrBelowOnePercentOfAHertz)
{
    for (const float orbit : { 0.0f, 0.005f, 0.01f })
    {
        EngineFixture f;
        Probe::fillCapture (f.engine, 0, 1.0f);
        Probe::fillCapture (f.engine, 1, 1.0f);
        Probe::setVoice (f.engine, 0, makeVoice (500, 1000, 0.0f, 1.0f, 1.0f, 0, 0, 0.5f));
        Probe::setOrbitPhase (f.engine, 2.0f);

        const auto out = f.runSamples (16, { 0.0f, 0.0f, true, orbit });
        EXPECT_EQ (out.getSample (0, 15), 1.0f) << orbit;
        EXPECT_EQ (out.getSample (1, 15), 1.0f) << orbit;
        EXPECT_EQ (Probe::orbitPhase (f.engine), 2.0f) << orbit;
    }
}

// DC 1.0 held under Freeze at Entropy 0 and Density 0: one 100 ms grain every
// 100 ms, centred, so the output is a tiling of Hann windows. The engine's
// vector cosine and the C library's may round a value one ulp apart, so the
// windows agree to 1e-7; a grain out of step would be off by far more.
std::vector<float> hannTiling (int numSamples, int interval)
{
    const float centre = 0.70710677f;
    const float increment = 1.0f / (float) interval;
    std::vector<float> expected ((size_t) numSamples, 0.0f);
    std::vector<float> phases;
    int counter = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        // A grain starts when the count reaches `interval`, so the first one starts at sample
        // interval - 1. This matches the first-grain timing in the scheduling tests.
        if (++counter >= interval)
        {
            counter = 0;
            phases.push_back (0.0f);
        }
        float sum = 0.0f;
        for (auto& p : phases)
        {
            // Every live grain adds its window times the centre gain and then advances. Grains are
            // dropped once their phase reaches 1.
            sum += (1.0f * (0.5f * (1.0f - std::cos (6.2831855f * p)))) * centre;
            p += increment;
        }
        phases.erase (std::remove_if (phases.begin(), phases.end(), [] (float p) { return p >= 1.0f; }), phases.end());
        expected[(size_t) i] = sum;
    }
    return expected;
}

// Two seconds of DC 1 pass through unfrozen at Entropy 0, so they are captured, and the closed
// spawn gate leaves the counter at 0. Freezing then starts a fresh tiling that reads that DC; the
// 0.3 input is not heard. Each split (whole, 512, 1 and 4409, which is one short of the 44.1 kHz
// interval) must match the whole-block output bit for bit, stay within 1e-7 of the tiling, and
// have the right channel equal to the left.
TEST (GoldenHannTiling, FrozenDcIsTheSameForAnyBlockSplit)
{
    struct Case
    {
        double rate;
        int interval;
    };

    for (const auto c : { Case { 44100.0, 4410 }, Case { 48000.0, 4800 } })
    {
        const int numSamples = c.interval * 5;
        const auto expected = hannTiling (numSamples, c.interval);
        std::vector<float> wholeBlock;

        for (const int blockSize : { numSamples, 512, 1, 4409 })
        {
            EngineFixture f (c.rate);
            // Two seconds of DC pass straight through at Entropy 0 while being captured.
            f.runSamples ((int) c.rate * 2, { 0.0f, 0.0f, false, 0.0f }, 1.0f);

            std::vector<float> left, right;
            for (int done = 0; done < numSamples; done += blockSize)
            {
                const auto out = f.runSamples (juce::jmin (blockSize, numSamples - done), { 0.0f, 0.0f, true, 0.0f }, 0.3f);
                left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + out.getNumSamples());
                right.insert (right.end(), out.getReadPointer (1), out.getReadPointer (1) + out.getNumSamples());
            }

            if (wholeBlock.empty())
                wholeBlock = left;
            EXPECT_TRUE (left == wholeBlock) << "block " << blockSize << " differs from one whole block";

            int mismatches = 0;
            for (int i = 0; i < numSamples; ++i)
            {
                const float e = expected[(size_t) i];
                if (std::abs (left[(size_t) i] - e) <= 1e-7f && left[(size_t) i] == right[(size_t) i])
                    continue;
                ADD_FAILURE() << "rate " << c.rate << " block " << blockSize << " sample " << i << ": "
                              << left[(size_t) i] << ", " << right[(size_t) i] << " expected " << expected[(size_t) i];
                // Stops after five reported mismatches so that one bad run does not flood the log.
                if (++mismatches >= 5)
                    break;
            }
        }
    }
}

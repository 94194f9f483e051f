/*
 * Tests when grains spawn and what each one is given. One set of tests checks the sizes set by
 * prepare at several rates, and a table pins the first grain's interval, length, side offset and
 * start at each rate, Entropy, Density and Freeze. Others follow the spawn counter across block
 * splits, the gate that allows spawning, the full-pool case, pitch ranges, and the order of draws
 * from the seeded juce::Random. At 44.1 kHz the table's intervals fall from 4410 at Density 0 to
 * 2425 at 0.5 and 441 at 1.
 */
#include "engine_fixture.h"

TEST (EnginePrepare, SizesAndSilencesAtEachRate)
{
    struct Case
    {
        double rate;
        int bufferLength;
    };

    GranularEngine engine;
    Probe::setOrbitPhase (engine, 1.25f);

    // One engine is re-prepared at each rate. Each time the capture must be two seconds long in
    // two channels and all zeros, with no active voices and a zero counter and write index. The
    // orbit phase set before the first prepare must survive all of them.
    for (const auto c : { Case { 44100.0, 88200 }, Case { 48000.0, 96000 }, Case { 8000.0, 16000 }, Case { 384000.0, 768000 } })
    {
        SCOPED_TRACE (::testing::Message() << "prepared at " << c.rate << " Hz");
        engine.prepare (c.rate, 64);
        EXPECT_EQ (Probe::bufferLength (engine), c.bufferLength);
        EXPECT_EQ (Probe::captureBuffer (engine).getNumChannels(), 2);
        EXPECT_EQ (Probe::captureBuffer (engine).getNumSamples(), c.bufferLength);
        EXPECT_EQ (Probe::numVoices (engine), GranularEngine::numVoices);
        EXPECT_EQ (Probe::activeVoices (engine), 0);
        EXPECT_EQ (Probe::writeIndex (engine), 0);
        EXPECT_EQ (Probe::spawnCounter (engine), 0);
        EXPECT_EQ (Probe::orbitPhase (engine), 1.25f) << "prepare keeps the orbit phase";
        EXPECT_EQ (Probe::captureBuffer (engine).findMinMax (0, 0, c.bufferLength), juce::Range<float> (0.0f, 0.0f));
    }
}

// Each row: the first grain after prepare, with its timing and shape.
struct FirstGrainCase
{
    double rate;
    float entropy;
    float density;
    bool freeze;
    int interval;    // the grain starts on this counted sample
    int grainLength;
    // The larger of the two side offsets; the smaller one must be 0.
    int sideOffset;
    int lookBack;    // unfrozen grains start this far behind the newest sample
};

// Lets gtest print a row readably when a case fails.
void PrintTo (const FirstGrainCase& c, std::ostream* os)
{
    *os << c.rate << " Hz, entropy " << c.entropy << ", density " << c.density << (c.freeze ? ", frozen" : "");
}

class FirstGrain : public ::testing::TestWithParam<FirstGrainCase>
{
};

TEST_P (FirstGrain, ArrivesOnTheIntervalWithItsLengthAndOffset)
{
    const auto c = GetParam();
    EngineFixture f (c.rate);
    const Controls controls { c.entropy, c.density, c.freeze, 0.0f };

    const int spawnIndex = f.samplesUntilFirstGrain (controls, 10000);
    // samplesUntilFirstGrain counts steps from 0, so a grain on counted sample `interval` is found
    // at interval - 1. The spawn also resets the counter to 0.
    ASSERT_EQ (spawnIndex, c.interval - 1);
    EXPECT_EQ (Probe::spawnCounter (f.engine), 0);

    const auto v = Probe::voice (f.engine, 0);
    EXPECT_EQ (v.grainLength, c.grainLength);
    EXPECT_EQ (juce::jmax (v.leftOffset, v.rightOffset), c.sideOffset);
    EXPECT_EQ (juce::jmin (v.leftOffset, v.rightOffset), 0);

    const int bufferLength = Probe::bufferLength (f.engine);
    if (c.freeze)
    {
        EXPECT_GE (v.startPosition, 0);
        EXPECT_LT (v.startPosition, bufferLength);
    }
    else
    {
        // For example, at 44.1 kHz with spawnIndex 4409: (4409 - 4410 + 88200) % 88200 = 88199.
        EXPECT_EQ (v.startPosition, (spawnIndex - c.lookBack + bufferLength) % bufferLength);
    }
}

INSTANTIATE_TEST_SUITE_P (DerivedQuantities, FirstGrain, ::testing::Values (
    FirstGrainCase { 44100.0, 0.5f, 0.0f, false, 4410, 2205, 330, 4410 },
    FirstGrainCase { 44100.0, 0.5f, 0.5f, false, 2425, 2205, 330, 4410 },
    FirstGrainCase { 44100.0, 1.0f, 1.0f, false, 441, 882, 661, 4410 },
    FirstGrainCase { 44100.0, 0.0f, 0.5f, true, 2425, 4410, 0, 0 },
    FirstGrainCase { 44100.0, 0.005f, 0.5f, true, 2425, 4410, 3, 0 },
    FirstGrainCase { 44100.0, 0.01f, 0.5f, true, 2425, 3501, 6, 0 },
    FirstGrainCase { 48000.0, 0.5f, 0.0f, false, 4800, 2400, 360, 4800 },
    FirstGrainCase { 48000.0, 0.5f, 0.5f, false, 2640, 2400, 360, 4800 },
    FirstGrainCase { 48000.0, 1.0f, 1.0f, false, 480, 960, 720, 4800 },
    FirstGrainCase { 48000.0, 0.0f, 0.5f, true, 2640, 4800, 0, 0 }),
    [] (const auto& info) {
        const auto& c = info.param;
        // Entropy is scaled by 1000 so that 0.005 and 0.01 get distinct names (5 and 10). An
        // example name is rate44100_entropy500_density50_frozen.
        return "rate" + std::to_string ((int) c.rate) + "_entropy" + std::to_string (juce::roundToInt (c.entropy * 1000))
             + "_density" + std::to_string (juce::roundToInt (c.density * 100)) + (c.freeze ? "_frozen" : "");
    });

// Every split adds up to 2425 samples. Before each block the counter must equal the samples
// processed so far, and after the last block there must be exactly one voice and a zero counter.
// The 2424 + 1 split fires on the first sample of the second block.
TEST (SpawnScheduler, CounterCarriesAcrossAnyBlockSplit)
{
    const Controls c { 0.5f, 0.5f, false, 0.0f };

    for (const auto& split : { std::vector<int> { 2425 }, std::vector<int> { 1000, 1000, 425 }, std::vector<int> { 2424, 1 }, std::vector<int> { 7, 2000, 418 } })
    {
        SCOPED_TRACE (::testing::Message() << "blocks of " << ::testing::PrintToString (split) << " samples");
        EngineFixture f;
        int processed = 0;
        for (const int n : split)
        {
            EXPECT_EQ (Probe::activeVoices (f.engine), 0) << "no grain before sample 2424";
            EXPECT_EQ (Probe::spawnCounter (f.engine), processed);
            f.runSamples (n, c);
            processed += n;
        }
        EXPECT_EQ (Probe::activeVoices (f.engine), 1);
        EXPECT_EQ (Probe::spawnCounter (f.engine), 0);
    }
}

// Density rises so the interval drops from 4410 to 441 while the count is already 1000. The spawn
// fires on the very next sample instead of waiting for the count to wrap.
TEST (SpawnScheduler, ShorterIntervalInALaterBlockFiresOnTheNextCountedSample)
{
    EngineFixture f;
    f.runSamples (1000, { 0.5f, 0.0f, false, 0.0f }); // interval 4410
    ASSERT_EQ (Probe::activeVoices (f.engine), 0);

    f.runSamples (1, { 0.5f, 1.0f, false, 0.0f }); // interval 441, count already 1000
    EXPECT_EQ (Probe::activeVoices (f.engine), 1);
    EXPECT_EQ (Probe::spawnCounter (f.engine), 0);
}

// Over 5000 samples at Density 0.5, an open gate spawns at samples 2425 and 4850 and leaves the
// counter at 150. A closed gate keeps the counter at 0. Entropy 0.01 counts as closed and 0.02 as
// open.
TEST (SpawnScheduler, GateOpensStrictlyAboveOnePercentOrWhenFrozen)
{
    struct Case
    {
        float entropy;
        bool freeze;
        bool open;
    };

    for (const auto c : { Case { 0.0f, false, false }, Case { 0.01f, false, false }, Case { 0.02f, false, true }, Case { 0.0f, true, true } })
    {
        SCOPED_TRACE (::testing::Message() << "entropy " << c.entropy << ", freeze " << (c.freeze ? "on" : "off"));
        EngineFixture f;
        f.runSamples (5000, { c.entropy, 0.5f, c.freeze, 0.0f });
        EXPECT_EQ (Probe::activeVoices (f.engine) > 0, c.open);
        EXPECT_EQ (Probe::spawnCounter (f.engine), c.open ? 5000 % 2425 : 0);
    }
}

// Every voice is filled with ratio 0, so none ends. The counter is set to 2424, so the next sample
// is a spawn attempt. No voice may change, and the generator's state must match its copy taken
// before the attempt.
TEST (SpawnScheduler, FullPoolDropsTheAttemptWithoutDrawing)
{
    EngineFixture f;
    for (int i = 0; i < GranularEngine::numVoices; ++i)
        Probe::setVoice (f.engine, i, makeVoice (100 * i, 1000, 0.0f, 0.5f, 0.5f, 0, 0, 0.25f)); // ratio 0: never ends

    Probe::setSpawnCounter (f.engine, 2424);
    const juce::Random before = Probe::random (f.engine);

    f.runSamples (1, { 0.5f, 0.5f, false, 0.0f });

    EXPECT_EQ (Probe::spawnCounter (f.engine), 0) << "the attempt resets the counter";
    for (int i = 0; i < GranularEngine::numVoices; ++i)
    {
        const auto v = Probe::voice (f.engine, i);
        EXPECT_EQ (v.startPosition, 100 * i);
        EXPECT_EQ (v.phase, 0.25f);
        EXPECT_EQ (v.grainLength, 1000);
    }

    juce::Random expected = before;
    EXPECT_EQ (Probe::random (f.engine).nextInt(), expected.nextInt()) << "no random draw was made";
}

// Grains frozen at Entropy 0 have ratio 1 over 4410 samples, equal gains and offsets that sum to
// 0.
TEST (SpawnScheduler, FrozenStillGrainsAreCentredWithoutPitchOrOffset)
{
    EngineFixture f;
    const Controls c { 0.0f, 1.0f, true, 0.0f };
    f.runSamples (441 * 8, c);
    ASSERT_GT (Probe::activeVoices (f.engine), 1);

    for (int i = 0; i < Probe::numVoices (f.engine); ++i)
    {
        const auto v = Probe::voice (f.engine, i);
        if (! v.active)
            continue;
        EXPECT_EQ (v.phaseIncrement, 1.0f / 4410.0f);
        EXPECT_EQ (v.leftGain, v.rightGain);
        EXPECT_EQ (v.leftOffset + v.rightOffset, 0);
    }
}

// The ratio is recovered as increment * length. Voice 0 is cleared after each block so that the
// next spawn lands there again. The spread is (entropy - 0.3) / 0.7, so 0.65 gives 0.5 to 1.5 and
// 1.0 gives 0 to 2. After 400 grains both ends must be reached to within 0.05.
TEST (SpawnScheduler, PitchIsDrawnOnlyAboveThirtyPercent)
{
    struct Case
    {
        float entropy;
        float lowestRatio;
        float highestRatio;
    };

    for (const auto c : { Case { 0.3f, 1.0f, 1.0f }, Case { 0.65f, 0.5f, 1.5f }, Case { 1.0f, 0.0f, 2.0f } })
    {
        SCOPED_TRACE (::testing::Message() << "entropy " << c.entropy);
        EngineFixture f;
        float lowest = 10.0f, highest = -10.0f;
        for (int grain = 0; grain < 400; ++grain)
        {
            // At Density 1 each 441-sample block ends with one new grain in voice 0.
            f.runSamples (441, { c.entropy, 1.0f, true, 0.0f });
            const auto v = Probe::voice (f.engine, 0);
            ASSERT_TRUE (v.active);
            const float ratio = v.phaseIncrement * (float) v.grainLength;
            lowest = juce::jmin (lowest, ratio);
            highest = juce::jmax (highest, ratio);
            Probe::setVoice (f.engine, 0, GrainVoice {});
        }
        EXPECT_GE (lowest, c.lowestRatio - 1e-5f) << "the lowest pitch ratio drawn";
        EXPECT_LE (highest, c.highestRatio + 1e-5f) << "the highest pitch ratio drawn";
        EXPECT_NEAR (lowest, c.lowestRatio, 0.05f) << "the lowest pitch ratio drawn";
        EXPECT_NEAR (highest, c.highestRatio, 0.05f) << "the highest pitch ratio drawn";
    }
}

// The kinds and order of draws of one spawn, replayed on a generator with the same seed.
TEST (SpawnScheduler, DrawsInOrderPositionPitchPanSide)
{
    struct Case
    {
        float entropy;
        bool freeze;
    };

    // Each spawn draws in this order: a start position with nextInt (88200), but only when frozen;
    // a pitch with nextFloat, but only above Entropy 0.3; a pan with nextFloat, scaled by Entropy;
    // and a side with nextBool. No further draw is made. Even at Entropy 0 the pan and side are
    // still drawn.
    for (const auto c : { Case { 0.2f, false }, Case { 0.8f, false }, Case { 0.8f, true }, Case { 0.0f, true } })
    {
        SCOPED_TRACE (::testing::Message() << "entropy " << c.entropy << ", freeze " << (c.freeze ? "on" : "off"));
        EngineFixture f (44100.0, 99);
        juce::Random replay (99);
        f.runSamples (441, { c.entropy, 1.0f, c.freeze, 0.0f });
        const auto v = Probe::voice (f.engine, 0);
        ASSERT_TRUE (v.active);

        if (c.freeze)
        {
            EXPECT_EQ (v.startPosition, replay.nextInt (88200));
        }

        float ratio = 1.0f;
        if (c.entropy > 0.3f)
            ratio = (replay.nextFloat() * 2.0f - 1.0f) * ((c.entropy - 0.3f) / 0.7f) + 1.0f;
        EXPECT_EQ (v.phaseIncrement, ratio / (float) v.grainLength);

        GrainVoice panned;
        panned.start (0, 1, 1.0f, (replay.nextFloat() * 2.0f - 1.0f) * c.entropy, 0, 0, 44100.0);
        EXPECT_EQ (v.leftGain, panned.leftGain);
        EXPECT_EQ (v.rightGain, panned.rightGain);

        // For example, Entropy 0.8 gives (int) 529.2 = 529 samples on the side chosen by the bool.
        const int offset = (int) (44100.0 * 0.015 * (double) c.entropy);
        const bool left = replay.nextBool();
        EXPECT_EQ (v.leftOffset, left ? offset : 0);
        EXPECT_EQ (v.rightOffset, left ? 0 : offset);
        EXPECT_EQ (Probe::random (f.engine).nextInt(), replay.nextInt()) << "no further draw";
    }
}

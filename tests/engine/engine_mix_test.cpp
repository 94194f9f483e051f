/*
 * Tests how the engine blends the dry input with grain output, how it treats each buffer layout it
 * may be handed, and what empty blocks and prepare do to its state. Entropy sets how much dry is
 * kept: at 0 the input passes unchanged, at 0.01 the dry is scaled by exactly 0.99, and with full
 * Entropy or Freeze only the wet remains. The layout cases compare bit for bit with a reference
 * engine that has the same seed and runs in place on plain stereo.
 */
#include "engine_fixture.h"

TEST (DryWetMix, EntropyZeroPassesTheInputBitForBit)
{
    // With the orbit off and on, the output equals the input. The engine still advances, though:
    // the orbit phase moves and the capture buffer holds the last input sample.
    for (const float orbit : { 0.0f, 5.0f })
    {
        EngineFixture f;
        const auto input = noise (2, 20000, 7);
        auto buffer = input;
        f.run (buffer, { 0.0f, 1.0f, false, orbit });
        EXPECT_TRUE (bitIdentical (buffer, input)) << "orbit " << orbit;
        EXPECT_EQ (Probe::orbitPhase (f.engine) > 0.0f, orbit > 0.0f) << "the orbit still turns";
        EXPECT_EQ (Probe::captureBuffer (f.engine).getSample (1, 19999), input.getSample (1, 19999)) << "capture still runs";
    }
}

// At Entropy 0.01 the spawn gate stays closed even at Density 1, so no wet is added. Every one of
// the 5000 samples must equal input * 0.99 exactly.
TEST (DryWetMix, OnePercentScalesTheDryByNinetyNinePercent)
{
    EngineFixture f;
    const auto input = noise (2, 5000, 8);
    auto buffer = input;
    f.run (buffer, { 0.01f, 1.0f, false, 0.0f });
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i) * (1.0f - 0.01f)) << "channel " << ch << ", sample " << i;
}

// With no dry part the output is silent until the first grain is heard: at
// Density 1 the first grain starts 441 samples in (10 ms at 44.1 kHz).
TEST (DryWetMix, FullEntropyAndFreezeAreWetOnly)
{
    constexpr int silentSamples = 441;
    // The three sets are full Entropy, Freeze alone, and Freeze with Entropy 0.4 and an orbit. The
    // third shows that Freeze removes the dry whatever the Entropy.
    for (const auto controls : { Controls { 1.0f, 1.0f, false, 0.0f }, Controls { 0.0f, 1.0f, true, 0.0f }, Controls { 0.4f, 1.0f, true, 3.0f } })
    {
        SCOPED_TRACE (::testing::Message() << controls);
        EngineFixture f;
        auto buffer = noise (2, 10000, 9);
        f.run (buffer, controls);
        for (int i = 0; i < silentSamples; ++i)
            ASSERT_EQ (buffer.getSample (0, i), 0.0f) << "sample " << i;
        if (! controls.freeze) // grains look 100 ms back, so they reach the captured noise after that
        {
            // Sample 5000 is past the 4410-sample look-back at 44.1 kHz, so unfrozen grains are
            // reading captured noise by then.
            EXPECT_NE (buffer.getMagnitude (0, 5000, 5000), 0.0f);
        }
    }
}

// Prepare leaves the capture all zeros. Grains spawn and play under Freeze, yet across 20000
// samples of noise input the output stays at zero.
TEST (DryWetMix, FreezeRightAfterPrepareIsSilent)
{
    EngineFixture f;
    auto buffer = noise (2, 20000, 10);
    f.run (buffer, { 0.7f, 1.0f, true, 2.0f });
    EXPECT_EQ (buffer.getMagnitude (0, 20000), 0.0f);
    EXPECT_GT (Probe::activeVoices (f.engine), 0);
}

// Every arrangement of buffers the processor can hand the engine gives what
// the engine gives in place on plain stereo, from the same draws: the dry
// sample is read before it is overwritten, a mono input feeds both sides, and
// a mono output carries the left sum.
TEST (ChannelLayouts, EachArrangementMatchesInPlaceStereo)
{
    struct Case
    {
        const char* name;
        Controls controls;
        int inputChannels;
        int outputChannels;
    };
    const Case cases[] = {
        { "separate stereo input and output", { 0.6f, 0.8f, false, 1.5f }, 2, 2 },
        { "mono input viewed over the output's first channel", { 0.5f, 1.0f, false, 0.0f }, 1, 2 },
        { "mono output", { 0.7f, 1.0f, false, 2.0f }, 2, 1 },
    };
    constexpr int numSamples = 30000;

    for (const auto& c : cases)
    {
        const auto source = noise (c.inputChannels, numSamples, 11);

        // A mono source is copied into both reference channels, because jmin (ch, 0) picks channel
        // 0 for both. The reference then runs in place with seed 5, so it makes the same draws as
        // the engine under test.
        juce::AudioBuffer<float> expected (2, numSamples);
        for (int ch = 0; ch < 2; ++ch)
            expected.copyFrom (ch, 0, source, juce::jmin (ch, c.inputChannels - 1), 0, numSamples);
        EngineFixture reference (44100.0, 5);
        reference.run (expected, c.controls);

        EngineFixture f (44100.0, 5);
        juce::AudioBuffer<float> output (c.outputChannels, numSamples);
        output.clear();
        if (c.inputChannels == 1)
        {
            // The processor's case: a one-channel input view over the output's first channel.
            output.copyFrom (0, 0, source, 0, 0, numSamples);
            // This input view aliases the output's first channel. The engine must read each dry
            // sample before it writes that output sample, or the memcmp below fails.
            const juce::AudioBuffer<float> inputView (output.getArrayOfWritePointers(), 1, numSamples);
            f.engine.process (inputView, output, c.controls.entropy, c.controls.density, c.controls.freeze, c.controls.orbit);

            const auto& capture = Probe::captureBuffer (f.engine);
            // Both capture channels must hold the same bits, because the single input channel
            // feeds both sides.
            EXPECT_EQ (0, std::memcmp (capture.getReadPointer (0), capture.getReadPointer (1), sizeof (float) * numSamples))
                << c.name << ": both sides capture the mono input";
        }
        else
        {
            f.engine.process (source, output, c.controls.entropy, c.controls.density, c.controls.freeze, c.controls.orbit);
        }

        for (int ch = 0; ch < c.outputChannels; ++ch)
            EXPECT_EQ (0, std::memcmp (output.getReadPointer (ch), expected.getReadPointer (ch), sizeof (float) * numSamples))
                << c.name << ", channel " << ch;
    }
}

// A zero-length block must leave the write index, spawn counter, orbit phase and voice phase
// exactly as they were.
TEST (EngineLifecycle, EmptyBlockChangesNothing)
{
    EngineFixture f;
    f.runSamples (3000, { 0.8f, 1.0f, false, 2.0f }, 0.25f);
    const int writeIndex = Probe::writeIndex (f.engine);
    const int counter = Probe::spawnCounter (f.engine);
    const float orbitPhase = Probe::orbitPhase (f.engine);
    const auto voice = Probe::voice (f.engine, 0);

    juce::AudioBuffer<float> empty (2, 0);
    f.run (empty, { 0.8f, 1.0f, false, 2.0f });

    EXPECT_EQ (Probe::writeIndex (f.engine), writeIndex);
    EXPECT_EQ (Probe::spawnCounter (f.engine), counter);
    EXPECT_EQ (Probe::orbitPhase (f.engine), orbitPhase);
    EXPECT_EQ (Probe::voice (f.engine, 0).phase, voice.phase);
}

// After 20000 samples with live voices, prepare at 48 kHz must size the capture to two seconds
// (96000), clear it, and reset voices, write index and counter, while the orbit phase survives.
TEST (EngineLifecycle, PrepareAtANewRateClearsCaptureAndVoicesButKeepsTheOrbit)
{
    EngineFixture f;
    f.runSamples (20000, { 0.8f, 1.0f, false, 2.0f }, 0.25f);
    ASSERT_GT (Probe::activeVoices (f.engine), 0);
    const float orbitPhase = Probe::orbitPhase (f.engine);

    f.engine.prepare (48000.0, 256);

    EXPECT_EQ (Probe::bufferLength (f.engine), 96000);
    EXPECT_EQ (Probe::activeVoices (f.engine), 0);
    EXPECT_EQ (Probe::writeIndex (f.engine), 0);
    EXPECT_EQ (Probe::spawnCounter (f.engine), 0);
    EXPECT_EQ (Probe::orbitPhase (f.engine), orbitPhase);
    EXPECT_EQ (Probe::captureBuffer (f.engine).getMagnitude (0, 96000), 0.0f);
}

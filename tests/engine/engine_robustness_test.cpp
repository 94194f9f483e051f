/*
 * Tests how the engine guards against bad use. Processing before prepare, or after a prepare with
 * an unusable rate, leaves the buffers untouched, and a later good prepare restores normal
 * behaviour. Buffers with no channels are ignored. Non-finite input samples are stored as zeros in
 * the capture, so later grains stay finite, while finite values, including denormals, -0 and the
 * largest float, are captured unchanged.
 */
#include "engine_fixture.h"

#include <cmath>
#include <limits>

namespace
{
// Returns false at the first NaN or infinity in any channel.
bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}
} // namespace

TEST (EngineMisuse, UnpreparedOrBadRatesLeaveTheAudioAlone)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // Zero, negative, NaN and infinite rates are tried, along with 1e-3, 999 and 1e12 Hz. Each
    // must leave the audio bit-identical.
    for (const double rate : { -1.0, 0.0, 1.0e-3, 999.0, nan, inf, -inf, 1.0e12 })
    {
        GranularEngine engine;
        const auto input = noise (2, 4096, 20);

        auto beforePrepare = input;
        engine.process (beforePrepare, beforePrepare, 0.8f, 1.0f, true, 3.0f);
        EXPECT_TRUE (bitIdentical (beforePrepare, input)) << "before prepare";

        engine.prepare (rate, 512);
        auto buffer = input;
        engine.process (buffer, buffer, 0.8f, 1.0f, true, 3.0f);
        EXPECT_TRUE (bitIdentical (buffer, input)) << "rate " << rate;

        engine.prepare (44100.0, 512); // a good rate afterwards works normally
        engine.process (buffer, buffer, 1.0f, 1.0f, false, 0.0f);
        EXPECT_FALSE (bitIdentical (buffer, input)) << "after re-preparing from " << rate;
    }
}

TEST (EngineMisuse, BuffersWithoutChannelsAreIgnored)
{
    EngineFixture f;
    juce::AudioBuffer<float> none (0, 256);
    auto stereo = noise (2, 256, 21);
    const auto original = stereo;

    // A channel-less input leaves the output alone. No combination advances the write index, so
    // nothing is captured.
    f.engine.process (none, stereo, 0.9f, 1.0f, true, 1.0f);
    EXPECT_TRUE (bitIdentical (stereo, original));
    f.engine.process (stereo, none, 0.9f, 1.0f, true, 1.0f);
    f.engine.process (none, none, 0.9f, 1.0f, true, 1.0f);
    EXPECT_EQ (Probe::writeIndex (f.engine), 0);
}

TEST (NonFiniteInput, IsCapturedAsSilenceAndNotReplayed)
{
    struct Case
    {
        const char* name;
        float bad;
        bool freezeAfter;
    };

    const float inf = std::numeric_limits<float>::infinity();
    for (const auto c : { Case { "NaN", std::numeric_limits<float>::quiet_NaN(), false },
                          Case { "+inf", inf, false },
                          Case { "-inf held by freeze", -inf, true } })
    {
        EngineFixture f;
        const Controls grainy { 0.9f, 1.0f, false, 1.0f };
        auto input = noise (2, 4410, 22);
        // Bad values go into samples 100 to 163, the even ones on the left and the odd ones on the
        // right. Left sample 101 is therefore a finite neighbour.
        for (int i = 100; i < 164; ++i)
            input.setSample (i % 2, i, c.bad);

        auto buffer = input;
        f.run (buffer, grainy);
        for (int i = 100; i < 164; ++i)
            EXPECT_EQ (Probe::captureBuffer (f.engine).getSample (i % 2, i), 0.0f) << c.name;
        EXPECT_EQ (Probe::captureBuffer (f.engine).getSample (0, 101), input.getSample (0, 101)) << "finite neighbours are kept";

        auto later = noise (2, 88200, 23);
        // 88200 samples is the capture's whole length. In the -inf case Freeze keeps the zeroed
        // slots in the buffer, and the output must still be finite and not silent.
        f.run (later, { grainy.entropy, grainy.density, c.freezeAfter, grainy.orbit });
        EXPECT_TRUE (allFinite (later)) << c.name;
        EXPECT_GT (later.getMagnitude (0, 88200), 0.0f) << c.name;
    }
}

TEST (NonFiniteInput, FiniteInputIsCapturedBitForBit)
{
    EngineFixture f;
    auto input = noise (2, 3000, 24);
    input.setSample (0, 5, std::numeric_limits<float>::denorm_min());
    input.setSample (1, 6, -0.0f);
    input.setSample (0, 7, std::numeric_limits<float>::max());
    auto buffer = input;
    f.run (buffer, { 0.5f, 0.5f, false, 0.0f });

    const auto& capture = Probe::captureBuffer (f.engine);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (0, std::memcmp (capture.getReadPointer (ch), input.getReadPointer (ch), sizeof (float) * 3000)) << ch;
}

// GranularEngine against the literal scalar engine it replaced: the same
// input, seed and controls must give the same output to within 1e-5 on every
// sample (the vector kernels sum the voices in another order and use their
// own sine and cosine), the same grains and the same random draws.

#include "engine_fixture.h"
#include "reference_engine.h"

#include <string>
#include <utility>
#include <vector>

namespace
{
struct Block
{
    int numSamples;
    Controls controls;
};

enum class Layout
{
    stereo,            // stereo in, stereo out, in place
    monoInStereoOut,   // the processor's mono case: one input channel viewing the left output
    stereoInMonoOut,
};

struct Scenario
{
    const char* name;
    double rate;
    Layout layout;
    std::vector<Block> blocks;
    // Voices placed by hand in both engines before the first block.
    std::vector<std::pair<int, GrainVoice>> voices = {};
};

GrainVoice placed (int start, int length, float ratio, float pan, int leftOffset, int rightOffset, float phase = 0.0f)
{
    GrainVoice v;
    v.start (start, length, ratio, pan, leftOffset, rightOffset, 44100.0);
    v.phase = phase;
    return v;
}

std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list;

    list.push_back ({ "parameters changing from block to block", 44100.0, Layout::stereo,
                      { { 4410, { 0.0f, 0.5f, false, 0.0f } },
                        { 5000, { 0.2f, 0.3f, false, 0.0f } },
                        { 512, { 0.5f, 0.5f, false, 1.0f } },
                        { 333, { 0.75f, 0.9f, false, 5.0f } },
                        { 20000, { 1.0f, 1.0f, false, 2.5f } },
                        { 1, { 0.6f, 1.0f, false, 0.005f } },
                        { 64, { 0.6f, 0.2f, false, 0.5f } },
                        { 9000, { 0.35f, 0.7f, false, 0.0f } } } });

    list.push_back ({ "freeze held and released", 48000.0, Layout::stereo,
                      { { 96000, { 0.6f, 0.8f, false, 1.0f } },
                        { 30000, { 0.9f, 1.0f, true, 3.0f } },
                        { 777, { 0.0f, 1.0f, true, 0.0f } },
                        { 20000, { 0.0f, 0.4f, true, 0.2f } },
                        { 15000, { 0.8f, 1.0f, false, 4.0f } } } });

    list.push_back ({ "mono input feeding both sides", 44100.0, Layout::monoInStereoOut,
                      { { 10000, { 0.7f, 1.0f, false, 1.5f } }, { 6000, { 0.4f, 0.6f, true, 0.0f } } } });

    list.push_back ({ "mono output", 96000.0, Layout::stereoInMonoOut,
                      { { 30000, { 0.9f, 1.0f, false, 0.0f } }, { 4096, { 1.0f, 1.0f, true, 5.0f } } } });

    // Voices no scheduler would start: reading at and ahead of the newest
    // capture, several buffer lengths out, from the last index, standing
    // still, running backwards, past their end, with a full pool.
    Scenario odd { "hand-placed voices", 44100.0, Layout::stereo,
                   { { 3000, { 0.5f, 0.0f, false, 1.0f } }, { 3000, { 0.5f, 0.0f, true, 0.0f } } } };
    const int length = 88200;
    odd.voices = {
        { 0, placed (0, 1000, 1.0f, 0.3f, 0, 0) },               // on the write head
        { 1, placed (30, 400, 2.0f, -0.5f, 0, 7) },               // just ahead of it, faster
        { 2, placed (3 * length + 17, 2000, 0.7f, 0.9f, 5, 0) },  // beyond the end
        { 3, placed (-2 * length - 40, 2000, 1.3f, -0.9f, 0, 3) },
        { 4, placed (length - 1, 10, 0.25f, 0.0f, 0, 0) },        // the last index, then 0
        { 5, placed (500, 3000, 0.0f, 0.1f, 0, 0, 0.5f) },        // standing still
        { 6, placed (40000, 3000, -0.5f, 0.2f, 12, 0, 0.9f) },    // backwards
        { 7, placed (20000, 100, 1.0f, 0.4f, 0, 0, 1.5f) },       // past its end: played once
        { 8, placed (60000, 5000, 1.0f, 0.0f, 100000, 0) },       // a side offset beyond the buffer
    };
    for (int i = 9; i < GranularEngine::numVoices; ++i)
        odd.voices.push_back ({ i, placed ((i * 1777) % length, 960 + 60 * i, 0.25f + 0.03f * (float) i, 0.02f * (float) i - 1.0f,
                                           (i % 2) * 14 * i, ((i + 1) % 2) * 14 * i, 0.01f * (float) i) });
    list.push_back (odd);

    return list;
}

// Processes one block in the scenario's layout and returns the output.
template <typename Engine>
juce::AudioBuffer<float> processBlock (Engine& engine, Layout layout, const juce::AudioBuffer<float>& input, const Controls& c)
{
    const int n = input.getNumSamples();
    switch (layout)
    {
        case Layout::stereo:
        {
            auto buffer = input;
            engine.process (buffer, buffer, c.entropy, c.density, c.freeze, c.orbit);
            return buffer;
        }
        case Layout::monoInStereoOut:
        {
            juce::AudioBuffer<float> output (2, n);
            output.copyFrom (0, 0, input, 0, 0, n);
            output.clear (1, 0, n);
            const juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 1, n);
            engine.process (view, output, c.entropy, c.density, c.freeze, c.orbit);
            return output;
        }
        case Layout::stereoInMonoOut:
        {
            juce::AudioBuffer<float> output (1, n);
            output.clear();
            engine.process (input, output, c.entropy, c.density, c.freeze, c.orbit);
            return output;
        }
    }
    return {};
}
} // namespace

TEST (EngineAgreement, MatchesTheReferenceEngineSampleBySample)
{
    for (const auto& s : scenarios())
    {
        GranularEngine fast;
        ReferenceGranularEngine reference;
        fast.prepare (s.rate, 512);
        reference.prepare (s.rate, 512);
        fast.setRandomSeed (77);
        reference.setRandomSeed (77);
        for (const auto& [index, voice] : s.voices)
        {
            Probe::setVoice (fast, index, voice);
            reference.setVoice (index, voice);
        }

        juce::int64 noiseSeed = 500;
        int processed = 0;
        double worst = 0.0;
        for (const auto& block : s.blocks)
        {
            const auto input = noise (2, block.numSamples, ++noiseSeed);
            const auto fastOut = processBlock (fast, s.layout, input, block.controls);
            const auto referenceOut = processBlock (reference, s.layout, input, block.controls);

            int reported = 0;
            for (int ch = 0; ch < fastOut.getNumChannels(); ++ch)
            {
                for (int i = 0; i < block.numSamples; ++i)
                {
                    const double difference = std::abs ((double) fastOut.getSample (ch, i) - (double) referenceOut.getSample (ch, i));
                    worst = std::max (worst, difference);
                    if (! (difference <= 1.0e-5) && reported++ < 3)
                        ADD_FAILURE() << s.name << ": channel " << ch << ", sample " << processed + i << ": "
                                      << fastOut.getSample (ch, i) << " against " << referenceOut.getSample (ch, i);
                }
            }
            processed += block.numSamples;

            ASSERT_EQ (Probe::activeVoices (fast), reference.activeVoices()) << s.name << " after sample " << processed;
        }

        for (int i = 0; i < GranularEngine::numVoices; ++i)
        {
            const auto f = Probe::voice (fast, i), r = reference.voice (i);
            EXPECT_EQ (f.active, r.active) << s.name << ", voice " << i;
            EXPECT_EQ (f.phase, r.phase) << s.name << ", voice " << i;
            EXPECT_EQ (f.startPosition, r.startPosition) << s.name << ", voice " << i;
        }
        EXPECT_EQ (Probe::random (fast).nextInt(), reference.randomGenerator().nextInt()) << s.name << ": the same draws were made";
        EXPECT_EQ (Probe::orbitPhase (fast), reference.currentOrbitPhase()) << s.name;
        RecordProperty (std::string ("worst difference, ") + s.name, juce::String (worst, 3, true).toStdString());
    }
}

// The orbit phase is stepped a run at a time; it must land on exactly the
// phases the reference reaches sample by sample, across binades and wraps.
TEST (EngineAgreement, OrbitPhaseFollowsTheReferenceExactly)
{
    struct Case
    {
        double rate;
        float orbit;
        float startPhase;
    };

    for (const auto c : { Case { 44100.0, 0.02f, 0.0f }, Case { 48000.0, 1.0f, 0.49f }, Case { 96000.0, 5.0f, 6.28f },
                          Case { 44100.0, 3.3f, 1.99999f }, Case { 8000.0, 5.0f, 3.9999f }, Case { 1536000.0, 0.011f, 1.0e-20f } })
    {
        GranularEngine fast;
        ReferenceGranularEngine reference;
        fast.prepare (c.rate, 512);
        reference.prepare (c.rate, 512);
        Probe::setOrbitPhase (fast, c.startPhase);
        reference.setOrbitPhase (c.startPhase);

        int processed = 0;
        for (const int blockSize : { 1, 63, 64, 65, 500, 4096, 20000 })
        {
            const auto input = noise (2, blockSize, blockSize);
            processBlock (fast, Layout::stereo, input, { 0.0f, 0.5f, false, c.orbit });
            processBlock (reference, Layout::stereo, input, { 0.0f, 0.5f, false, c.orbit });
            processed += blockSize;
            ASSERT_EQ (Probe::orbitPhase (fast), reference.currentOrbitPhase())
                << c.rate << " Hz, orbit " << c.orbit << ", after " << processed << " samples";
        }
    }
}

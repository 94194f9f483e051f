/*
 * Checks GrainVoice's idle defaults, its equal-power pan gains, how many samples the engine's
 * renderer keeps a started voice alive for a given length and ratio, and that a second start
 * overwrites every field left by an earlier start and a manual phase change. The lifetime test
 * hands each started voice to an EngineFixture through Probe and steps it one sample at a time
 * under frozen controls, counting samples until the voice goes inactive.
 */
#include "engine_fixture.h"

TEST (GrainVoice, DefaultIsIdleWithUnityGains)
{
    const GrainVoice v;
    EXPECT_FALSE (v.active);
    EXPECT_EQ (v.phase, 0.0f);
    EXPECT_EQ (v.phaseIncrement, 0.0f);
    EXPECT_EQ (v.startPosition, 0);
    EXPECT_EQ (v.grainLength, 0);
    EXPECT_EQ (v.leftOffset, 0);
    EXPECT_EQ (v.rightOffset, 0);
    EXPECT_EQ (v.leftGain, 1.0f);
    EXPECT_EQ (v.rightGain, 1.0f);
}

struct PanCase
{
    float pan;
    float left;
    float right;
};

TEST (GrainVoice, EqualPowerPanLaw)
{
    const PanCase cases[] = {
        { -1.0f, 1.0f, 0.0f },
        { 0.0f, 0.70710677f, 0.70710677f },
        { 1.0f, -4.371139e-8f, 1.0f }, // cos of the float nearest pi/2 is a tiny negative
    };

    for (const auto& c : cases)
    {
        GrainVoice v;
        v.start (0, 100, 1.0f, c.pan, 0, 0, 44100.0);
        EXPECT_FLOAT_EQ (v.leftGain, c.left) << "pan " << c.pan;
        EXPECT_FLOAT_EQ (v.rightGain, c.right) << "pan " << c.pan;
        // Equal power means the squared gains sum to 1 at every pan, e.g. 0.7071² + 0.7071² ≈ 1 at
        // centre.
        EXPECT_NEAR (v.leftGain * v.leftGain + v.rightGain * v.rightGain, 1.0f, 1e-6f);
    }

    GrainVoice hardRight;
    hardRight.start (0, 100, 1.0f, 1.0f, 0, 0, 44100.0);
    // A separate check on the sign: the hard-right left gain is a small negative value rather than
    // zero, which the float comparison above would not tell apart.
    EXPECT_LT (hardRight.leftGain, 0.0f);
}

struct LifetimeCase
{
    int length;
    float ratio;
    int renderedSamples;
};

// The voice is played by the engine's renderer until its phase reaches 1.
TEST (GrainVoice, IncrementAndLifetime)
{
    const LifetimeCase cases[] = {
        { 882, 1.0f, 882 },
        { 882, 2.0f, 441 },
        { 882, 0.5f, 1764 },
        { 3528, 1.0f, 3529 }, // float accumulation adds one sample
    };

    for (const auto& c : cases)
    {
        EngineFixture f;
        GrainVoice v;
        v.start (1000, c.length, c.ratio, 0.0f, 0, 0, 44100.0);
        // The increment is ratio over length, so phase reaches 1 after length / ratio samples: 882
        // / 2 = 441 and 882 / 0.5 = 1764.
        EXPECT_EQ (v.phaseIncrement, c.ratio / (float) c.length);
        Probe::setVoice (f.engine, 0, v);

        // Frozen at Entropy 0 and Density 0 no other grain starts for 4410 samples.
        const Controls frozen { 0.0f, 0.0f, true, 0.0f };
        int rendered = 0;
        // The 5000-sample cap ends the loop if the voice never deactivates, so that fault shows up
        // as 5000 instead of a hang.
        while (Probe::voice (f.engine, 0).active && rendered < 5000)
        {
            f.runSamples (1, frozen);
            ++rendered;
        }
        EXPECT_EQ (rendered, c.renderedSamples) << "length " << c.length << " ratio " << c.ratio;
    }
}

TEST (GrainVoice, RestartReplacesEveryField)
{
    // A reference voice started once with the final arguments, giving the gains and increment the
    // restarted voice must match exactly.
    GrainVoice expected;
    expected.start (70, 300, 0.75f, -0.4f, 0, 12, 48000.0);

    GrainVoice v;
    v.start (5, 1000, 1.5f, 0.9f, 40, 0, 44100.0);
    // Phase is moved away from 0 so the restart has to reset it, not just keep a fresh voice's
    // value.
    v.phase = 0.6f;
    v.start (70, 300, 0.75f, -0.4f, 0, 12, 48000.0);

    EXPECT_TRUE (v.active);
    EXPECT_EQ (v.phase, 0.0f);
    EXPECT_EQ (v.phaseIncrement, expected.phaseIncrement);
    EXPECT_EQ (v.startPosition, 70);
    EXPECT_EQ (v.grainLength, 300);
    EXPECT_EQ (v.leftGain, expected.leftGain);
    EXPECT_EQ (v.rightGain, expected.rightGain);
    EXPECT_EQ (v.leftOffset, 0);
    EXPECT_EQ (v.rightOffset, 12);
}

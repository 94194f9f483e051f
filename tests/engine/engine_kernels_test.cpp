/*
 * Checks the vector sine and cosine kernels of the default instruction set, and the registry that
 * reports which instruction sets this build and CPU can run. Accuracy is measured in ulps against
 * std::sin and std::cos computed in double and rounded to float. The arguments are dense sweeps of
 * the ranges named in the test comment, followed by special values: zero, the float nearest pi,
 * huge arguments, infinities and NaN. Two helpers support this: one orders float bit patterns so
 * that ulp distances count across zero, and one steps through consecutive floats.
 */
#include "engine_fixture.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// engine_main can replace the default with --instruction-set, so one suite binary checks whichever
// set's kernels it was started with.
const EngineKernels& kernelsUnderTest() { return kernelsFor (defaultInstructionSet()); }

// Distance in units in the last place, counting across zero.
std::int64_t ulpsBetween (float a, float b)
{
    // Maps a float to an integer that rises with its value. Non-negative floats keep their bit
    // pattern. Negative floats become INT32_MIN minus their pattern, so -0.0f maps to 0, the same
    // as +0.0f, and -denorm_min maps to -1. The arithmetic is done in int64.
    const auto ordered = [] (float f)
    {
        std::int32_t i;
        std::memcpy (&i, &f, sizeof i);
        return i < 0 ? (std::int64_t) std::numeric_limits<std::int32_t>::min() - i : (std::int64_t) i;
    };
    // Example: +denorm_min and -denorm_min are 2 apart, and 1.0f and nextFloat (1.0f, 1) are 1
    // apart.
    return std::abs (ordered (a) - ordered (b));
}

// Adding to the raw bits moves a non-negative finite x up by `steps` representable floats. Every
// sweep here starts at a non-negative value.
float nextFloat (float x, int steps)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    bits += (std::uint32_t) steps;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}
} // namespace

// For each set the CPU supports, the kernel table must carry that set's tag, and a fresh engine
// must be able to switch to it. The portable set, the widest set and the default set must always
// be runnable.
TEST (InstructionSets, TheWidestRunnableSetIsTheDefaultAndEachSetHasItsKernels)
{
    EXPECT_TRUE (isSupported (widestSupportedInstructionSet()));
    EXPECT_TRUE (isSupported (InstructionSet::portable));
    EXPECT_TRUE (isSupported (defaultInstructionSet()));

    for (const auto set : { InstructionSet::portable, InstructionSet::sse2, InstructionSet::avx2, InstructionSet::avx512, InstructionSet::neon })
    {
        if (! isSupported (set))
            continue;
        EXPECT_EQ (kernelsFor (set).instructionSet, set) << nameOf (set);

        GranularEngine engine;
        ASSERT_TRUE (Probe::useInstructionSet (engine, set));
        EXPECT_EQ (engine.instructionSet(), set);
    }

    GranularEngine engine;
    EXPECT_EQ (engine.instructionSet(), defaultInstructionSet());

#if defined(__aarch64__)
    EXPECT_EQ (widestSupportedInstructionSet(), InstructionSet::neon) << "every AArch64 CPU has NEON";
#else
    // Outside AArch64 builds, NEON has to report itself as unsupported, so the loop above skips
    // it.
    EXPECT_FALSE (isSupported (InstructionSet::neon)) << "NEON kernels exist only in AArch64 builds";
#endif
}

// One sweep: every stride-th float from `from` to `to`, with separate ulp limits for sine and
// cosine.
struct TrigRange
{
    const char* name;
    float from;
    float to;
    int stride;           // every stride-th float in the range
    std::int64_t sineUlps; // allowed error of the sine
    std::int64_t cosineUlps;
};

// Against the correctly rounded values, over the arguments the engine uses:
// the window's and the orbit's phase in [0, 2 pi], pan angles in [0, pi/2].
TEST (VectorTrig, SineAndCosineAreWithinAnUlpOrTwo)
{
    const auto set = defaultInstructionSet();
    // Only the sine over the phase range depends on the set: AVX2, AVX-512 and NEON must hold it
    // to 1 ulp, the others to 2. Every other limit is 1 ulp.
    const bool fused = set == InstructionSet::avx2 || set == InstructionSet::avx512 || set == InstructionSet::neon;
    const TrigRange ranges[] = {
        { "phases", 0.0f, 6.2831855f, 97, fused ? 1 : 2, 1 },
        { "pan angles", 0.0f, 1.5707964f, 89, 1, 1 },
        { "around pi", 3.1414f, 3.1418f, 1, 1, 1 },
        { "around 3 pi / 2", 4.7122f, 4.7126f, 1, 1, 1 },
    };

    const auto& kernels = kernelsUnderTest();
    for (const auto& r : ranges)
    {
        std::vector<float> x;
        // A stride of 1 in the two narrow ranges visits every float there, around the points where
        // sine or cosine crosses zero.
        for (float v = r.from; v <= r.to; v = nextFloat (v, r.stride))
            x.push_back (v);

        std::vector<float> sines (x.size()), cosines (x.size());
        kernels.sines (x.data(), sines.data(), (int) x.size());
        kernels.cosines (x.data(), cosines.data(), (int) x.size());

        std::int64_t worstSine = 0, worstCosine = 0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            worstSine = std::max (worstSine, ulpsBetween (sines[i], (float) std::sin ((double) x[i])));
            worstCosine = std::max (worstCosine, ulpsBetween (cosines[i], (float) std::cos ((double) x[i])));
        }
        EXPECT_LE (worstSine, r.sineUlps) << r.name;
        EXPECT_LE (worstCosine, r.cosineUlps) << r.name;
    }
}

// Thirteen arguments cover exact points (sine and cosine of zero, cosine at the float nearest pi,
// a tiny argument), large arguments up to 1e7 in magnitude that must still be within 2 ulps, and
// infinities and NaN, which must give NaN for both functions.
TEST (VectorTrig, ExactPointsOddArgumentsAndPartialVectors)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Thirteen arguments, so the last vector of every width is partial.
    const std::vector<float> x { 0.0f, -0.0f, 3.1415927f, 1.0e-30f, -2.5f, -100.0f, 9000.0f, 1.0e6f, -1.0e7f, inf, -inf, nan, 0.5f };

    std::vector<float> sines (x.size()), cosines (x.size());
    kernelsUnderTest().sines (x.data(), sines.data(), (int) x.size());
    kernelsUnderTest().cosines (x.data(), cosines.data(), (int) x.size());

    EXPECT_EQ (cosines[0], 1.0f);
    EXPECT_EQ (sines[0], 0.0f);
    EXPECT_EQ (cosines[2], -1.0f) << "a grain's window is exactly 1 at its centre";
    EXPECT_EQ (sines[3], 1.0e-30f);
    EXPECT_EQ (cosines[3], 1.0f);

    for (size_t i = 0; i < x.size(); ++i)
    {
        if (std::isnan (x[i]) || std::isinf (x[i]))
        {
            EXPECT_TRUE (std::isnan (sines[i]) && std::isnan (cosines[i])) << x[i];
            continue;
        }
        EXPECT_LE (ulpsBetween (sines[i], (float) std::sin ((double) x[i])), 2) << x[i];
        EXPECT_LE (ulpsBetween (cosines[i], (float) std::cos ((double) x[i])), 2) << x[i];
    }
}

// The kernels with AVX-512 (the foundation set, F, alone): sixteen voices per
// instruction, the pool's last two voices in a group of sixteen of their own
// (its gathers load only the lanes that play), AVX2 groups of eight for groups
// that play only in their lower half, and the voices of sparse groups one at
// a time across a block's samples.
// Only this file's functions are compiled for AVX-512 (by the target pragma,
// after every header); they are reached only through kernelsFor() on CPUs
// that report AVX-512 F and whose operating system saves its registers.

#include "engine/engine_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <type_traits>

#if defined(__x86_64__)
#if ! defined(__clang__)
// GCC 12's AVX-512 intrinsics start their results from a register left
// undefined on purpose, which its own uninitialised-use check then reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx2,fma")
#endif

#include "four_lanes.h"
#include "eight_lanes.h"

namespace
{
struct Avx512
{
    static constexpr int width = 16;
    static constexpr bool fusedMultiplyAdd = true;
    using Narrow = EightLanes; // groups with only their first eight playing
    using Tail = Avx512;       // the last two voices: its gathers load only the lanes that play
    using Float = __m512;
    using Int = __m512i;
    using Mask = __mmask16;

    static Float broadcast (float v) noexcept { return _mm512_set1_ps (v); }
    static Int broadcastInt (int v) noexcept { return _mm512_set1_epi32 (v); }
    static Float zero() noexcept { return _mm512_setzero_ps(); }
    static Float load (const float* p) noexcept { return _mm512_load_ps (p); }
    static void store (float* p, Float v) noexcept { _mm512_store_ps (p, v); }
    static Float loadUnaligned (const float* p) noexcept { return _mm512_loadu_ps (p); }
    static void storeUnaligned (float* p, Float v) noexcept { _mm512_storeu_ps (p, v); }
    static Int loadInt (const std::int32_t* p) noexcept { return _mm512_load_si512 (p); }
    static Mask loadActive (const std::int32_t* p) noexcept
    {
        const Int v = loadInt (p);
        return _mm512_test_epi32_mask (v, v);
    }
    static void storeActive (std::int32_t* p, Mask m) noexcept { _mm512_store_si512 (p, _mm512_maskz_set1_epi32 (m, -1)); }
    static Float toFloat (Int v) noexcept { return _mm512_cvtepi32_ps (v); }
    static Int truncate (Float v) noexcept { return _mm512_cvttps_epi32 (v); }
    static Int roundToInt (Float v) noexcept { return _mm512_cvtps_epi32 (v); }
    static Float abs (Float v) noexcept { return _mm512_abs_ps (v); }
    static Float mulAdd (Float a, Float b, Float c) noexcept { return _mm512_fmadd_ps (a, b, c); }
    static Mask less (Float a, Float b) noexcept { return _mm512_cmp_ps_mask (a, b, _CMP_LT_OQ); }
    static Mask lessOrEqual (Float a, Float b) noexcept { return _mm512_cmp_ps_mask (a, b, _CMP_LE_OQ); }
    static Mask greaterOrEqual (Float a, Float b) noexcept { return _mm512_cmp_ps_mask (a, b, _CMP_GE_OQ); }
    static Mask equalInt (Int a, Int b) noexcept { return _mm512_cmpeq_epi32_mask (a, b); }
    static Mask both (Mask a, Mask b) noexcept { return (Mask) (a & b); }
    static Mask andNot (Mask a, Mask b) noexcept { return (Mask) (a & ~b); }
    static bool any (Mask m) noexcept { return m != 0; }
    static bool all (Mask m) noexcept { return m == 0xffff; }
    static Float select (Mask m, Float a, Float b) noexcept { return _mm512_mask_blend_ps (m, b, a); }
    static Float ifElseZero (Mask m, Float a) noexcept { return _mm512_maskz_mov_ps (m, a); }
    static Int plusInt (Int a, int b) noexcept { return _mm512_add_epi32 (a, _mm512_set1_epi32 (b)); }
    static Int decrementWhere (Int i, Mask m) noexcept { return _mm512_mask_sub_epi32 (i, m, i, _mm512_set1_epi32 (1)); }
    static Mask lowBitSet (Int v) noexcept { return _mm512_test_epi32_mask (v, _mm512_set1_epi32 (1)); }

    static Float negateWhereBit1 (Float v, Int bits) noexcept
    {
        const Int sign = _mm512_slli_epi32 (_mm512_and_si512 (bits, _mm512_set1_epi32 (2)), 30);
        return _mm512_castsi512_ps (_mm512_xor_si512 (_mm512_castps_si512 (v), sign));
    }

    // Each lane's pair is one 64-bit element of a gather, eight lanes at a
    // time, loaded only for the lanes that play; the two halves' pairs are
    // then dealt into firsts and seconds.
    static void gatherPairs (const float* channel, Int index, Mask active, Float& first, Float& second) noexcept
    {
        const auto* base = reinterpret_cast<const long long*> (channel);
        const __m512i none = _mm512_setzero_si512();
        const __m512i lowPairs = _mm512_mask_i32gather_epi64 (none, (__mmask8) active, _mm512_castsi512_si256 (index), base, 4);
        const __m512i highPairs = _mm512_mask_i32gather_epi64 (none, (__mmask8) (active >> 8), _mm512_extracti64x4_epi64 (index, 1), base, 4);
        const __m512i evens = _mm512_setr_epi32 (0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
        const __m512i odds = _mm512_setr_epi32 (1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
        first = _mm512_castsi512_ps (_mm512_permutex2var_epi32 (lowPairs, evens, highPairs));
        second = _mm512_castsi512_ps (_mm512_permutex2var_epi32 (lowPairs, odds, highPairs));
    }

    static Float widen (__m256 v) noexcept { return _mm512_zextps256_ps512 (v); }
    static Float widen (__m128 v) noexcept { return _mm512_zextps128_ps512 (v); }

    static float sum (Float v) noexcept { return _mm512_reduce_add_ps (v); }

    // Lane k holds the sum of v[k]'s lanes: the sixteen vectors are added up
    // pairwise as they are transposed, in three rounds.
    static Float sumsOfSixteen (const Float* v) noexcept
    {
        Float pairs[8], quads[4];
        for (int k = 0; k < 8; ++k)
            pairs[k] = _mm512_add_ps (_mm512_unpacklo_ps (v[2 * k], v[2 * k + 1]), _mm512_unpackhi_ps (v[2 * k], v[2 * k + 1]));
        for (int k = 0; k < 4; ++k)
            quads[k] = _mm512_add_ps (_mm512_shuffle_ps (pairs[2 * k], pairs[2 * k + 1], _MM_SHUFFLE (1, 0, 1, 0)),
                                      _mm512_shuffle_ps (pairs[2 * k], pairs[2 * k + 1], _MM_SHUFFLE (3, 2, 3, 2)));
        // Each 128-bit block of quads[k] now holds four vectors' sums over a quarter of their lanes.
        return addBlockHalves (addBlockHalves (quads[0], quads[1]), addBlockHalves (quads[2], quads[3]));
    }

    // Blocks 0 and 2 of a, of b, added to blocks 1 and 3.
    static Float addBlockHalves (Float a, Float b) noexcept
    {
        return _mm512_add_ps (_mm512_shuffle_f32x4 (a, b, _MM_SHUFFLE (2, 0, 2, 0)), _mm512_shuffle_f32x4 (a, b, _MM_SHUFFLE (3, 1, 3, 1)));
    }

    static void storePart (float* destination, Float v, int count) noexcept
    {
        _mm512_mask_storeu_ps (destination, (__mmask16) ((1u << count) - 1u), v);
    }
};
} // namespace

#include "vector_trig.h"
#include "render_kernels.h"

namespace
{
// Voices played one at a time across sixteen samples at once, instead of
// sixteen voices at once one sample at a time: over a few samples a voice
// reads a short stretch of the capture buffer (under two samples further per
// sample), so two contiguous loads and lane permutes take the place of the
// gathers, and each lane's sum is a sample's, with no adding up across
// lanes. Each lane computes what the voice-by-voice kernel computes for it.
namespace acrossTime
{
using V = Avx512;
using Float = V::Float;
constexpr int block = V::width;
constexpr int mostVoicesAcrossTime = 12; // in a group of sixteen; measured: beyond it, voice by voice wins

// 2 to the power n, for the exponents of normal floats and their ulps.
double twoToThe (int n) noexcept
{
    const std::uint64_t bits = (std::uint64_t) (n + 1023) << 52;
    double result;
    std::memcpy (&result, &bits, sizeof result);
    return result;
}

// Whether `count` single-precision additions of `increment` to `phase` form
// an arithmetic progression, and its step. While the phase and its sums stay
// inside one binade, every addition rounds the same way (the phase is a whole
// number of ulps there) unless a sum falls exactly halfway between two floats.
bool progressionOf (float phase, float increment, int count, float& step) noexcept
{
    const float next = phase + increment;
    if (! (phase >= std::numeric_limits<float>::min() && next < 1.0f))
        return false;

    // The binade [2^e, 2^(e+1)) holding phase, from the bits of its exponent.
    std::uint32_t bits;
    std::memcpy (&bits, &phase, sizeof bits);
    const int biasedExponent = (int) (bits >> 23);
    const double binadeEnd = twoToThe (biasedExponent - 126);
    const double halfUlp = twoToThe (biasedExponent - 151);
    const double exactStep = (double) next - (double) phase;
    const double last = (double) phase + count * exactStep;
    const bool tie = std::abs (((double) phase + increment) - (double) next) == halfUlp;
    step = (float) exactStep;
    return ! tie && last < binadeEnd && last - exactStep + increment < binadeEnd && last < 1.0;
}

// The voice's phases for the next `count` samples, as `count` single-precision
// additions give them, into `phases`; `phase` becomes the phase after them.
// Returns how many of the samples the voice plays: up to the one whose
// addition brings its phase to 1 or more, where it ends.
int nextPhases (float& phase, float increment, int count, float* phases) noexcept
{
    if (float step; progressionOf (phase, increment, count, step))
    {
        const Float lanes = _mm512_setr_ps (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        V::store (phases, V::mulAdd (lanes, V::broadcast (step), V::broadcast (phase)));
        phase = (float) ((double) phase + count * (double) step);
        return count;
    }

    for (int k = 0; k < count; ++k)
    {
        phases[k] = phase;
        phase = phase + increment;
        if (phase >= 1.0f)
            return k + 1;
    }
    return count;
}

// One channel of a voice over a block: the interpolated samples at
// `readPosition` less `offset`. At under two capture samples per sample, the
// sixteen samples' reads all fall in the 32 samples from the first one.
Float readChannel (const float* channel, Float readPosition, float offset) noexcept
{
    const Float position = readPosition - V::broadcast (offset);
    const auto i0 = V::truncate (position);
    const int base = _mm_cvtsi128_si32 (_mm512_castsi512_si128 (i0));
    const auto relative = _mm512_sub_epi32 (i0, _mm512_set1_epi32 (base));
    const Float low = V::loadUnaligned (channel + base);
    const Float high = V::loadUnaligned (channel + base + block);
    const Float first = _mm512_permutex2var_ps (low, relative, high);
    const Float second = _mm512_permutex2var_ps (low, _mm512_add_epi32 (relative, _mm512_set1_epi32 (1)), high);
    return kernels::interpolate<V> (first, second, position - V::toFloat (i0));
}

// Whether the voice can be played across time for numSamples samples: its
// phase only grows, by under two capture samples per sample, and every read,
// with the loads around it, stays inside the buffer.
bool playsAcrossTime (const GrainVoicePool& voices, int v, int bufferLength, int numSamples) noexcept
{
    const float phase = voices.phase[v], increment = voices.phaseIncrement[v];
    const float length = (float) voices.grainLength[v];
    if (! (phase >= 0.0f && increment >= 0.0f && length >= 0.0f && increment * length < 1.99f))
        return false;
    const float lastPhase = std::min (phase + (float) numSamples * increment * 1.0001f + 1.0e-5f, 1.0f + increment);
    const float start = (float) voices.startPosition[v];
    const int lowestOffset = std::min (voices.leftOffset[v], voices.rightOffset[v]);
    const int highestOffset = std::max (voices.leftOffset[v], voices.rightOffset[v]);
    return start + phase * length - (float) highestOffset >= 0.0f
        && start + lastPhase * length - (float) lowestOffset + (float) (2 * block + 2) < (float) bufferLength;
}

void playVoice (GrainVoicePool& voices, int v, const float* captureLeft, const float* captureRight,
                Float* sumsLeft, Float* sumsRight, int numSamples) noexcept
{
    float phase = voices.phase[v];
    const float increment = voices.phaseIncrement[v];
    const Float start = V::broadcast ((float) voices.startPosition[v]);
    const Float length = V::broadcast ((float) voices.grainLength[v]);
    const float leftOffset = (float) voices.leftOffset[v], rightOffset = (float) voices.rightOffset[v];
    const Float leftGain = V::broadcast (voices.leftGain[v]), rightGain = V::broadcast (voices.rightGain[v]);
    const Float one = V::broadcast (1.0f);
    const Float lanes = _mm512_setr_ps (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);

    // Mostly the whole call is one progression, known at once.
    float step = 0.0f;
    const bool progression = progressionOf (phase, increment, numSamples, step);
    const float firstPhase = phase;

    for (int first = 0; first < numSamples; first += block)
    {
        const int count = std::min (block, numSamples - first);
        Float p;
        int played = count;
        if (progression)
        {
            p = V::mulAdd (lanes + V::broadcast ((float) first), V::broadcast (step), V::broadcast (firstPhase));
        }
        else
        {
            alignas (64) float phases[block];
            played = nextPhases (phase, increment, count, phases);
            for (int k = played; k < block; ++k)
                phases[k] = phases[played - 1]; // lanes beyond the voice's end read where it ended
            p = V::load (phases);
        }

        const Float window = V::broadcast (0.5f) * (one - trig::evaluate<V> (V::broadcast (engine_constants::twoPi) * p, trig::cosineQuadrant));
        const Float readPosition = start + p * length;
        const auto playing = (__mmask16) ((1u << played) - 1u);
        sumsLeft[first / block] = sumsLeft[first / block] + V::ifElseZero (playing, (readChannel (captureLeft, readPosition, leftOffset) * window) * leftGain);
        sumsRight[first / block] = sumsRight[first / block] + V::ifElseZero (playing, (readChannel (captureRight, readPosition, rightOffset) * window) * rightGain);

        if (! progression && phase >= 1.0f) // it ended with its last played sample
        {
            voices.active[v] = 0;
            break;
        }
    }
    voices.phase[v] = progression ? (float) ((double) firstPhase + numSamples * (double) step) : phase;
}

// The voices that can go across time go so; the rest (near the buffer's
// ends, or odd hand-made ones) go through the lane-per-voice kernel first.
[[gnu::flatten]] void renderVoices (GrainVoicePool& voices, const float* captureLeft, const float* captureRight,
                                    int bufferLength, float* wetLeft, float* wetRight, int numSamples) noexcept
{
    // A handful of samples is not worth the loads around each voice.
    if (numSamples < block)
        return kernels::renderVoices<V> (voices, captureLeft, captureRight, bufferLength, wetLeft, wetRight, numSamples);

    // A well-filled group of sixteen voices plays faster a lane per voice (its
    // gathers cost less than the per-voice work here); the voices of sparse
    // groups go across time, where they can.
    bool acrossTime[GrainVoicePool::capacity] = {};
    bool anyOther = false;
    for (int first = 0; first < GrainVoicePool::numVoices; first += block)
    {
        int playing = 0;
        for (int v = first; v < first + block; ++v)
            playing += voices.isActive (v) ? 1 : 0;
        for (int v = first; v < std::min (first + block, GrainVoicePool::numVoices); ++v)
        {
            if (! voices.isActive (v))
                continue;
            acrossTime[v] = playing <= mostVoicesAcrossTime && playsAcrossTime (voices, v, bufferLength, numSamples);
            anyOther = anyOther || ! acrossTime[v];
        }
    }

    if (anyOther)
    {
        for (int v = 0; v < GrainVoicePool::numVoices; ++v)
            if (acrossTime[v])
                voices.active[v] = 0;
        kernels::renderVoices<V> (voices, captureLeft, captureRight, bufferLength, wetLeft, wetRight, numSamples);
        for (int v = 0; v < GrainVoicePool::numVoices; ++v)
            if (acrossTime[v])
                voices.active[v] = GrainVoicePool::activeLanes;
    }

    constexpr int blocks = EngineKernels::maxSamplesPerCall / block;
    Float sumsLeft[blocks], sumsRight[blocks];
    for (int b = 0; b < blocks; ++b)
        sumsLeft[b] = sumsRight[b] = V::zero();

    for (int v = 0; v < GrainVoicePool::numVoices; ++v)
        if (acrossTime[v])
            playVoice (voices, v, captureLeft, captureRight, sumsLeft, sumsRight, numSamples);

    for (int first = 0; first < numSamples; first += block)
    {
        const int count = std::min (block, numSamples - first);
        const auto lanes = (__mmask16) ((1u << count) - 1u);
        const Float earlierLeft = anyOther ? _mm512_maskz_loadu_ps (lanes, wetLeft + first) : V::zero();
        const Float earlierRight = anyOther ? _mm512_maskz_loadu_ps (lanes, wetRight + first) : V::zero();
        _mm512_mask_storeu_ps (wetLeft + first, lanes, earlierLeft + sumsLeft[first / block]);
        _mm512_mask_storeu_ps (wetRight + first, lanes, earlierRight + sumsRight[first / block]);
    }
}
} // namespace acrossTime
} // namespace

constexpr EngineKernels avx512Kernels { InstructionSet::avx512, acrossTime::renderVoices, kernels::applyOrbit<Avx512>,
                                        kernels::sines<Avx512>, kernels::cosines<Avx512> };

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#pragma GCC diagnostic pop
#endif
#endif

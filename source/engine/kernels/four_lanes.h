// Four float lanes in 128-bit registers: the vector interface of
// render_kernels.h. The SSE2 kernels play all their voices with it; the wider
// kernels play their last, partly filled group of voices with it, there with
// fused multiply-adds (and the wider set's encoding, from its target region).
// Included inside the instruction-set region; internal linkage.

namespace
{
// With fused false every mulAdd is a separate multiply and add, as SSE2 alone has it; with fused
// true it is one FMA instruction, which the wider kernels use for their last group. Narrow names
// this same type, so narrowing stops here.
template <bool fused>
struct FourLanes
{
    static constexpr int width = 4;
    static constexpr bool fusedMultiplyAdd = fused;
    using Narrow = FourLanes;
    using Float = __m128;
    using Int = __m128i;
    using Mask = __m128;

    static Float broadcast (float v) noexcept { return _mm_set1_ps (v); }
    static Int broadcastInt (int v) noexcept { return _mm_set1_epi32 (v); }
    static Float zero() noexcept { return _mm_setzero_ps(); }
    static Float load (const float* p) noexcept { return _mm_load_ps (p); }
    static void store (float* p, Float v) noexcept { _mm_store_ps (p, v); }
    static Float loadUnaligned (const float* p) noexcept { return _mm_loadu_ps (p); }
    static void storeUnaligned (float* p, Float v) noexcept { _mm_storeu_ps (p, v); }
    static Int loadInt (const std::int32_t* p) noexcept { return _mm_load_si128 (reinterpret_cast<const __m128i*> (p)); }
    static Mask loadActive (const std::int32_t* p) noexcept { return _mm_castsi128_ps (loadInt (p)); }
    static void storeActive (std::int32_t* p, Mask m) noexcept { _mm_store_si128 (reinterpret_cast<__m128i*> (p), _mm_castps_si128 (m)); }
    static Float toFloat (Int v) noexcept { return _mm_cvtepi32_ps (v); }
    static Int truncate (Float v) noexcept { return _mm_cvttps_epi32 (v); }
    // Rounds by the current rounding mode, by default to nearest with ties to even; truncate just
    // above always rounds toward zero.
    static Int roundToInt (Float v) noexcept { return _mm_cvtps_epi32 (v); }
    static Float abs (Float v) noexcept { return _mm_andnot_ps (_mm_set1_ps (-0.0f), v); }
    static Float mulAdd (Float a, Float b, Float c) noexcept
    {
        if constexpr (fused)
            return _mm_fmadd_ps (a, b, c);
        else
            return _mm_add_ps (_mm_mul_ps (a, b), c);
    }
    static Mask less (Float a, Float b) noexcept { return _mm_cmplt_ps (a, b); }
    static Mask lessOrEqual (Float a, Float b) noexcept { return _mm_cmple_ps (a, b); }
    static Mask greaterOrEqual (Float a, Float b) noexcept { return _mm_cmpge_ps (a, b); }
    static Mask equalInt (Int a, Int b) noexcept { return _mm_castsi128_ps (_mm_cmpeq_epi32 (a, b)); }
    static Mask both (Mask a, Mask b) noexcept { return _mm_and_ps (a, b); }
    // The intrinsic clears its first operand's bits, so the operands are swapped to give a and not
    // b.
    static Mask andNot (Mask a, Mask b) noexcept { return _mm_andnot_ps (b, a); }
    static bool any (Mask m) noexcept { return _mm_movemask_ps (m) != 0; }
    // movemask packs each lane's sign bit into one bit, so all four lanes set gives 0xf.
    static bool all (Mask m) noexcept { return _mm_movemask_ps (m) == 0xf; }
    // SSE2 has no blend instruction, so this takes a from set lanes and b from clear ones with
    // and, andnot and or; the mask must be whole lanes of ones or zeros.
    static Float select (Mask m, Float a, Float b) noexcept { return _mm_or_ps (_mm_and_ps (m, a), _mm_andnot_ps (m, b)); }
    static Float ifElseZero (Mask m, Float a) noexcept { return _mm_and_ps (m, a); }
    static Int plusInt (Int a, int b) noexcept { return _mm_add_epi32 (a, _mm_set1_epi32 (b)); }
    static Int decrementWhere (Int i, Mask m) noexcept { return _mm_add_epi32 (i, _mm_castps_si128 (m)); } // true lanes are -1
    // Because select works bit by bit rather than on the sign bit, the low bit becomes a
    // whole-lane mask by comparing with 1: v = 3 gives all ones, v = 2 gives zero.
    static Mask lowBitSet (Int v) noexcept { return _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_and_si128 (v, _mm_set1_epi32 (1)), _mm_set1_epi32 (1))); }

    static Float negateWhereBit1 (Float v, Int bits) noexcept
    {
        // Bit 1 (value 2) shifted left by 30 lands on bit 31, the float's sign, and the xor flips
        // it: bits = 6 negates, bits = 5 leaves v as it was.
        return _mm_xor_ps (v, _mm_castsi128_ps (_mm_slli_epi32 (_mm_and_si128 (bits, _mm_set1_epi32 (2)), 30)));
    }

    // Each lane's pair is one 64-bit load; the indices (never negative) are
    // taken out of the register two at a time.
    static void gatherPairs (const float* channel, Int index, Mask, Float& first, Float& second) noexcept
    {
        // One 64-bit value carries two lanes' indices, the first in its low 32 bits and the second
        // in its high; the unsigned casts stop the upper index from being sign-extended. The first
        // pair fills the low two floats and the second pair the high two.
        const auto pairs = [channel] (long long twoIndices)
        {
            const auto* low = reinterpret_cast<const __m64*> (channel + (std::uint32_t) twoIndices);
            const auto* high = reinterpret_cast<const __m64*> (channel + (std::uint32_t) ((unsigned long long) twoIndices >> 32));
            return _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), low), high);
        };
        const Float pairs01 = pairs (_mm_cvtsi128_si64 (index));
        // unpackhi moves lanes 2 and 3 into the low half, so pairs23 holds channel[i2], channel[i2
        // + 1], channel[i3], channel[i3 + 1].
        const Float pairs23 = pairs (_mm_cvtsi128_si64 (_mm_unpackhi_epi64 (index, index)));
        // Elements 0 and 2 of each register are the first samples, giving channel[i0],
        // channel[i1], channel[i2], channel[i3]; elements 1 and 3 give the second samples.
        first = _mm_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (2, 0, 2, 0));
        second = _mm_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (3, 1, 3, 1));
    }

    static float sum (Float v) noexcept
    {
        // Lanes 2 and 3 are added onto lanes 0 and 1, then lane 1 onto lane 0.
        const Float pairs = _mm_add_ps (v, _mm_movehl_ps (v, v));
        return _mm_cvtss_f32 (_mm_add_ss (pairs, _mm_shuffle_ps (pairs, pairs, 1)));
    }
};
} // namespace

// Eight float lanes in 256-bit registers, with AVX2 and FMA: the vector
// interface of render_kernels.h for the AVX2 kernels, and for the AVX-512
// kernels' groups that play only in their lower eight lanes. Included inside
// an instruction-set region that has AVX2 and FMA; internal linkage.

namespace
{
struct EightLanes
{
    static constexpr int width = 8;
    static constexpr bool fusedMultiplyAdd = true;
    using Narrow = FourLanes<true>; // the last two voices, and groups with only their first four playing
    using Float = __m256;
    using Int = __m256i;
    using Mask = __m256;

    static Float broadcast (float v) noexcept { return _mm256_set1_ps (v); }
    static Int broadcastInt (int v) noexcept { return _mm256_set1_epi32 (v); }
    static Float zero() noexcept { return _mm256_setzero_ps(); }
    static Float load (const float* p) noexcept { return _mm256_load_ps (p); }
    static void store (float* p, Float v) noexcept { _mm256_store_ps (p, v); }
    static Float loadUnaligned (const float* p) noexcept { return _mm256_loadu_ps (p); }
    static void storeUnaligned (float* p, Float v) noexcept { _mm256_storeu_ps (p, v); }
    static Int loadInt (const std::int32_t* p) noexcept { return _mm256_load_si256 (reinterpret_cast<const __m256i*> (p)); }
    static Mask loadActive (const std::int32_t* p) noexcept { return _mm256_castsi256_ps (loadInt (p)); }
    static void storeActive (std::int32_t* p, Mask m) noexcept { _mm256_store_si256 (reinterpret_cast<__m256i*> (p), _mm256_castps_si256 (m)); }
    static Float toFloat (Int v) noexcept { return _mm256_cvtepi32_ps (v); }
    static Int truncate (Float v) noexcept { return _mm256_cvttps_epi32 (v); }
    static Int roundToInt (Float v) noexcept { return _mm256_cvtps_epi32 (v); }
    static Float abs (Float v) noexcept { return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), v); }
    static Float mulAdd (Float a, Float b, Float c) noexcept { return _mm256_fmadd_ps (a, b, c); }
    static Mask less (Float a, Float b) noexcept { return _mm256_cmp_ps (a, b, _CMP_LT_OQ); }
    static Mask lessOrEqual (Float a, Float b) noexcept { return _mm256_cmp_ps (a, b, _CMP_LE_OQ); }
    static Mask greaterOrEqual (Float a, Float b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GE_OQ); }
    static Mask equalInt (Int a, Int b) noexcept { return _mm256_castsi256_ps (_mm256_cmpeq_epi32 (a, b)); }
    static Mask both (Mask a, Mask b) noexcept { return _mm256_and_ps (a, b); }
    static Mask andNot (Mask a, Mask b) noexcept { return _mm256_andnot_ps (b, a); }
    static bool any (Mask m) noexcept { return _mm256_movemask_ps (m) != 0; }
    static bool all (Mask m) noexcept { return _mm256_movemask_ps (m) == 0xff; }
    static Float select (Mask m, Float a, Float b) noexcept { return _mm256_blendv_ps (b, a, m); }
    static Float ifElseZero (Mask m, Float a) noexcept { return _mm256_and_ps (m, a); }
    static Int plusInt (Int a, int b) noexcept { return _mm256_add_epi32 (a, _mm256_set1_epi32 (b)); }
    static Int decrementWhere (Int i, Mask m) noexcept { return _mm256_add_epi32 (i, _mm256_castps_si256 (m)); } // true lanes are -1
    static Mask lowBitSet (Int v) noexcept { return _mm256_castsi256_ps (_mm256_slli_epi32 (v, 31)); } // blendv reads the sign bit

    static Float negateWhereBit1 (Float v, Int bits) noexcept
    {
        return _mm256_xor_ps (v, _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_and_si256 (bits, _mm256_set1_epi32 (2)), 30)));
    }

    // Each lane's pair is one 64-bit load, which measured faster here than
    // the hardware gathers. The indices (never negative) are taken out of the
    // register two at a time.
    static void gatherPairs (const float* channel, Int index, Mask, Float& first, Float& second) noexcept
    {
        const __m128i lowLanes = _mm256_castsi256_si128 (index);
        const __m128i highLanes = _mm256_extracti128_si256 (index, 1);
        const auto pairs = [channel] (long long twoIndices)
        {
            const auto* low = reinterpret_cast<const __m64*> (channel + (std::uint32_t) twoIndices);
            const auto* high = reinterpret_cast<const __m64*> (channel + (std::uint32_t) ((unsigned long long) twoIndices >> 32));
            return _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), low), high);
        };
        const Float low = _mm256_insertf128_ps (_mm256_castps128_ps256 (pairs (_mm_cvtsi128_si64 (lowLanes))),
                                                pairs (_mm_cvtsi128_si64 (highLanes)), 1);
        const Float high = _mm256_insertf128_ps (_mm256_castps128_ps256 (pairs (_mm_extract_epi64 (lowLanes, 1))),
                                                 pairs (_mm_extract_epi64 (highLanes, 1)), 1);
        first = _mm256_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0));
        second = _mm256_shuffle_ps (low, high, _MM_SHUFFLE (3, 1, 3, 1));
    }

    static Float widen (__m128 v) noexcept { return _mm256_zextps128_ps256 (v); }

    static float sum (Float v) noexcept
    {
        const __m128 quad = _mm_add_ps (_mm256_castps256_ps128 (v), _mm256_extractf128_ps (v, 1));
        const __m128 pairs = _mm_add_ps (quad, _mm_movehl_ps (quad, quad));
        return _mm_cvtss_f32 (_mm_add_ss (pairs, _mm_shuffle_ps (pairs, pairs, 1)));
    }
};
} // namespace

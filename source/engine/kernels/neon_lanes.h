// Four float lanes in AArch64's 128-bit NEON registers: the vector interface
// of render_kernels.h for the NEON kernels. Masks are whole lanes of ones or
// zeros, as the pool's `active` entries already are. Included inside the
// AArch64 region after <arm_neon.h>; internal linkage.

namespace
{
struct NeonLanes
{
    static constexpr int width = 4;
    // Only the sine and cosine polynomials use mulAdd, and every AArch64 CPU
    // fuses it in one instruction; the reference's own arithmetic stays as
    // separate multiplies and adds (compiled with -ffp-contract=off).
    static constexpr bool fusedMultiplyAdd = true;
    using Narrow = NeonLanes;
    using Float = float32x4_t;
    using Int = int32x4_t;
    using Mask = uint32x4_t;

    static Float broadcast (float v) noexcept { return vdupq_n_f32 (v); }
    static Int broadcastInt (int v) noexcept { return vdupq_n_s32 (v); }
    static Float zero() noexcept { return vdupq_n_f32 (0.0f); }
    static Float load (const float* p) noexcept { return vld1q_f32 (p); }
    static void store (float* p, Float v) noexcept { vst1q_f32 (p, v); }
    static Float loadUnaligned (const float* p) noexcept { return vld1q_f32 (p); }
    static void storeUnaligned (float* p, Float v) noexcept { vst1q_f32 (p, v); }
    static Int loadInt (const std::int32_t* p) noexcept { return vld1q_s32 (p); }
    static Mask loadActive (const std::int32_t* p) noexcept { return vreinterpretq_u32_s32 (vld1q_s32 (p)); }
    static void storeActive (std::int32_t* p, Mask m) noexcept { vst1q_s32 (p, vreinterpretq_s32_u32 (m)); }
    static Float toFloat (Int v) noexcept { return vcvtq_f32_s32 (v); }
    static Int truncate (Float v) noexcept { return vcvtq_s32_f32 (v); }
    static Int roundToInt (Float v) noexcept { return vcvtnq_s32_f32 (v); } // to nearest, ties to even
    static Float abs (Float v) noexcept { return vabsq_f32 (v); }
    static Float mulAdd (Float a, Float b, Float c) noexcept { return vfmaq_f32 (c, a, b); }
    static Mask less (Float a, Float b) noexcept { return vcltq_f32 (a, b); }
    static Mask lessOrEqual (Float a, Float b) noexcept { return vcleq_f32 (a, b); }
    static Mask greaterOrEqual (Float a, Float b) noexcept { return vcgeq_f32 (a, b); }
    static Mask equalInt (Int a, Int b) noexcept { return vceqq_s32 (a, b); }
    static Mask both (Mask a, Mask b) noexcept { return vandq_u32 (a, b); }
    static Mask andNot (Mask a, Mask b) noexcept { return vbicq_u32 (a, b); }
    static bool any (Mask m) noexcept { return vmaxvq_u32 (m) != 0; }
    static bool all (Mask m) noexcept { return vminvq_u32 (m) != 0; }
    static Float select (Mask m, Float a, Float b) noexcept { return vbslq_f32 (m, a, b); }
    static Float ifElseZero (Mask m, Float a) noexcept { return vreinterpretq_f32_u32 (vandq_u32 (m, vreinterpretq_u32_f32 (a))); }
    static Int plusInt (Int a, int b) noexcept { return vaddq_s32 (a, vdupq_n_s32 (b)); }
    static Int decrementWhere (Int i, Mask m) noexcept { return vaddq_s32 (i, vreinterpretq_s32_u32 (m)); } // true lanes are -1
    static Mask lowBitSet (Int v) noexcept { return vtstq_s32 (v, vdupq_n_s32 (1)); }

    static Float negateWhereBit1 (Float v, Int bits) noexcept
    {
        const auto sign = vshlq_n_u32 (vandq_u32 (vreinterpretq_u32_s32 (bits), vdupq_n_u32 (2)), 30);
        return vreinterpretq_f32_u32 (veorq_u32 (vreinterpretq_u32_f32 (v), sign));
    }

    // Each lane's pair is one 64-bit load; two pairs make a register, and the
    // first and second samples are then taken out of two of them. Indices are
    // never negative.
    static void gatherPairs (const float* channel, Int index, Mask, Float& first, Float& second) noexcept
    {
        const Float pairs01 = vcombine_f32 (vld1_f32 (channel + (std::uint32_t) vgetq_lane_s32 (index, 0)),
                                            vld1_f32 (channel + (std::uint32_t) vgetq_lane_s32 (index, 1)));
        const Float pairs23 = vcombine_f32 (vld1_f32 (channel + (std::uint32_t) vgetq_lane_s32 (index, 2)),
                                            vld1_f32 (channel + (std::uint32_t) vgetq_lane_s32 (index, 3)));
        first = vuzp1q_f32 (pairs01, pairs23);
        second = vuzp2q_f32 (pairs01, pairs23);
    }

    static float sum (Float v) noexcept { return vaddvq_f32 (v); }
};
} // namespace

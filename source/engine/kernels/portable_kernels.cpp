// The kernels in plain C++, one voice at a time: the fallback for CPUs (and
// builds) without a vector instruction set the engine knows.

#include "engine/engine_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <cstring>
#include <type_traits>

namespace
{
// One voice per call: each mask is a plain bool, so any and all both ask the same question.
struct Portable
{
    static constexpr int width = 1;
    static constexpr bool fusedMultiplyAdd = false;
    using Narrow = Portable;
    using Float = float;
    using Int = std::int32_t;
    using Mask = bool;

    static Float broadcast (float v) noexcept { return v; }
    static Int broadcastInt (int v) noexcept { return v; }
    static Float zero() noexcept { return 0.0f; }
    static Float load (const float* p) noexcept { return *p; }
    static void store (float* p, Float v) noexcept { *p = v; }
    static Float loadUnaligned (const float* p) noexcept { return *p; }
    static void storeUnaligned (float* p, Float v) noexcept { *p = v; }
    static Int loadInt (const std::int32_t* p) noexcept { return *p; }
    static Mask loadActive (const std::int32_t* p) noexcept { return *p != 0; }
    // True is written as GrainVoicePool::activeLanes rather than 1; loadActive takes any nonzero
    // entry as active.
    static void storeActive (std::int32_t* p, Mask m) noexcept { *p = m ? GrainVoicePool::activeLanes : 0; }
    static Float toFloat (Int v) noexcept { return (float) v; }
    static Int truncate (Float v) noexcept { return (Int) v; }
    static Float abs (Float v) noexcept { return std::abs (v); }
    static Float mulAdd (Float a, Float b, Float c) noexcept { return a * b + c; }
    static Mask less (Float a, Float b) noexcept { return a < b; }
    static Mask lessOrEqual (Float a, Float b) noexcept { return a <= b; }
    static Mask greaterOrEqual (Float a, Float b) noexcept { return a >= b; }
    static Mask equalInt (Int a, Int b) noexcept { return a == b; }
    static Mask both (Mask a, Mask b) noexcept { return a && b; }
    static Mask andNot (Mask a, Mask b) noexcept { return a && ! b; }
    static bool any (Mask m) noexcept { return m; }
    static bool all (Mask m) noexcept { return m; }
    static Float select (Mask m, Float a, Float b) noexcept { return m ? a : b; }
    static Float ifElseZero (Mask m, Float a) noexcept { return m ? a : 0.0f; }
    // Adding as unsigned wraps on overflow, as the vector lanes do, where a signed add would be
    // undefined.
    static Int plusInt (Int a, int b) noexcept { return (Int) ((std::uint32_t) a + (std::uint32_t) b); }
    static Int decrementWhere (Int i, Mask m) noexcept { return m ? i - 1 : i; }
    static Mask lowBitSet (Int v) noexcept { return (v & 1) != 0; }

    // Arguments this far out are redone by the C library, so any integer will do.
    static Int roundToInt (Float v) noexcept { return std::abs (v) < 1.0e9f ? (Int) std::nearbyint (v) : 0; }

    static Float negateWhereBit1 (Float v, Int bits) noexcept
    {
        // Only bit 1 is tested, so bits of 2 or 3 negate v and bits of 1 do not.
        return (bits & 2) != 0 ? -v : v;
    }

    static void gatherPairs (const float* channel, Int index, Mask, Float& first, Float& second) noexcept
    {
        // Both samples are read whatever the mask says; readWrapping lowers the index at the last
        // sample, so index + 1 stays within the buffer.
        first = channel[index];
        second = channel[index + 1];
    }

    // A single lane is its own sum.
    static float sum (Float v) noexcept { return v; }
};
} // namespace

#include "vector_trig.h"
#include "render_kernels.h"

// The same templates the vector kernels use, instantiated for one lane and evaluated at compile
// time.
constexpr EngineKernels portableKernels = kernels::makeKernels<Portable> (InstructionSet::portable);

/*
 * Picks which compiled kernel table the engine runs. isSupported asks the CPU on x86-64 and
 * answers from the architecture elsewhere; widestSupportedInstructionSet tries the sets widest
 * first and keeps the answer; defaultInstructionSet returns it unless a test has stored another;
 * kernelsFor maps a set to its table, falling back to the portable one when the set is unsupported
 * or not built.
 */
#include "engine_kernels.h"

#include <atomic>
#include <initializer_list>

bool isSupported (InstructionSet set) noexcept
{
#if defined(__x86_64__)
    // Fills the data __builtin_cpu_supports reads; done on every call, so the checks also work
    // before static constructors have run.
    __builtin_cpu_init();
    switch (set)
    {
        case InstructionSet::portable:
        case InstructionSet::sse2:
            return true; // part of x86-64
        case InstructionSet::avx2:
            // These kernels use fused multiply-add, so both features are required.
            return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
        case InstructionSet::avx512:
            // The compiler's check counts a set only where the operating
            // system also saves its registers (XCR0).
            return __builtin_cpu_supports ("avx512f") && isSupported (InstructionSet::avx2);
        case InstructionSet::neon:
            return false;
    }
    return false;
#elif defined(__aarch64__)
    return set == InstructionSet::portable || set == InstructionSet::neon; // NEON is part of AArch64
#else
    return set == InstructionSet::portable;
#endif
}

InstructionSet widestSupportedInstructionSet() noexcept
{
#if defined(__aarch64__)
    return InstructionSet::neon;
#else
    // A function-local static, worked out once on first call; on x86-64 SSE2 always passes, so
    // portable is reached only on other architectures.
    static const InstructionSet widest = []
    {
        for (const auto set : { InstructionSet::avx512, InstructionSet::avx2, InstructionSet::sse2 })
            if (isSupported (set))
                return set;
        return InstructionSet::portable;
    }();
    return widest;
#endif
}

namespace
{
// -1 means no set has been chosen for testing.
std::atomic<int> testingDefault { -1 };
}

InstructionSet defaultInstructionSet() noexcept
{
    const int chosen = testingDefault.load (std::memory_order_relaxed);
    // Relaxed ordering: only the stored value matters, not other memory.
    return chosen >= 0 ? (InstructionSet) chosen : widestSupportedInstructionSet();
}

void setDefaultInstructionSetForTesting (InstructionSet set) noexcept
{
    testingDefault.store ((int) set, std::memory_order_relaxed);
}

const EngineKernels& kernelsFor (InstructionSet set) noexcept
{
    // An unsupported request, such as avx512 on a CPU without it, gets the portable kernels.
    if (! isSupported (set))
        return portableKernels;

    switch (set)
    {
#if defined(__x86_64__)
        case InstructionSet::sse2: return sse2Kernels;
        case InstructionSet::avx2: return avx2Kernels;
        case InstructionSet::avx512: return avx512Kernels;
#elif defined(__aarch64__)
        case InstructionSet::neon: return neonKernels;
#endif
        // Covers portable and any set not built for this architecture.
        default: return portableKernels;
    }
}

const char* nameOf (InstructionSet set) noexcept
{
    switch (set)
    {
        case InstructionSet::portable: return "portable";
        case InstructionSet::sse2: return "sse2";
        case InstructionSet::avx2: return "avx2";
        case InstructionSet::avx512: return "avx512";
        case InstructionSet::neon: return "neon";
    }
    // Reached only for a value outside the enum.
    return "unknown";
}

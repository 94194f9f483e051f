#pragma once

#include "engine_constants.h"
#include "grain_voice.h"

// The per-sample work of the granular engine, compiled once for each
// instruction set and chosen at run time from what the CPU offers.

// `portable` is plain C++ and runs anywhere. The x86 sets, widest last,
// exist only in x86-64 builds and are used only on CPUs that report them;
// `neon` exists only in AArch64 builds, where every CPU has it.
enum class InstructionSet
{
    portable,
    sse2,
    avx2, // with FMA
    avx512, // F, with AVX2 and FMA for groups that play only in their lower half
    neon, // AArch64's Advanced SIMD: four lanes
};

struct EngineKernels
{
    static constexpr int maxSamplesPerCall = 64;

    InstructionSet instructionSet;

    // Plays every active voice for each of numSamples consecutive output
    // samples in which no grain starts: reads each capture channel at the
    // voice's position (minus its side offset, folded into the buffer,
    // linearly interpolated), applies the Hann window of the voice's phase and
    // its gains, then advances the phase and ends the voice at 1. Writes each
    // sample's wet sums. The capture buffer must already hold what the
    // reference engine would have captured by each of those samples.
    void (*renderVoices) (GrainVoicePool& voices, const float* captureLeft, const float* captureRight,
                          int bufferLength, float* wetLeft, float* wetRight, int numSamples) noexcept;

    // The orbit panner on a run of wet samples: equal-power gains from the
    // sine of each sample's orbit phase, dipped while its cosine is negative.
    void (*applyOrbit) (const float* orbitPhases, float* wetLeft, float* wetRight, int numSamples) noexcept;

    // The sine and cosine the kernels use, element by element.
    void (*sines) (const float* x, float* result, int count) noexcept;
    void (*cosines) (const float* x, float* result, int count) noexcept;
};

bool isSupported (InstructionSet) noexcept;

// The widest set this CPU runs, worked out on first use and then kept (on
// AArch64 always NEON).
InstructionSet widestSupportedInstructionSet() noexcept;

// The set new engines use: the widest, unless a test has chosen another
// (which it must be able to run) to exercise that set's kernels.
InstructionSet defaultInstructionSet() noexcept;
void setDefaultInstructionSetForTesting (InstructionSet) noexcept;

// The kernels for a supported instruction set (portable ones otherwise).
const EngineKernels& kernelsFor (InstructionSet) noexcept;

const char* nameOf (InstructionSet) noexcept;

extern const EngineKernels portableKernels;
#if defined(__x86_64__)
extern const EngineKernels sse2Kernels;
extern const EngineKernels avx2Kernels;
extern const EngineKernels avx512Kernels;
#elif defined(__aarch64__)
extern const EngineKernels neonKernels;
#endif

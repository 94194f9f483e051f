// The kernels with SSE2, which every x86-64 CPU has: four voices per
// instruction.

#include "engine_kernels.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>

#include "sse2_vectors.h"

namespace
{
using Sse2 = Sse2Vectors<false>;
} // namespace

#include "vector_trig.h"
#include "render_kernels.h"

constexpr EngineKernels sse2Kernels = kernels::makeKernels<Sse2> (InstructionSet::sse2);
#endif

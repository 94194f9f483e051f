// The kernels with SSE2, which every x86-64 CPU has: four voices per
// instruction.

#include "engine/engine_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>

#include "four_lanes.h"

namespace
{
using Sse2 = FourLanes<false>;
} // namespace

#include "vector_trig.h"
#include "render_kernels.h"

constexpr EngineKernels sse2Kernels = kernels::makeKernels<Sse2> (InstructionSet::sse2);
#endif

// The kernels with AVX2 and FMA: eight voices per instruction (the last two
// voices of the pool in a four-lane group). Only this file's functions are
// compiled for AVX2 (by the target pragma, after every header); they are
// reached only through kernelsFor() on CPUs that report AVX2 and FMA.

#include "engine/engine_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

#include "four_lanes.h"
#include "eight_lanes.h"

namespace
{
using Avx2 = EightLanes;
} // namespace

#include "vector_trig.h"
#include "render_kernels.h"


constexpr EngineKernels avx2Kernels = kernels::makeKernels<Avx2> (InstructionSet::avx2);

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

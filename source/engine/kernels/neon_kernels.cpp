// The kernels with NEON, which every AArch64 CPU has: four voices per
// instruction. Compiled only into AArch64 builds, where they are the widest
// set and chosen without asking the CPU.

#include "engine/engine_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#if defined(__aarch64__)
#include <arm_neon.h>

#include "neon_lanes.h"

#include "vector_trig.h"
#include "render_kernels.h"

constexpr EngineKernels neonKernels = kernels::makeKernels<NeonLanes> (InstructionSet::neon);
#endif

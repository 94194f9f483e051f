#pragma once

// Timing single blocks: the calling thread's own CPU time, so that other
// processes on the machine do not count while its page faults and its own
// work do; and percentiles of the times collected.

#include <time.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bench
{
inline double threadCpuMicroseconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1.0e6 + (double) t.tv_nsec * 1.0e-3;
}

inline double percentile (std::vector<double> values, double fraction)
{
    std::sort (values.begin(), values.end());
    return values[(size_t) std::min ((double) values.size() - 1.0, std::floor (fraction * (double) values.size()))];
}
} // namespace bench

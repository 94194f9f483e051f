#pragma once

#include <atomic>

// Counts heap allocations and mutex locks made by the current thread while a
// Watch is alive. The counting versions of malloc, free, operator new and
// delete, and pthread_mutex_lock are defined in audio_thread_watch.cpp and
// replace the C library's for the whole test process (loaded plug-ins too).
namespace audio_thread_watch
{
struct Counts
{
    long allocations = 0;
    long frees = 0;
    long locks = 0;
};

class Watch
{
public:
    Watch();
    ~Watch();
    Counts counts() const;
};
} // namespace audio_thread_watch

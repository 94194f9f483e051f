/*
 * Replaces malloc, calloc, realloc, the aligned allocators, free, pthread_mutex_lock and
 * pthread_mutex_trylock with versions that count calls on the current thread, then forward them to
 * glibc's own routines. Two thread-local values switch the counting: a Watch's constructor zeroes
 * the counts and turns watching on, counts() reads them, and its destructor turns watching off.
 * Calls made by other threads while a Watch lives are not counted. The global operator new and
 * delete go through these malloc and free, so C++ allocations land in the same totals.
 */
#include "audio_thread_watch.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <cstdlib>
#include <new>

extern "C"
{
// Calling glibc's internal entry points directly keeps the replacements from calling themselves.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);
}

namespace
{
// Being per-thread, these values need no lock, and one thread's calls never reach another thread's
// counts.
thread_local bool watching = false;
thread_local audio_thread_watch::Counts watchedCounts;

using LockFunction = int (*) (pthread_mutex_t*);
// Each is looked up on its first use with dlsym (RTLD_NEXT), the next definition of that name
// after this one.
LockFunction realLock = nullptr;
LockFunction realTryLock = nullptr;

void noteAllocation()
{
    if (watching)
        ++watchedCounts.allocations;
}
} // namespace

namespace audio_thread_watch
{
Watch::Watch()
{
    // The counts are zeroed before watching starts, so they cover only this Watch's lifetime.
    watchedCounts = {};
    watching = true;
}

Watch::~Watch() { watching = false; }

Counts Watch::counts() const { return watchedCounts; }
} // namespace audio_thread_watch

extern "C"
{
void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    noteAllocation();
    return __libc_realloc (pointer, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* memalign (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    noteAllocation();
    *result = __libc_memalign (alignment, size);
    // posix_memalign reports through its return value: 0 on success, ENOMEM when glibc gave back
    // null.
    return *result != nullptr ? 0 : ENOMEM;
}

void free (void* pointer)
{
    // Freeing null is not counted, but it is still passed on to glibc.
    if (watching && pointer != nullptr)
        ++watchedCounts.frees;
    __libc_free (pointer);
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (realLock == nullptr)
        realLock = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (watching)
        ++watchedCounts.locks;
    return realLock (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    if (realTryLock == nullptr)
        realTryLock = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_trylock"));
    // A trylock adds to the same locks total as a blocking lock.
    if (watching)
        ++watchedCounts.locks;
    return realTryLock (mutex);
}
}

// operator new and delete go through the counting malloc and free.
void* operator new (size_t size)
{
    // A size of 0 asks for 1 byte, so new never hands malloc a zero size, and a null result
    // becomes std::bad_alloc.
    if (void* p = malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (size_t size) { return operator new (size); }
void* operator new (size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept { return malloc (size == 0 ? 1 : size); }
void* operator new (size_t size, std::align_val_t alignment)
{
    if (void* p = aligned_alloc ((size_t) alignment, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (size_t size, std::align_val_t alignment) { return operator new (size, alignment); }
// Every delete form ignores size and alignment and calls the counting free, which pairs it with
// the counting malloc or aligned_alloc behind new.
void operator delete (void* p) noexcept { free (p); }
void operator delete[] (void* p) noexcept { free (p); }
void operator delete (void* p, size_t) noexcept { free (p); }
void operator delete[] (void* p, size_t) noexcept { free (p); }
void operator delete (void* p, std::align_val_t) noexcept { free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { free (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { free (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { free (p); }

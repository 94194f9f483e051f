#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// Ends the test program when the work it guards has not finished in time, so
// that a hang fails the run within seconds instead of stalling it.
class Watchdog
{
public:
    Watchdog (std::chrono::milliseconds limit, std::string work)
        : what (std::move (work)),
          thread ([this, limit] {
              std::unique_lock<std::mutex> lock (mutex);
              if (! finished.wait_for (lock, limit, [this] { return done; }))
              {
                  std::fprintf (stderr, "watchdog: %s did not finish within %lld ms\n", what.c_str(), (long long) limit.count());
                  std::fflush (stderr);
                  std::abort();
              }
          })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        finished.notify_one();
        thread.join();
    }

private:
    std::string what;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread thread; // last: it starts once everything it uses exists
};

#pragma once

// JUCE's message loop run for a while by a test or a benchmark. Our hosts are
// built, like the plug-in, without JUCE's modal loops (and so without
// MessageManager::runDispatchLoopUntil), so they step the loop themselves.

#include "ui/juce_compat.h"

#include <chrono>

// Dispatches every message for the given time, looking for new ones every
// millisecond, so that it ends on time whatever is open.
inline void pumpMessagesFor (std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// As a host's message thread (and MessageManager::runDispatchLoop) runs it:
// asleep in poll() until the next event, with none of the thousand wake-ups a
// second of the loop above, which a benchmark would charge to the window.
// Something must wake it (an open editor's timer does) for it to end on time.
inline void runMessageLoopFor (std::chrono::duration<double> duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
        juce::detail::dispatchNextMessageOnSystemQueue (false);
}

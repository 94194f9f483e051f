// main() of the test programs that use JUCE: the test thread is JUCE's
// message thread, as in a plug-in host.

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h> // after gtest: Xlib's macros clash with its names

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // Windows put on an Xvfb screen with no window manager raise harmless X
    // errors that would otherwise end the process; JUCE installs a handler
    // only in standalone applications.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    return RUN_ALL_TESTS();
}

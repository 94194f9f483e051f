// main() of the test programs that use JUCE: the test thread is JUCE's
// message thread, as in a plug-in host.

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include "x_errors.h" // after gtest: Xlib's macros clash with its names

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ignoreHarmlessXErrors();
    return RUN_ALL_TESTS();
}

#include "plugin_host.h"

#include <gtest/gtest.h>

// The test process is a console host: JUCE's message thread is this main thread.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    quillmere::host::ignoreXErrors();
    return RUN_ALL_TESTS();
}

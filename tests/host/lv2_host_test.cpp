/*
 * Loads the LV2 bundle through HostedPlugin and checks the URI in its manifest, its name, stereo
 * buses, four named parameters and the Density default. It then checks that Entropy 0 leaves a
 * noise block unchanged and that Entropy 1 changes every one of 200 blocks.
 */
#include "hosted_plugin.h"

TEST (HostedLv2, DeclaresItsUriInTheManifest)
{
    EXPECT_EQ (quillmere::host::lv2PluginUri (juce::File (QUILLMERE_LV2_BUNDLE)), "urn:tarnwick:quillmere") << "hosts store this URI in their sessions";
}

TEST (HostedLv2, LoadsWithItsParametersAndProcesses)
{
    HostedPlugin hosted (QUILLMERE_LV2_BUNDLE, 48000.0, 512);
    ASSERT_NE (hosted.plugin, nullptr) << hosted.error;
    auto& plugin = *hosted.plugin;

    EXPECT_EQ (plugin.getName(), "QuillMere");
    EXPECT_EQ (plugin.getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin.getTotalNumOutputChannels(), 2);
    for (const auto* name : { "Entropy", "Density", "Freeze", "Orbit" })
        EXPECT_NE (quillmere::host::findParameter (plugin, name), nullptr) << name;
    EXPECT_FLOAT_EQ (hosted.parameter ("Density").getValue(), 0.5f);

    plugin.prepareToPlay (48000.0, 512);

    // Entropy 0 passes the audio through unchanged...
    EXPECT_EQ (hosted.firstChangedBlock (1), -1);

    // ...and Entropy 1 replaces it with grains of what was captured.
    hosted.set ("Entropy", 1.0f);
    float loudest = 0.0f;
    for (int block = 0; block < 200; ++block)
    {
        const auto blockInput = noise (2, 512, 10 + block);
        auto buffer = blockInput;
        hosted.process (buffer);
        ASSERT_FALSE (sameSamples (buffer, 0, blockInput, 0)) << "block " << block;
        // Peak output is tracked so the final check can tell grains from silence, since a changed
        // block could still be all zeros.
        loudest = juce::jmax (loudest, buffer.getMagnitude (0, 512));
    }
    EXPECT_GT (loudest, 0.0f);
}

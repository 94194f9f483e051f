// Instances, activations and windows come and go as a session is edited. Run
// under AddressSanitizer (leak detection) and JUCE's leak detector, whose
// complaints fail the test.

#include "editor_probe.h"
#include "expect_controls.h"

#include <gtest/gtest.h>

TEST (Lifecycle, ManyInstancesPreparedReleasedAndDestroyed)
{
    const double rates[] = { 44100.0, 8000.0, 192000.0, 48000.0, 384000.0, 22050.0 };
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    const Controls controls { 0.7f, 1.0f, false, 2.0f };

    for (int instance = 0; instance < 40; ++instance)
    {
        auto processor = std::make_unique<QuillMereAudioProcessor>();
        setControls (*processor, controls);
        for (int cycle = 0; cycle < 6; ++cycle)
        {
            // Each prepare empties the capture buffer, so silence in is silence out.
            processor->prepareToPlay (rates[(instance + cycle) % 6], 64 << (cycle % 4));
            buffer.clear();
            processor->processBlock (buffer, midi);
            ASSERT_EQ (buffer.getMagnitude (0, buffer.getNumSamples()), 0.0f) << "instance " << instance << ", cycle " << cycle;
            processor->releaseResources();
        }

        juce::MemoryBlock state;
        processor->getStateInformation (state);
        auto reloaded = std::make_unique<QuillMereAudioProcessor>();
        reloaded->setStateInformation (state.getData(), (int) state.getSize());
        expectControls (*reloaded, controls, "instance " + std::to_string (instance));
    }
}

// Each window opens showing the current values, paints, and closes without
// leaving anything behind or changing a parameter.
TEST (Lifecycle, WindowOpenedAndClosedManyTimes)
{
    QuillMereAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    const Controls controls { 0.33f, 0.0f, true, 1.11f }; // Density 0: no particle covers the background
    setControls (processor, controls);

    for (int i = 0; i < 100; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        auto* ours = dynamic_cast<QuillMereAudioProcessorEditor*> (editor.get());
        ASSERT_NE (ours, nullptr);
        editor->setVisible (true);
        ours->timerCallback();
        EXPECT_FLOAT_EQ ((float) QuillMereEditorProbe::entropySlider (*ours).getValue(), controls.entropy) << "window " << i;
        EXPECT_TRUE (QuillMereEditorProbe::freezeButton (*ours).getToggleState()) << "window " << i;
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        EXPECT_EQ (image.getPixelAt (5, image.getHeight() - 5), juce::Colour (0xff0f0f14)) << "window " << i << " paints the frozen scheme";
        processor.editorBeingDeleted (editor.get()); // as the plug-in wrapper does
    }

    expectControls (processor, controls, "after 100 windows");
}

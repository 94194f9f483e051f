// Instances, activations and windows come and go as a session is edited. Run
// under AddressSanitizer (leak detection) and JUCE's leak detector, whose
// complaints fail the test.

#include "PluginEditor.h"

#include <gtest/gtest.h>

TEST (Lifecycle, ManyInstancesPreparedReleasedAndDestroyed)
{
    const double rates[] = { 44100.0, 8000.0, 192000.0, 48000.0, 384000.0, 22050.0 };
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    for (int instance = 0; instance < 40; ++instance)
    {
        auto processor = std::make_unique<QuillMereAudioProcessor>();
        processor->parameterState.getParameter ("entropy")->setValueNotifyingHost (0.7f);
        for (int cycle = 0; cycle < 6; ++cycle)
        {
            processor->prepareToPlay (rates[(instance + cycle) % 6], 64 << (cycle % 4));
            buffer.clear();
            processor->processBlock (buffer, midi);
            processor->releaseResources();
        }

        juce::MemoryBlock state;
        processor->getStateInformation (state);
        processor->setStateInformation (state.getData(), (int) state.getSize());
    }
    SUCCEED();
}

TEST (Lifecycle, EditorOpenedAndClosedManyTimes)
{
    QuillMereAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    for (int i = 0; i < 100; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        auto* ours = dynamic_cast<QuillMereAudioProcessorEditor*> (editor.get());
        ASSERT_NE (ours, nullptr);
        ours->timerCallback();
        editor->createComponentSnapshot (editor->getLocalBounds());
        processor.editorBeingDeleted (editor.get()); // as the plug-in wrapper does
    }
    SUCCEED();
}

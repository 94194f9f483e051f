/*
 * Declares the editor createEditor returns, holding a reference to the processor whose parameters
 * it shows and draws.
 */
#pragma once

#include "PluginProcessor.h"

class QuillMereAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit QuillMereAudioProcessorEditor (QuillMereAudioProcessor&);

    void paint (juce::Graphics&) override;

private:
    QuillMereAudioProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillMereAudioProcessorEditor)
};

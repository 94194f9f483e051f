#include "PluginEditor.h"

QuillMereAudioProcessorEditor::QuillMereAudioProcessorEditor (QuillMereAudioProcessor& p)
    : AudioProcessorEditor (p), processorRef (p)
{
    setSize (740, 500);
}

void QuillMereAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xfff0f0f5));
}

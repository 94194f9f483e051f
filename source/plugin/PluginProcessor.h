/*
 * Hosts see the four parameters through this processor. The constructor builds parameterState from
 * createParameterLayout, prepareToPlay sizes the engine, and each processBlock reads the raw
 * parameter values and hands them, with views of the host's channels, to the engine. Saved state
 * is the parameter tree written as XML. Restoring it checks the bytes first and keeps current
 * values for parameters that are missing or unreadable.
 */
#pragma once

#include "engine/granular_engine.h"

#include <juce_audio_processors/juce_audio_processors.h>

// What the host drives: the four parameters, their persisted state and the engine.
class QuillMereAudioProcessor : public juce::AudioProcessor
{
public:
    QuillMereAudioProcessor();
    ~QuillMereAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    // There is a single fixed program, so the program calls change nothing.
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // This runs in the constructor's initialiser list and makes one bool for the switch and one
    // float for each other table entry.
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    juce::AudioProcessorValueTreeState parameterState;

private:
    friend struct QuillMereProcessorProbe;

    GranularEngine engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillMereAudioProcessor)
};

/*
 * A stereo effect with four parameters (entropy, density, freeze, orbit) kept in an
 * AudioProcessorValueTreeState. prepareToPlay sizes the engine; processBlock reads the parameters
 * once per block and lets the engine read and write the host's buffer in place. The parameter tree
 * is saved as XML and, on restore, checked and patched before it replaces the current state. The
 * editor shares the same tree through processorRef.
 */
#include "PluginProcessor.h"

#include "PluginEditor.h"
#include "saved_state_check.h"

#include <cmath>

namespace
{
// Tag of the saved tree; setStateInformation refuses XML whose top element has another name.
const juce::Identifier stateType { "Parameters" };

juce::String percentText (float value, int /*maximumLength*/)
{
    // No decimals: 0.255 shows as "26 %".
    return juce::String (value * 100.0f, 0) + " %";
}

// Reads back what percentText shows: "25 %" is 0.25. A bare number keeps its
// plain reading, so "0.25" is also 0.25 while "25" lands at the top of the range.
float percentValue (const juce::String& text)
{
    // Text with no number in it reads as 0.
    const float number = text.getFloatValue();
    return text.containsChar ('%') ? number / 100.0f : number;
}

juce::String hertzText (float value, int /*maximumLength*/)
{
    // Two decimals, e.g. 1.5 shows as "1.50 Hz"; no parsing function is given for this parameter.
    return juce::String (value, 2) + " Hz";
}

std::unique_ptr<juce::AudioParameterFloat> percentParameter (const char* id, const char* name, float defaultValue)
{
    // Range 0 to 1 in steps of 0.01; every parameter ID carries version 1.
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (0.0f, 1.0f, 0.01f), defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (percentText)
                                             .withValueFromStringFunction (percentValue));
}
} // namespace

// Stereo input and output, both enabled by default; the tree has no undo manager.
QuillMereAudioProcessor::QuillMereAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterState (*this, nullptr, stateType, createParameterLayout())
{
}

QuillMereAudioProcessor::~QuillMereAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout QuillMereAudioProcessor::createParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
    // Defaults: Entropy 0, Density 0.5, Freeze off, Orbit 0.
    parameters.push_back (percentParameter ("entropy", "Entropy", 0.0f));
    parameters.push_back (percentParameter ("density", "Density", 0.5f));
    parameters.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "freeze", 1 }, "Freeze", false));
    parameters.push_back (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "orbit", 1 }, "Orbit", juce::NormalisableRange<float> (0.0f, 5.0f, 0.01f), 0.0f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (hertzText)));
    return { parameters.begin(), parameters.end() };
}

const juce::String QuillMereAudioProcessor::getName() const { return "QuillMere"; }

void QuillMereAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // releaseResources does nothing, so a second prepare only calls prepare again with the new
    // rate and block size.
    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock);
}

void QuillMereAudioProcessor::releaseResources() {}

void QuillMereAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numInputs = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    const int numOutputs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    // Output channels with no matching input may hold leftover data; zeroing them keeps it out of
    // the result.
    for (int channel = numInputs; channel < numOutputs; ++channel)
        buffer.clear (channel, 0, numSamples);

    // Read once per block: a change during a block takes effect at the next one.
    const float entropy = parameterState.getRawParameterValue ("entropy")->load();
    const float density = parameterState.getRawParameterValue ("density")->load();
    const bool freeze = parameterState.getRawParameterValue ("freeze")->load() > 0.5f;
    const float orbit = parameterState.getRawParameterValue ("orbit")->load();

    // Views over the host's channels (no allocation): the engine must see only
    // real inputs, so a mono input feeds both sides of a stereo output.
    float* const* channels = buffer.getArrayOfWritePointers();
    // Both views share the same channel pointers, so the engine writes its output over its input.
    const juce::AudioBuffer<float> input (channels, numInputs, numSamples);
    juce::AudioBuffer<float> output (channels, numOutputs, numSamples);

    engine.process (input, output, entropy, density, freeze, orbit);
}

double QuillMereAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool QuillMereAudioProcessor::acceptsMidi() const { return false; }
bool QuillMereAudioProcessor::producesMidi() const { return false; }
bool QuillMereAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* QuillMereAudioProcessor::createEditor() { return new QuillMereAudioProcessorEditor (*this); }
bool QuillMereAudioProcessor::hasEditor() const { return true; }

int QuillMereAudioProcessor::getNumPrograms() { return 1; }
int QuillMereAudioProcessor::getCurrentProgram() { return 0; }
void QuillMereAudioProcessor::setCurrentProgram (int) {}
const juce::String QuillMereAudioProcessor::getProgramName (int) { return {}; }
void QuillMereAudioProcessor::changeProgramName (int, const juce::String&) {}

void QuillMereAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Nothing is written if the tree cannot be turned into XML.
    if (const auto xml = parameterState.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void QuillMereAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Rejects the data before any XML parsing if the check fails.
    if (! SavedStateCheck::holdsWellFormedText (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameterState.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    for (auto* parameter : getParameters())
    {
        // Each parameter in the layout is a RangedAudioParameter; current is its plain value, e.g.
        // Orbit at normalised 0.3 is 1.5.
        const auto& ranged = dynamic_cast<const juce::RangedAudioParameter&> (*parameter);
        const float current = ranged.convertFrom0to1 (ranged.getValue());

        // A value that is not a number ("nan") would reach the engine as NaN:
        // like a parameter the state does not mention, it keeps its value.
        for (auto child : tree)
            if (child["id"].toString() == ranged.paramID && child.hasProperty ("value") && std::isnan ((float) child["value"]))
                child.setProperty ("value", current, nullptr);

        // Replacing the tree would reset a parameter without a child to its default.
        if (! tree.getChildWithProperty ("id", ranged.paramID).isValid())
            tree.appendChild (juce::ValueTree ("PARAM", { { "id", ranged.paramID }, { "value", current } }), nullptr);
    }

    // The patched tree holds a usable value for every parameter, so none falls back to its
    // default.
    parameterState.replaceState (tree);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The factory the plug-in wrapper calls to create each instance.
    return new QuillMereAudioProcessor();
}

#include "PluginProcessor.h"

#include "parameter_table.h"
#include "saved_state_check.h"
#include "ui/PluginEditor.h"

#include <cmath>
#include <limits>

namespace
{
const juce::Identifier stateType { "Parameters" };
} // namespace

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
    for (const auto* p : quillmere::parameters::all)
    {
        const juce::ParameterID id { p->id, 1 };
        if (p->isSwitch)
        {
            parameters.push_back (std::make_unique<juce::AudioParameterBool> (id, p->name, p->defaultValue > 0.5f));
            continue;
        }

        auto attributes = juce::AudioParameterFloatAttributes();
        if (p->valueToText != nullptr)
            attributes = attributes.withStringFromValueFunction (p->valueToText);
        if (p->textToValue != nullptr)
            attributes = attributes.withValueFromStringFunction (p->textToValue);
        parameters.push_back (std::make_unique<juce::AudioParameterFloat> (
            id, p->name, juce::NormalisableRange<float> (p->minimum, p->maximum, p->step), p->defaultValue, attributes));
    }
    return { parameters.begin(), parameters.end() };
}

const juce::String QuillMereAudioProcessor::getName() const { return "QuillMere"; }

void QuillMereAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock);
}

void QuillMereAudioProcessor::releaseResources() {}

void QuillMereAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numInputs = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    const int numOutputs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    for (int channel = numInputs; channel < numOutputs; ++channel)
        buffer.clear (channel, 0, numSamples);

    namespace parameters = quillmere::parameters;
    const float entropy = parameterState.getRawParameterValue (parameters::entropy.id)->load();
    const float density = parameterState.getRawParameterValue (parameters::density.id)->load();
    const bool freeze = parameterState.getRawParameterValue (parameters::freeze.id)->load() > 0.5f;
    const float orbit = parameterState.getRawParameterValue (parameters::orbit.id)->load();

    // Views over the host's channels (no allocation): the engine must see only
    // real inputs, so a mono input feeds both sides of a stereo output.
    float* const* channels = buffer.getArrayOfWritePointers();
    const juce::AudioBuffer<float> input (channels, numInputs, numSamples);
    juce::AudioBuffer<float> output (channels, numOutputs, numSamples);

    engine.process (input, output, entropy, density, freeze, orbit);
}

// Grains go on reading the buffer after the input stops, and Freeze holds its
// texture for as long as it stays on, so no finite tail is true: a host that
// trusted one would cut the frozen sound when the input falls silent.
double QuillMereAudioProcessor::getTailLengthSeconds() const { return std::numeric_limits<double>::infinity(); }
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
    if (const auto xml = parameterState.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

namespace
{
// A value tree has no text; JUCE drops text between elements with an
// assertion, so drop it first (nesting is bounded by the state check).
void dropText (juce::XmlElement& element)
{
    element.deleteAllTextElements();
    for (auto* child : element.getChildIterator())
        dropText (*child);
}
} // namespace

void QuillMereAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! SavedStateCheck::holdsWellFormedText (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameterState.state.getType().toString()))
        return;

    dropText (*xml);
    auto tree = juce::ValueTree::fromXml (*xml);

    for (auto* parameter : getParameters())
    {
        const auto& ranged = dynamic_cast<const juce::RangedAudioParameter&> (*parameter);
        const float current = ranged.convertFrom0to1 (ranged.getValue());

        // A value that is not a number ("nan") would reach the engine as NaN,
        // and one whose exponent JUCE cannot read would overflow its reader:
        // like a parameter the state does not mention, it keeps its value.
        for (auto child : tree)
            if (child["id"].toString() == ranged.paramID && child.hasProperty ("value")
                && (! SavedStateCheck::hasReadableExponent (child["value"].toString().toStdString())
                    || std::isnan ((float) child["value"])))
                child.setProperty ("value", current, nullptr);

        // Replacing the tree would reset a parameter without a child to its default.
        if (! tree.getChildWithProperty ("id", ranged.paramID).isValid())
            tree.appendChild (juce::ValueTree ("PARAM", { { "id", ranged.paramID }, { "value", current } }), nullptr);
    }

    parameterState.replaceState (tree);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuillMereAudioProcessor();
}

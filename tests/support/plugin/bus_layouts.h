#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The main-bus layouts the tests run the processor on, with names for failure messages.
struct NamedLayout
{
    const char* name;
    juce::AudioChannelSet in, out;
};

namespace layouts
{
inline const NamedLayout stereo { "stereo", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo() };
inline const NamedLayout mono { "mono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono() };
inline const NamedLayout monoToStereo { "mono to stereo", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() };
inline const NamedLayout stereoToMono { "stereo to mono", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() };
inline const NamedLayout inputDisabled { "input disabled", juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo() };
inline const NamedLayout bothDisabled { "both disabled", juce::AudioChannelSet::disabled(), juce::AudioChannelSet::disabled() };
} // namespace layouts

// Asks the processor for the layout, as a host does; true when it is taken.
inline bool applyLayout (juce::AudioProcessor& processor, const NamedLayout& layout)
{
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (layout.in);
    buses.outputBuses.add (layout.out);
    return processor.setBusesLayout (buses);
}

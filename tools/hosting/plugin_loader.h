#pragma once

#include "parameter_table.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace quillmere::host
{
// Loads plug-ins from .vst3 and .lv2 bundles with JUCE's own hosting, as a DAW
// would. Create and use it on the message thread, inside a JUCE initialiser.
class PluginLoader
{
public:
    PluginLoader();
    ~PluginLoader();

    // Returns null and sets `error` when the bundle cannot be loaded.
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate, int blockSize,
                                                     juce::String& error);

private:
    std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::AudioPluginFormat& format, const juce::PluginDescription& description,
                                                            double sampleRate, int blockSize, juce::String& error);

    juce::VST3PluginFormat vst3;
    std::unique_ptr<juce::LV2PluginFormat> lv2;
};

// The URI of the plug-in a JUCE-made LV2 bundle declares in its manifest, or "".
juce::String lv2PluginUri (const juce::File& bundle);

// The hosted parameter with this name, or null.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name);

// Sets one of QuillMere's parameters from its plain value as host automation
// does, in one gesture; it reaches the plug-in with the next block. False when
// the hosted plug-in has no such parameter.
bool setPlainValue (juce::AudioPluginInstance& instance, const quillmere::ParameterDescription& parameter, float plain);
} // namespace quillmere::host

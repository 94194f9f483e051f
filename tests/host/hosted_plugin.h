#pragma once

#include "plugin_loader.h"
#include "test_audio.h"

#include <gtest/gtest.h>

// A plug-in bundle from the build tree, loaded by JUCE's hosting.
class HostedPlugin
{
public:
    HostedPlugin (const char* bundlePath, double sampleRate = 44100.0, int blockSize = 512)
    {
        plugin = loader.load (juce::File (bundlePath), sampleRate, blockSize, error);
    }

    juce::AudioProcessorParameter& parameter (const juce::String& name)
    {
        auto* p = quillmere::host::findParameter (*plugin, name);
        if (p == nullptr)
            throw std::runtime_error ("no parameter " + name.toStdString());
        return *p;
    }

    // Sets a parameter as host automation does, to reach the plug-in with the next block.
    void set (const juce::String& name, float normalisedValue)
    {
        auto& p = parameter (name);
        p.beginChangeGesture();
        p.setValueNotifyingHost (normalisedValue);
        p.endChangeGesture();
    }

    // The bytes the plug-in itself stored: JUCE's VST3 host wraps them, base64
    // encoded, in its own XML next to the controller's state.
    juce::MemoryBlock componentState()
    {
        juce::MemoryBlock hostState, component;
        plugin->getStateInformation (hostState);
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (const auto* child = xml->getChildByName ("IComponent"))
                component.fromBase64Encoding (child->getAllSubText());
        return component;
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
    }

    // Processes blocks of stereo noise: the first whose output differs from
    // its input, or -1 when every one came through bit for bit.
    int firstChangedBlock (int numBlocks);

    quillmere::host::PluginLoader loader;
    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

inline int HostedPlugin::firstChangedBlock (int numBlocks)
{
    for (int block = 0; block < numBlocks; ++block)
    {
        const auto input = noise (2, 512, block);
        auto buffer = input;
        process (buffer);
        if (! (sameSamples (buffer, 0, input, 0) && sameSamples (buffer, 1, input, 1)))
            return block;
    }
    return -1;
}

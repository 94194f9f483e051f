#pragma once

// The VST3 bundle's own IAudioProcessor behind a plug-in that JUCE hosts: what
// a DAW calls directly. Needs the VST3 SDK's headers on the include path.

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

namespace quillmere::host
{
// Null when the plug-in is not a VST3 or offers no IAudioProcessor; otherwise
// a reference the caller releases.
inline Steinberg::Vst::IAudioProcessor* vst3AudioProcessor (juce::AudioPluginInstance& plugin)
{
    struct : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    plugin.getExtensions (visitor);

    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    if (visitor.component == nullptr
        || visitor.component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, (void**) &processor) != Steinberg::kResultOk)
        return nullptr;
    return processor;
}
} // namespace quillmere::host

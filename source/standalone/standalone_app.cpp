// The Standalone program: JUCE's Standalone window and plug-in holder, run
// by an application of our own (JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP) so that
// two things happen before JUCE opens libjack and restores the saved audio
// setup: PipeWire's JACK is preferred where PipeWire, not jackd, runs, and a
// saved JACK device that is missing is replaced by the default capture and
// playback ports rather than JUCE's first client (see jack_devices.h).

#include "jack_devices.h"
#include "jack_library.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <iostream>

namespace
{
// The plug-in's main buses: stereo in and out.
constexpr int numChannels = 2;

class StandaloneApp final : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        // The file JUCE's own Standalone keeps its settings in, ~/.config/QuillMere.settings.
        juce::PropertiesFile::Options options;
        options.applicationName = JucePlugin_Name;
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        quillmere::standalone::preferPipeWireJack();
        auto* settings = properties.getUserSettings();
        const auto notice = quillmere::standalone::replaceMissingJackDevices (*settings, numChannels, numChannels);

        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            // No screen: the plug-in plays all the same.
            holder = std::make_unique<juce::StandalonePluginHolder> (settings, false);
        }
        else
        {
            window = std::make_unique<juce::StandaloneFilterWindow> (
                getApplicationName(),
                juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                settings, false);
            window->setVisible (true);
        }

        if (notice.isNotEmpty())
        {
            std::cerr << JucePlugin_Name << ": " << notice << std::endl;
            if (window != nullptr)
                juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                                  .withIconType (juce::MessageBoxIconType::InfoIcon)
                                                  .withTitle (juce::String (JucePlugin_Name) + ": JACK devices")
                                                  .withMessage (notice)
                                                  .withButton ("OK")
                                                  .withAssociatedComponent (window.get()),
                                              nullptr);
        }
    }

    void shutdown() override
    {
        holder = nullptr;
        window = nullptr;
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (holder != nullptr)
            holder->savePluginState();
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        // An open dialog is closed first, and the request comes round again.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        else
            quit();
    }

private:
    juce::ApplicationProperties properties;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<juce::StandalonePluginHolder> holder;
};
} // namespace

// JUCE's Standalone wrapper starts the application this makes.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new StandaloneApp(); }

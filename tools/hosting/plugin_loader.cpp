/*
 * Loads a plug-in instance from a .vst3 or .lv2 bundle through JUCE's format classes, and sets
 * QuillMere's parameters on it by name. load first requires the bundle to be a directory, then
 * picks the format by its extension. A VST3 bundle is scanned and its first description
 * instantiated; an LV2 bundle is described by the URI that lv2PluginUri reads from its manifest.
 * The LV2 format object is made once per loader, while HOME points at an empty temporary folder,
 * and is reused for later loads. Each failure returns null and leaves a message in the caller's
 * error string.
 */
#include "plugin_loader.h"

#include <cstdlib>

namespace quillmere::host
{
namespace
{
// JUCE's LV2 host always loads ~/.lv2 first, where an installed copy with the
// same URI would shadow the bundle asked for; HOME points elsewhere meanwhile.
class HiddenUserLv2Folder
{
public:
    // Saves HOME, then points it at a fresh folder. The folder is created first so that HOME names
    // a directory that exists.
    HiddenUserLv2Folder()
    {
        if (const char* home = std::getenv ("HOME"))
            previousHome = home;
        emptyHome.getFile().createDirectory();
        setenv ("HOME", emptyHome.getFile().getFullPathName().toRawUTF8(), 1);
    }

    ~HiddenUserLv2Folder()
    {
        // An unset HOME and an empty one both leave previousHome empty, so both are restored as
        // unset.
        if (previousHome.isNotEmpty())
            setenv ("HOME", previousHome.toRawUTF8(), 1);
        else
            unsetenv ("HOME");
    }

private:
    juce::String previousHome;
    juce::TemporaryFile emptyHome { "lv2home" };
};
} // namespace

PluginLoader::PluginLoader() = default;
PluginLoader::~PluginLoader() = default;

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::load (const juce::File& bundle, double sampleRate, int blockSize,
                                                               juce::String& error)
{
    if (! bundle.isDirectory())
    {
        error = "no such plug-in bundle: " + bundle.getFullPathName();
        return nullptr;
    }

    if (bundle.hasFileExtension ("vst3"))
    {
        juce::OwnedArray<juce::PluginDescription> found;
        vst3.findAllTypesForFile (found, bundle.getFullPathName());
        if (found.isEmpty())
        {
            error = "no plug-in found in " + bundle.getFullPathName();
            return nullptr;
        }
        // When a VST3 bundle holds several plug-ins, only the first description found is loaded.
        return instantiate (vst3, *found.getFirst(), sampleRate, blockSize, error);
    }

    if (bundle.hasFileExtension ("lv2"))
    {
        const auto uri = lv2PluginUri (bundle);
        if (uri.isEmpty())
        {
            error = "no LV2 plug-in declared in " + bundle.getChildFile ("manifest.ttl").getFullPathName();
            return nullptr;
        }

        // The format object is built only on the first LV2 load. The hidden HOME lasts just
        // through its construction and is restored when `hidden` goes out of scope.
        if (lv2 == nullptr)
        {
            HiddenUserLv2Folder hidden;
            lv2 = std::make_unique<juce::LV2PluginFormat>();
        }
        // Only the bundle's parent folder is searched, without recursion and without asynchronous
        // scanning.
        lv2->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
        // Described by its URI, which is all JUCE's LV2 host instantiates from
        // (asked to find it, JUCE 8 also takes the URI for a file path).
        juce::PluginDescription description;
        description.pluginFormatName = lv2->getName();
        description.fileOrIdentifier = uri;
        return instantiate (*lv2, description, sampleRate, blockSize, error);
    }

    error = "not a .vst3 or .lv2 bundle: " + bundle.getFullPathName();
    return nullptr;
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::instantiate (juce::AudioPluginFormat& format,
                                                                      const juce::PluginDescription& description,
                                                                      double sampleRate, int blockSize, juce::String& error)
{
    juce::String formatError;
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, formatError);
    if (instance == nullptr)
        error = "could not load " + description.fileOrIdentifier + (formatError.isNotEmpty() ? ": " + formatError : juce::String());
    return instance;
}

// The manifest is read line by line. A trimmed line that is only "<...>" becomes the current
// subject, and the first following line starting "a lv2:Plugin" returns it; "<urn:x>" followed by
// "a lv2:Plugin ;" gives "urn:x". A missing manifest reads no lines and yields "".
juce::String lv2PluginUri (const juce::File& bundle)
{
    juce::StringArray lines;
    bundle.getChildFile ("manifest.ttl").readLines (lines);

    juce::String subject;
    for (const auto& line : lines)
    {
        const auto trimmed = line.trim();
        if (trimmed.startsWithChar ('<') && trimmed.endsWithChar ('>'))
            subject = trimmed.substring (1, trimmed.length() - 1);
        else if (trimmed.startsWith ("a lv2:Plugin") && subject.isNotEmpty())
            return subject;
    }
    return {};
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (256) == name)
            return parameter;
    return nullptr;
}
bool setPlainValue (juce::AudioPluginInstance& instance, const quillmere::ParameterDescription& parameter, float plain)
{
    auto* hosted = findParameter (instance, parameter.name);
    if (hosted == nullptr)
        return false;
    hosted->beginChangeGesture();
    // The description's toNormalised maps the plain value into the 0 to 1 range that hosted
    // parameters take.
    hosted->setValueNotifyingHost (parameter.toNormalised (plain));
    hosted->endChangeGesture();
    return true;
}
} // namespace quillmere::host

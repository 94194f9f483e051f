// What a VST3 host reads from the module before creating anything: the
// factory and its two classes, through the SDK's own interfaces.

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <juce_core/juce_core.h>

#include <dlfcn.h>

#include <cstring>
#include <regex>
#include <string>

namespace
{
// The shared library inside the bundle; the folder comes from a build macro and the file name is
// fixed.
const std::string modulePath = std::string (QUILLMERE_VST3_BUNDLE) + "/Contents/" QUILLMERE_VST3_MODULE_FOLDER "/QuillMere.so";

// Opens the module as a host does, with dlopen, then ModuleEntry, then GetPluginFactory, and
// TearDown undoes those steps in reverse order.
class Vst3Module : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves every symbol at load, so an undefined symbol fails here rather than in
        // a later call; RTLD_LOCAL keeps the module's symbols out of the global namespace.
        handle = dlopen (modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (handle, nullptr) << dlerror();

        using EntryFn = bool (*) (void*);
        using FactoryFn = Steinberg::IPluginFactory* (*)();
        auto entry = reinterpret_cast<EntryFn> (dlsym (handle, "ModuleEntry"));
        auto getFactory = reinterpret_cast<FactoryFn> (dlsym (handle, "GetPluginFactory"));
        ASSERT_NE (entry, nullptr);
        ASSERT_NE (getFactory, nullptr);
        // ModuleEntry receives the module's own handle and must succeed before the factory is
        // requested.
        ASSERT_TRUE (entry (handle));
        // Set only after a successful entry, so TearDown calls ModuleExit only if ModuleEntry
        // returned true.
        entered = true;

        factory = getFactory();
        ASSERT_NE (factory, nullptr);
    }

    // Runs even after a failed ASSERT in SetUp, so each step checks its own field and a partial
    // setup is undone without touching what was never acquired. The factory is released before
    // ModuleExit and dlclose.
    void TearDown() override
    {
        if (factory != nullptr)
            factory->release();
        if (entered)
            reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")) ();
        if (handle != nullptr)
            dlclose (handle);
    }

    void* handle = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* factory = nullptr;
};

// Reads four raw bytes of the 16-byte class ID from offset on, as characters.
std::string fourCharacters (const Steinberg::TUID cid, int offset)
{
    return std::string (reinterpret_cast<const char*> (cid) + offset, 4);
}
} // namespace

TEST_F (Vst3Module, FactoryNamesTheVendor)
{
    Steinberg::PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Tarnwick");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    // Compares the whole flag word, so any extra flag bit fails.
    EXPECT_EQ (info.flags, Steinberg::PFactoryInfo::kUnicode) << "Unicode names, and no other factory flag";
}

TEST_F (Vst3Module, OffersAProcessorAndAControllerClass)
{
    ASSERT_EQ (factory->countClasses(), 2);

    Steinberg::IPluginFactory2* factory2 = nullptr;
    // A successful queryInterface hands back a reference, released after the loop.
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)), Steinberg::kResultOk);

    const char* categories[] = { "Audio Module Class", "Component Controller Class" };
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (categories[i]);
        Steinberg::PClassInfo2 info;
        // Index 0 must be the processor class and index 1 the controller.
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), Steinberg::kResultOk);
        EXPECT_STREQ (info.category, categories[i]);
        EXPECT_STREQ (info.name, "QuillMere");
        EXPECT_STREQ (info.vendor, "Tarnwick");
        EXPECT_STREQ (info.version, "1.0.0");
        EXPECT_STREQ (info.subCategories, "Fx");
        EXPECT_STREQ (info.sdkVersion, kVstVersionString);
        EXPECT_EQ (info.classFlags, 0u);
        EXPECT_EQ (info.cardinality, (Steinberg::int32) Steinberg::PClassInfo::kManyInstances);

        // Identifiers derived from the manufacturer and plug-in codes, not VST2-compatible ones.
        EXPECT_EQ (fourCharacters (info.cid, 8), "Trwk");
        EXPECT_EQ (fourCharacters (info.cid, 12), "QmMr");

        Steinberg::PClassInfo info1;
        // The older PClassInfo call must agree with PClassInfo2 on both category and ID.
        ASSERT_EQ (factory->getClassInfo (i, &info1), Steinberg::kResultOk);
        EXPECT_STREQ (info1.category, categories[i]);
        EXPECT_EQ (std::memcmp (info1.cid, info.cid, sizeof (Steinberg::TUID)), 0);
    }

    // No third class behind the two, whatever JUCE's wrapper carries.
    Steinberg::PClassInfo2 beyond;
    // An index just past the end and a negative index must both be refused.
    EXPECT_NE (factory2->getClassInfo2 (2, &beyond), Steinberg::kResultOk);
    EXPECT_NE (factory2->getClassInfo2 (-1, &beyond), Steinberg::kResultOk);
    factory2->release();

    Steinberg::IPluginFactory3* factory3 = nullptr;
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory3::iid, reinterpret_cast<void**> (&factory3)), Steinberg::kResultOk);
    for (int i = 0; i < 2; ++i)
    {
        Steinberg::PClassInfoW info;
        ASSERT_EQ (factory3->getClassInfoUnicode (i, &info), Steinberg::kResultOk);
        EXPECT_STREQ (info.category, categories[i]);
        // PClassInfoW names are UTF-16, converted through JUCE to compare as a String.
        EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.name))), "QuillMere");
    }
    Steinberg::PClassInfoW beyondW;
    EXPECT_NE (factory3->getClassInfoUnicode (2, &beyondW), Steinberg::kResultOk);
    factory3->release();
}

// A manifest beside the module (JUCE 8 writes one) lists the same two classes.
TEST (Vst3Manifest, ListsOnlyTheTwoClassesWhenPresent)
{
    const juce::File manifest (std::string (QUILLMERE_VST3_BUNDLE) + "/Contents/Resources/moduleinfo.json");
    if (! manifest.existsAsFile())
        GTEST_SKIP() << "this JUCE writes no moduleinfo.json";
    // The SDK writes JSON5: a comma may close a list or an object.
    const auto text = std::regex_replace (manifest.loadFileAsString().toStdString(), std::regex (",(\\s*[}\\]])"), "$1");
    // The regex above drops each comma followed only by whitespace and a closing brace or bracket,
    // e.g. "[a, b,\n]" becomes "[a, b\n]", so juce::JSON::parse gets strict JSON.
    const auto info = juce::JSON::parse (juce::String (text));
    const auto* classes = info["Classes"].getArray();
    // On a parse failure the raw manifest text is printed to show why.
    ASSERT_NE (classes, nullptr) << manifest.loadFileAsString();
    // The manifest order must match the factory's: processor first, controller second.
    ASSERT_EQ (classes->size(), 2);
    EXPECT_EQ ((*classes)[0]["Category"].toString(), "Audio Module Class");
    EXPECT_EQ ((*classes)[1]["Category"].toString(), "Component Controller Class");
    for (const auto& c : *classes)
        EXPECT_EQ (c["Name"].toString(), "QuillMere");
}

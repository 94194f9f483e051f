/*
 * Drives the built VST3 through JUCE's hosting the way a DAW would: its description, infinite
 * tail, refusal of double precision, parameter list, text conversions, snapping of automation to
 * steps, state round trips and stored byte layout, bypass and Entropy-0 pass-through, mono and
 * mixed layouts, and sessions saved by two JUCE releases. HostedVst3 makes each fixture a
 * HostedPlugin on the VST3 bundle and fails in SetUp when loading failed. Values changed with set
 * reach the plug-in with the next block, so tests that read state back process one block first.
 */
#include "hosted_plugin.h"
#include "vst3_audio_processor.h"

#include <limits>

namespace
{
class HostedVst3 : public ::testing::Test, public HostedPlugin
{
protected:
    HostedVst3() : HostedPlugin (QUILLMERE_VST3_BUNDLE) {}

    // An ASSERT in SetUp stops the test before its body, so bodies use plugin without a null
    // check.
    void SetUp() override { ASSERT_NE (plugin, nullptr) << error; }

    // Tests that process audio call this first; the defaults match the bundle's load settings.
    void prepare (double rate = 44100.0, int blockSize = 512)
    {
        plugin->prepareToPlay (rate, blockSize);
    }
};
} // namespace

TEST_F (HostedVst3, DescribesItselfAsOneStereoEffect)
{
    const auto d = plugin->getPluginDescription();
    EXPECT_EQ (d.name, "QuillMere");
    EXPECT_EQ (d.manufacturerName, "Tarnwick");
    EXPECT_EQ (d.version, "1.0.0");
    EXPECT_EQ (d.category, "Fx");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);

    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_TRUE (plugin->hasEditor());
}

// Grains and Freeze outlive the input: a host reads an infinite tail, through
// JUCE's hosting and at the VST3's own IAudioProcessor.
TEST_F (HostedVst3, ReportsAnInfiniteTail)
{
    prepare (48000.0);
    EXPECT_EQ (plugin->getTailLengthSeconds(), std::numeric_limits<double>::infinity());

    auto* processor = quillmere::host::vst3AudioProcessor (*plugin);
    ASSERT_NE (processor, nullptr) << "no IAudioProcessor behind the hosted plug-in";
    // The raw interface must report the SDK's infinite-tail constant, not a large finite count.
    EXPECT_EQ (processor->getTailSamples(), Steinberg::Vst::kInfiniteTail);
    processor->release();
}

TEST_F (HostedVst3, RefusesDoublePrecision)
{
    EXPECT_FALSE (plugin->supportsDoublePrecisionProcessing());
}

TEST_F (HostedVst3, ListsFourParametersThenBypass)
{
    struct Expected
    {
        const char* name;
        const char* defaultText;
    };
    const Expected expected[] = {
        { "Entropy", "0 %" }, { "Density", "50 %" }, { "Freeze", "Off" }, { "Orbit", "0.00 Hz" }, { "Bypass", nullptr },
    };

    const auto& parameters = plugin->getParameters();
    // Exactly five: the four plug-in parameters, then Bypass at index 4, which getBypassParameter
    // must return.
    ASSERT_EQ (parameters.size(), 5);
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_NE (parameters[i], nullptr) << "parameter " << i << ", expected " << expected[i].name;
        EXPECT_EQ (parameters[i]->getName (256), expected[i].name) << "parameter " << i;
        EXPECT_TRUE (parameters[i]->isAutomatable()) << expected[i].name;
        // Bypass has no expected default text, so only its name, automatability and position are
        // checked.
        if (expected[i].defaultText != nullptr)
        {
            EXPECT_EQ (parameters[i]->getCurrentValueAsText(), expected[i].defaultText);
        }
    }
    EXPECT_EQ (plugin->getBypassParameter(), parameters[4]);
}

TEST_F (HostedVst3, ShowsValuesAsText)
{
    struct Case
    {
        const char* parameter;
        float normalised;
        const char* text;
    };
    // Orbit shows 0 to 5 Hz for normalised 0 to 1, so 0.5 reads 2.50 Hz; Entropy and Density show
    // whole percentages.
    const Case cases[] = {
        { "Entropy", 0.07f, "7 %" }, { "Entropy", 1.0f, "100 %" }, { "Density", 0.5f, "50 %" },
        { "Orbit", 0.5f, "2.50 Hz" }, { "Orbit", 1.0f, "5.00 Hz" }, { "Orbit", 0.0f, "0.00 Hz" },
        { "Freeze", 1.0f, "On" }, { "Freeze", 0.0f, "Off" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parameter (c.parameter).getText (c.normalised, 256), c.text) << c.parameter << " at " << c.normalised;
}

TEST_F (HostedVst3, ReadsTypedTextAsValues)
{
    struct Case
    {
        const char* parameter;
        const char* text;
        float normalised;
    };
    // Percent text is divided by 100 and clamped; a bare number is taken as the plain value and
    // clamped into range, e.g. Density "250 %" gives 2.5 then 1, and Orbit "-3" gives 0.
    const Case cases[] = {
        { "Entropy", "0.25", 0.25f },  // a bare number is the plain value
        { "Entropy", "25", 1.0f },     // ... so 25 lands at the top of the range
        { "Entropy", "25 %", 0.25f },  // with a percent sign it is a percentage
        { "Entropy", "25%", 0.25f },
        { "Density", "7 %", 0.07f },
        { "Density", "250 %", 1.0f },
        { "Orbit", "2.5 Hz", 0.5f },
        { "Orbit", "9", 1.0f },
        { "Orbit", "-3", 0.0f },
        { "Freeze", "yes", 1.0f },
        { "Freeze", "TRUE", 1.0f },
        { "Freeze", "0", 0.0f },
        { "Freeze", "off", 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (parameter (c.parameter).getValueForText (c.text), c.normalised, 1e-6f) << c.parameter << " \"" << c.text << "\"";
}

TEST_F (HostedVst3, EveryShownTextReadsBackToItsValue)
{
    for (const auto* name : { "Entropy", "Density", "Orbit" })
    {
        auto& p = parameter (name);
        // Orbit's 500 steps are 0.01 Hz each over 5 Hz and the others' 100 steps are 1 % each,
        // matching the shown precision so each text stands for one value.
        const int steps = juce::String (name) == "Orbit" ? 500 : 100;
        for (int step = 0; step <= steps; ++step)
        {
            const float value = (float) step / (float) steps;
            const auto text = p.getText (value, 256);
            // ASSERT stops at the first mismatch instead of flooding output for the rest of the
            // sweep.
            ASSERT_NEAR (p.getValueForText (text), value, 1e-6f) << name << " \"" << text << "\"";
        }
    }
}

TEST_F (HostedVst3, SnapsAutomationToTheStep)
{
    prepare();
    // Values between steps: Entropy 0.123456 must be stored as 0.12, and Orbit 0.70707 × 5 Hz =
    // 3.535 as 3.54.
    set ("Entropy", 0.123456f);
    set ("Orbit", 0.70707f);
    auto buffer = noise (2, 512, 1);
    // One processed block delivers the automation to the plug-in before its state is read.
    process (buffer);

    const auto state = componentState();
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    const auto* entropy = xml->getChildByAttribute ("id", "entropy");
    const auto* orbit = xml->getChildByAttribute ("id", "orbit");
    ASSERT_NE (entropy, nullptr) << "no entropy PARAM in the saved state";
    ASSERT_NE (orbit, nullptr) << "no orbit PARAM in the saved state";
    // The saved XML holds plain values, not normalised ones, snapped to each parameter's step.
    EXPECT_NEAR (entropy->getDoubleAttribute ("value"), 0.12, 1e-6);
    EXPECT_NEAR (orbit->getDoubleAttribute ("value"), 3.54, 1e-6);
    EXPECT_EQ (parameter ("Entropy").getCurrentValueAsText(), "12 %");
}

TEST_F (HostedVst3, StateRoundTripsThroughTheHost)
{
    prepare();
    set ("Entropy", 0.42f);
    set ("Density", 0.9f);
    set ("Freeze", 1.0f);
    set ("Orbit", 0.642f);
    auto buffer = noise (2, 512, 2);
    process (buffer);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);

    // A fresh instance loaded only from these bytes must show the same text for every parameter.
    HostedPlugin other (QUILLMERE_VST3_BUNDLE);
    ASSERT_NE (other.plugin, nullptr) << other.error;
    other.plugin->setStateInformation (state.getData(), (int) state.getSize());

    for (const auto* name : { "Entropy", "Density", "Freeze", "Orbit" })
        EXPECT_EQ (other.parameter (name).getCurrentValueAsText(), parameter (name).getCurrentValueAsText()) << name;
    // 0.642 × 5 Hz = 3.21 Hz, so the snapped Orbit value survives the save.
    EXPECT_EQ (other.parameter ("Orbit").getCurrentValueAsText(), "3.21 Hz");
    EXPECT_EQ (other.parameter ("Freeze").getCurrentValueAsText(), "On");
}

// What the host stores: the plug-in's state ("VC2!", length, XML, zero byte)
// followed by JUCE's trailer with the bypass state.
TEST_F (HostedVst3, StoredStateIsTheParameterXmlWithJucesTrailer)
{
    const auto state = componentState();
    // More than the 8-byte header plus one byte, so the reads below stay inside the block.
    ASSERT_GT (state.getSize(), 9u);
    const auto* bytes = static_cast<const char*> (state.getData());
    EXPECT_EQ (std::string (bytes, 4), "VC2!");

    // Bytes 4 to 7 hold the XML length, little-endian; the XML runs from byte 8 and the zero byte
    // follows at 8 + length.
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    // Strictly less, so bytes[8 + length] read below is still inside the state.
    ASSERT_LT (8 + length, state.getSize());
    const std::string xml (bytes + 8, length);
    // rfind from position 0 tests that the XML starts with this prefix.
    EXPECT_EQ (xml.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters>", 0), 0u) << xml;
    EXPECT_EQ (bytes[8 + length], 0);

    const std::string trailer = "JUCEPrivateData";
    // The trailer's marker string must end the state exactly.
    EXPECT_EQ (std::string (bytes + state.getSize() - trailer.size(), trailer.size()), trailer);
}

TEST_F (HostedVst3, EntropyZeroPassesAudioBitForBit)
{
    prepare();
    // Orbit at its maximum still must not change anything while Entropy is 0.
    set ("Orbit", 1.0f);
    EXPECT_EQ (firstChangedBlock (20), -1);
}

TEST_F (HostedVst3, BypassPassesTheInputThrough)
{
    prepare();
    set ("Entropy", 1.0f);

    // With bypass on, even Entropy 1 must leave all ten blocks unchanged.
    set ("Bypass", 1.0f);
    EXPECT_EQ (firstChangedBlock (10), -1);

    set ("Bypass", 0.0f);
    const auto input = noise (2, 512, 99);
    auto buffer = input;
    process (buffer);
    EXPECT_FALSE (sameSamples (buffer, 0, input, 0)) << "Entropy 1 is all wet once bypass is off";
}

TEST_F (HostedVst3, AcceptsMonoAndMixedLayouts)
{
    struct Case
    {
        const char* name;
        juce::AudioChannelSet in;
        juce::AudioChannelSet out;
    };
    const Case cases[] = {
        { "mono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono() },
        { "mono to stereo", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() },
        { "stereo to mono", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() },
    };

    for (const auto& c : cases)
    {
        HostedPlugin hosted (QUILLMERE_VST3_BUNDLE);
        auto& p = *hosted.plugin;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        // The layout is set before prepareToPlay, and a refused layout fails that case.
        ASSERT_TRUE (p.setBusesLayout (layout)) << c.name;
        p.prepareToPlay (48000.0, 256);
        EXPECT_EQ (p.getTotalNumInputChannels(), c.in.size()) << c.name;
        EXPECT_EQ (p.getTotalNumOutputChannels(), c.out.size()) << c.name;

        // At Entropy 0 every output channel carries the first input channel's audio
        // (a mono input feeds both sides of a stereo output).
        const int channels = juce::jmax (c.in.size(), c.out.size());
        const auto input = noise (channels, 256, 5);
        auto buffer = input;
        hosted.process (buffer);
        for (int ch = 0; ch < c.out.size(); ++ch)
            EXPECT_TRUE (sameSamples (buffer, ch, input, c.in.size() == 1 ? 0 : ch)) << c.name << " output " << ch;
    }
}

// Sessions saved by the build on JUCE 7 (Debian 12) and by the build on JUCE 8
// (Debian 13) load in this build, whichever it is, and this build saves the
// same bytes: a project moves between the two releases both ways. Each saved
// state is what a host stores for the component (the plug-in's XML and JUCE's
// trailer with the bypass), with every parameter away from its default and
// the bypass on. QUILLMERE_RECORD_STATES=1 records this build's state again.
namespace
{
// Directory of the recorded .vststate files, set by the build.
const juce::File savedSessions { QUILLMERE_SAVED_SESSIONS };

// Every parameter away from its default and bypass on, so a state that drops any value fails the
// byte comparison.
void setSessionValues (HostedPlugin& hosted)
{
    hosted.set ("Entropy", 0.37f);
    hosted.set ("Density", 0.81f);
    hosted.set ("Freeze", 1.0f);
    hosted.set ("Orbit", 0.5f);
    hosted.set ("Bypass", 1.0f);
}

// JUCE's VST3 host takes the component's state inside its own XML.
void loadComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& component)
{
    // Rebuilds the host-side XML that componentState unwraps: the component bytes, base64 encoded,
    // in an IComponent child.
    juce::XmlElement hostState ("VST3PluginState");
    hostState.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary (hostState, bytes);
    plugin.setStateInformation (bytes.getData(), (int) bytes.getSize());
}
} // namespace

TEST (Vst3Sessions, SavedByEitherJuceLoadAndSaveTheSame)
{
    HostedPlugin saving (QUILLMERE_VST3_BUNDLE);
    ASSERT_NE (saving.plugin, nullptr) << saving.error;
    setSessionValues (saving);
    const auto saved = saving.componentState();
    ASSERT_GT (saved.getSize(), 9u);

    // This build's own recording is named after the JUCE major version it was built with.
    const auto ours = savedSessions.getChildFile ("juce" + juce::String (JUCE_MAJOR_VERSION) + ".vststate");
    // When the variable is set, this build's file is overwritten before the loop, so its
    // comparison below runs against fresh bytes.
    if (juce::SystemStats::getEnvironmentVariable ("QUILLMERE_RECORD_STATES", {}).isNotEmpty())
    {
        ASSERT_TRUE (ours.replaceWithData (saved.getData(), saved.getSize()));
    }

    for (const auto* name : { "juce7.vststate", "juce8.vststate" })
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock session;
        ASSERT_TRUE (savedSessions.getChildFile (name).loadFileAsData (session));
        // Byte equality with both recordings means this build saves exactly what either release
        // saves.
        EXPECT_EQ (session, saved) << "this build saves the same session bytes";

        HostedPlugin loading (QUILLMERE_VST3_BUNDLE);
        ASSERT_NE (loading.plugin, nullptr) << loading.error;
        // A fresh instance, so every expected text comes from the session bytes alone.
        loadComponentState (*loading.plugin, session);
        // Orbit 0.5 reads 2.50 Hz, and Bypass "On" shows the trailer carried the bypass state
        // across.
        const std::pair<const char*, const char*> expected[] = {
            { "Entropy", "37 %" }, { "Density", "81 %" }, { "Freeze", "On" }, { "Orbit", "2.50 Hz" }, { "Bypass", "On" }
        };
        for (const auto& [parameter, text] : expected)
            EXPECT_EQ (loading.parameter (parameter).getCurrentValueAsText(), text) << parameter;
    }
}

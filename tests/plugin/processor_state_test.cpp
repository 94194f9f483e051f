/*
 * Tests how QuillMereAudioProcessor saves and restores its four parameters. getStateInformation
 * writes four magic bytes, a little-endian 32-bit length, single-line XML and a zero byte, and
 * setStateInformation reads such blocks back. Helpers build wrappers (savedState,
 * savedStateBytes), set parameters (setControls, setPlain) and check them (expectControls,
 * plainValue). The cases cover the round trip, how PARAM children bind, inputs the loader must
 * ignore, seed files for the state fuzzer and files that once crashed or hung it, each of those
 * loaded under a watchdog. A last test checks the single program, which changes nothing.
 */
#include "expect_controls.h"
#include "plugin/saved_state_check.h"
#include "saved_state.h"
#include "watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
// Carries the trailing space that saved XML has between the declaration and the root tag, so texts
// built from it match what the processor writes.
const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
} // namespace

TEST (ProcessorState, NewInstanceSavesTheFourParametersAsSingleLineXml)
{
    QuillMereAudioProcessor p;
    juce::MemoryBlock state;
    p.getStateInformation (state);

    // Layout traced: bytes 0 to 3 hold the magic and 4 to 7 the XML length, followed by that many
    // XML bytes and a zero byte. The total is therefore length + 9, and a size above 9 is needed
    // for any XML at all.
    const auto* bytes = static_cast<const char*> (state.getData());
    ASSERT_GT (state.getSize(), 9u);
    EXPECT_EQ (std::string (bytes, 4), "VC2!");
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ (length + 9, state.getSize());
    EXPECT_EQ (bytes[state.getSize() - 1], 0);

    const std::string xml (bytes + 8, length);
    // Children come in alphabetical order of ID, not in the processor's parameter order, and each
    // value keeps at least one decimal place, as in 0.5 and 0.0.
    EXPECT_EQ (xml, header + "<Parameters>"
                             "<PARAM id=\"density\" value=\"0.5\"/>"
                             "<PARAM id=\"entropy\" value=\"0.0\"/>"
                             "<PARAM id=\"freeze\" value=\"0.0\"/>"
                             "<PARAM id=\"orbit\" value=\"0.0\"/>"
                             "</Parameters>");
}

TEST (ProcessorState, RoundTripsAndKeepsUnknownContent)
{
    QuillMereAudioProcessor source;
    // Controls lists entropy, density, freeze and orbit in that order; the cases below bear this
    // out, as an orbit-only child changes only the fourth value.
    setControls (source, { 0.37f, 0.81f, true, 4.44f });
    juce::MemoryBlock state;
    source.getStateInformation (state);

    QuillMereAudioProcessor loaded;
    loaded.setStateInformation (state.getData(), (int) state.getSize());
    expectControls (loaded, { 0.37f, 0.81f, true, 4.44f }, "round trip");

    // Children and attributes we do not know survive a load and the next save.
    const auto extra = savedState (header + "<Parameters note=\"kept\"><PARAM id=\"orbit\" value=\"1\"/><LANE id=\"x\" colour=\"red\"/></Parameters>");
    loaded.setStateInformation (extra.getData(), (int) extra.getSize());
    loaded.getStateInformation (state);
    // Reads the wrapper back as XML, so these checks see the document exactly as the second save
    // wrote it.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("note"), "kept");
    ASSERT_NE (xml->getChildByName ("LANE"), nullptr);
    EXPECT_EQ (xml->getChildByName ("LANE")->getStringAttribute ("colour"), "red");
}

TEST (ProcessorState, LoadsParameterChildrenAsTheFrameworkBindsThem)
{
    struct Case
    {
        const char* name;
        std::string children;
        Controls expected;
    };
    const Controls current { 0.2f, 0.3f, true, 2.0f };
    // Worked examples: density 0.456 snaps to the nearest 0.01 step, 0.46, and orbit 1.23456 to
    // 1.23, while orbit 9 clamps to its maximum 5 and entropy -3 to 0. In the exponent case only
    // entropy changes: 5e-0000000001 has a long but readable exponent and gives 0.5.
    const Case cases[] = {
        { "all four", R"(<PARAM id="entropy" value="0.5"/><PARAM id="density" value="1"/><PARAM id="freeze" value="0"/><PARAM id="orbit" value="4"/>)",
          { 0.5f, 1.0f, false, 4.0f } },
        { "orbit missing keeps its value", R"(<PARAM id="entropy" value="0.5"/><PARAM id="density" value="1"/><PARAM id="freeze" value="0"/>)",
          { 0.5f, 1.0f, false, 2.0f } },
        { "no children keeps everything", "", current },
        { "orbit without a value takes its default", R"(<PARAM id="orbit"/>)", { 0.2f, 0.3f, true, 0.0f } },
        { "out of range is clamped", R"(<PARAM id="orbit" value="9"/><PARAM id="entropy" value="-3"/>)", { 0.0f, 0.3f, true, 5.0f } },
        { "between steps is snapped", R"(<PARAM id="density" value="0.456"/><PARAM id="orbit" value="1.23456"/>)", { 0.2f, 0.46f, true, 1.23f } },
        { "unknown ids are ignored", R"(<PARAM id="colour" value="0.9"/><PARAM id="Entropy" value="0.9"/>)", current },
        { "not a number keeps its value", R"(<PARAM id="orbit" value="nan"/><PARAM id="density" value="-nan"/>)", current },
        { "infinities are clamped", R"(<PARAM id="orbit" value="inf"/><PARAM id="entropy" value="-inf"/>)", { 0.0f, 0.3f, true, 5.0f } },
        { "an exponent too long to read keeps its value", R"(<PARAM id="orbit" value="3e1000000000"/><PARAM id="density" value="1e-10000000000"/><PARAM id="entropy" value="5e-0000000001"/>)", { 0.5f, 0.3f, true, 2.0f } },
        { "non-ASCII text elsewhere", "<PARAM id=\"orbit\" value=\"4\" note=\"Gr\xc3\xbc\xc3\x9f\xc3\xa9 \xe2\x9c\x93\"/>", { 0.2f, 0.3f, true, 4.0f } },
    };

    for (const auto& c : cases)
    {
        // A fresh processor per case, set to current, so a value a case leaves alone shows up
        // unchanged.
        QuillMereAudioProcessor p;
        setControls (p, current);

        const auto state = savedState (header + "<Parameters>" + c.children + "</Parameters>");
        p.setStateInformation (state.getData(), (int) state.getSize());
        expectControls (p, c.expected, c.name);
    }
}

// A state whose wrapper says what it is given to, cut to keepBytes.
juce::MemoryBlock rawState (std::uint32_t magic, std::int32_t length, const std::string& text, size_t keepBytes = std::string::npos)
{
    // The length field is passed apart from the text, so cases can give one that disagrees with
    // it. keepBytes then cuts the block short, and npos keeps all of it.
    const auto bytes = savedStateBytes (magic, length, text);
    return { bytes.data(), std::min (keepBytes, bytes.size()) };
}

TEST (ProcessorState, IgnoresUnreadableStates)
{
    const std::string good = header + R"(<Parameters><PARAM id="entropy" value="0.9"/></Parameters>)";
    const auto goodLength = (juce::int32) good.size();
    const auto magic = savedStateMagic;

    // A fixed seed makes the 1000 noise bytes the same on every run.
    juce::Random random (4);
    juce::MemoryBlock noise (1000);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    // Each block breaks one rule: a cut wrapper, a magic other than savedStateMagic, a length
    // field of zero or below zero, a wrong root tag, bytes that are not text, or malformed XML.
    // The "not UTF-8" case holds forty 0xFF bytes, which no UTF-8 text contains.
    const Case cases[] = {
        { "empty", {} },
        { "eight bytes", rawState (magic, goodLength, good, 8) },
        { "bad magic", rawState (0x21334356, goodLength, good) },
        { "length 0", rawState (magic, 0, good) },
        { "negative length", rawState (magic, -5, good) },
        { "ends inside the XML", rawState (magic, goodLength, good, 8 + good.size() / 2) },
        { "another root tag", rawState (magic, goodLength, header + R"(<Settings><PARAM id="entropy" value="0.9"/></Settings>)") },
        { "not XML", rawState (magic, 11, "hello world") },
        { "not UTF-8", rawState (magic, goodLength, header + "<Parameters><PARAM " + std::string (40, '\xff') + R"(0"/></Parameters>)") },
        { "ends inside a character", rawState (magic, goodLength + 1, good + "\xe2\x9c") },
        { "processing instruction inside", rawState (magic, 200, header + R"(<Parameters><?x?>="0.5"<PARAM id="entropy" value="0.9"/></Parameters>)") },
        { "no declaration, instruction inside", rawState (magic, 200, R"(<Parameters><?x?>="0.5"<PARAM id="entropy" value="0.9"/></Parameters>)") },
        { "unterminated declaration", rawState (magic, 200, R"(<?xml version="1.0" <Parameters><PARAM id="entropy" value="0.9"/></Parameters>)") },
        { "random bytes", noise },
    };

    for (const auto& c : cases)
    {
        QuillMereAudioProcessor p;
        // Orbit is moved off its default first, so a load that reset parameters instead of
        // ignoring the bytes would fail the check.
        setPlain (p, parameters::orbit, 1.5f);
        p.setStateInformation (c.bytes.getData(), (int) c.bytes.getSize());
        expectControls (p, { 0.0f, 0.5f, false, 1.5f }, c.name);
    }
}

// The seed states of the state fuzzer: saved projects as they may come back,
// whole, odd or damaged. Each loads to these values (or is ignored), so a
// change that would break a saved project fails here at once.
TEST (ProcessorState, SeedStatesLoadToTheirValues)
{
    // Each seed loads over current. A parameter the seed leaves alone keeps its current value, as
    // 0.3, true and 4.0 in no-declaration show, while saved is what a new instance writes.
    const Controls current { 0.2f, 0.3f, true, 4.0f };
    const Controls saved { 0.0f, 0.5f, false, 0.0f }; // a new instance's state
    struct Case
    {
        const char* file;
        Controls expected;
    };
    const Case cases[] = {
        { "valid", saved },
        { "valid-with-values", { 0.42f, 0.9f, true, 3.21f } },
        { "with-juce-trailer", saved },
        { "length-huge", saved },
        { "no-declaration", { 0.25f, 0.3f, true, 4.0f } },
        { "missing-orbit", { 0.3f, 0.5f, false, 4.0f } },
        { "orbit-without-value", { 0.2f, 0.3f, true, 0.0f } },
        { "out-of-range", { 0.0f, 1.0f, true, 5.0f } },
        { "odd-numbers", { 1.0f, 0.0f, false, 4.0f } },
        { "not-numbers", { 0.0f, 0.3f, false, 0.0f } },
        { "nested", { 0.2f, 0.3f, true, 1.0f } },
        // Every child with a parameter's ID binds it, whatever its tag; the last one wins.
        { "extra-content", { 0.7f, 0.3f, true, 2.0f } },
        { "bad-magic", current },
        { "eight-bytes", current },
        { "length-zero", current },
        { "length-negative", current },
        { "other-root", current },
        { "truncated", current },
    };

    // The number of files in the seed directory must equal the number of cases, so a seed added
    // without an expectation fails here.
    const juce::File seeds (QUILLMERE_STATE_SEEDS);
    EXPECT_EQ (seeds.getNumberOfChildFiles (juce::File::findFiles), (int) std::size (cases)) << "a seed without a case here";
    for (const auto& c : cases)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (seeds.getChildFile (c.file).loadFileAsData (bytes)) << c.file;
        QuillMereAudioProcessor p;
        setControls (p, current);
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
        expectControls (p, c.expected, c.file);
    }
}

// Every state that once crashed or hung the plug-in (found by the state
// fuzzer) is kept as a file. Each must load within seconds: one that is not a
// well-formed document is ignored, and whatever loads leaves every parameter
// finite and in its range.
TEST (ProcessorState, LoadsEveryStateThatOnceCrashedOrHungIt)
{
    // Sorted so files load, and failures are reported, in the same order on every run.
    auto files = juce::File (QUILLMERE_STATE_REGRESSIONS).findChildFiles (juce::File::findFiles, false);
    files.sort();
    ASSERT_FALSE (files.isEmpty());

    const Controls current { 0.2f, 0.3f, true, 2.0f };
    for (const auto& file : files)
    {
        const auto name = file.getFileName().toStdString();
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes)) << name;

        QuillMereAudioProcessor p;
        setControls (p, current);
        {
            // The watchdog covers only the load; it ends with this block, before any checks run.
            const Watchdog watchdog (std::chrono::seconds (10), "loading the state " + name);
            p.setStateInformation (bytes.getData(), (int) bytes.getSize());
        }
        // Bytes that do not hold well-formed text must leave every parameter as it was.
        // Well-formed files may set any values, so they face only the range check below.
        if (! SavedStateCheck::holdsWellFormedText (bytes.getData(), (int) bytes.getSize()))
            expectControls (p, current, name);
        for (const auto* parameter : parameters::all)
        {
            const float value = plainValue (p, *parameter);
            EXPECT_TRUE (std::isfinite (value) && value >= parameter->minimum && value <= parameter->maximum) << name << ": " << parameter->id << " = " << value;
        }
    }
}

TEST (ProcessorState, LengthBeyondTheDataReadsToTheEnd)
{
    const std::string good = header + R"(<Parameters><PARAM id="entropy" value="0.9"/></Parameters>)";
    // A length field of 100000 against about a hundred bytes of text: the loader reads to the end
    // of the data and entropy becomes 0.9.
    const auto state = rawState (0x21324356, 100000, good);
    QuillMereAudioProcessor p;
    p.setStateInformation (state.getData(), (int) state.getSize());
    expectControls (p, { 0.9f, 0.5f, false, 0.0f }, "long length field");
}

TEST (ProcessorState, ReadsTextWithOrWithoutTheDeclaration)
{
    const std::string body = R"(<Parameters><PARAM id="entropy" value="0.9"/></Parameters>)";
    // The same body with the declaration, without it, and behind leading whitespace; each length
    // field is the text's size plus one.
    for (const auto& text : { header + body, body, " \n" + header + body })
    {
        const auto state = rawState (0x21324356, (juce::int32) text.size() + 1, text);
        QuillMereAudioProcessor p;
        p.setStateInformation (state.getData(), (int) state.getSize());
        expectControls (p, { 0.9f, 0.5f, false, 0.0f }, text.c_str());
    }
}

TEST (ProcessorPrograms, OneUnnamedProgramThatChangesNothing)
{
    QuillMereAudioProcessor p;
    setPlain (p, parameters::entropy, 0.6f);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // Indices outside the one program (-1, 1 and 7) are passed like 0. None may change a
    // parameter, and every name read back must be empty.
    for (const int index : { -1, 0, 1, 7 })
    {
        p.setCurrentProgram (index);
        p.changeProgramName (index, "x");
        EXPECT_EQ (p.getProgramName (index), "");
    }
    expectControls (p, { 0.6f, 0.5f, false, 0.0f }, "after program calls");
}

// quillmere-render end to end: small generated files rendered through the
// built plug-in by the tool itself, run as a user runs it.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include "test_audio.h"

namespace
{
struct Run
{
    int exitCode;
    juce::String output;
};

Run run (const juce::StringArray& args)
{
    juce::StringArray command { QUILLMERE_RENDER_TOOL };
    command.addArray (args);
    juce::ChildProcess child;
    if (! child.start (command))
        return { -1, "could not start " + command.joinIntoString (" ") };
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    return { (int) child.getExitCode(), output };
}

void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    file.deleteFile();
    std::unique_ptr<juce::AudioFormat> format;
    if (file.hasFileExtension ("aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
        new juce::FileOutputStream (file), rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

juce::AudioBuffer<float> readAudio (const juce::File& file, double* rate = nullptr)
{
    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    if (rate != nullptr)
        *rate = reader->sampleRate;
    return audio;
}

class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        directory = juce::File::createTempFile ("render-test");
        ASSERT_TRUE (directory.createDirectory());
    }

    void TearDown() override { directory.deleteRecursively(); }

    juce::File file (const char* name) const { return directory.getChildFile (name); }
    juce::String path (const char* name) const { return file (name).getFullPathName(); }

    juce::File directory;
};
} // namespace

TEST_F (RenderTool, EntropyZeroPassesTheInputThrough)
{
    struct Case
    {
        const char* name;
        const char* input;
        int channels;
        int bits;
        const char* extraOption;
    };
    const Case cases[] = {
        { "stereo float", "in.wav", 2, 32, "--quiet" },
        { "stereo 24-bit", "in.wav", 2, 24, "--quiet" },
        { "mono 16-bit into both sides", "in.wav", 1, 16, "--quiet" },
        { "stereo 24-bit AIFF", "in.aiff", 2, 24, "--quiet" },
        { "through the LV2 bundle", "in.wav", 2, 32, "--lv2" },
    };

    for (const auto& c : cases)
    {
        const auto input = noise (c.channels, 20000, 1);
        writeAudio (file (c.input), input, 44100.0, c.bits);
        const auto result = run ({ "--bits", juce::String (c.bits), c.extraOption, path (c.input), path ("out.wav") });
        ASSERT_EQ (result.exitCode, 0) << c.name << ": " << result.output;
        EXPECT_EQ (result.output, "") << c.name << ": no progress bar when not on a terminal";

        double rate = 0.0;
        const auto expected = readAudio (file (c.input));
        const auto output = readAudio (file ("out.wav"), &rate);
        EXPECT_EQ (rate, 44100.0) << c.name;
        ASSERT_EQ (output.getNumChannels(), 2) << c.name;
        ASSERT_EQ (output.getNumSamples(), 20000) << c.name;
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_TRUE (sameSamples (output, ch, expected, juce::jmin (ch, c.channels - 1), 20000)) << c.name << " channel " << ch;
    }
}

// Freeze turns the mix all wet at its sample: until the first frozen grain is
// heard the output is silent, so the switch shows as the first silent sample.
TEST_F (RenderTool, TimedChangeLandsOnItsSampleWhateverTheBlockSize)
{
    const auto input = noise (2, 3 * 44100, 2); // fills the two-second capture buffer before the freeze
    writeAudio (file ("in.wav"), input, 44100.0, 32);
    const int freezeAt = 110250; // 2.5 s

    for (const char* blockSize : { "512", "64", "1000", "7" })
    {
        const auto result = run ({ "--at", "2500ms", "freeze=on", "--block-size", blockSize, "--bits", "32",
                                   path ("in.wav"), path ("out.wav") });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto output = readAudio (file ("out.wav"));
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples());

        EXPECT_TRUE (sameSamples (output, 0, input, 0, freezeAt)) << "block size " << blockSize;
        EXPECT_TRUE (sameSamples (output, 1, input, 1, freezeAt)) << "block size " << blockSize;
        // The first frozen grain starts 2425 samples later, silent in its first sample.
        EXPECT_EQ (output.getMagnitude (freezeAt, 2425), 0.0f) << "block size " << blockSize;
        EXPECT_GT (output.getMagnitude (freezeAt + 2425, 4410), 0.0f) << "block size " << blockSize;
    }
}

TEST_F (RenderTool, TailKeepsAFrozenTextureGoing)
{
    writeAudio (file ("in.wav"), noise (2, 22050, 3), 44100.0, 24);
    const auto result = run ({ "--entropy", "0.4", "--density", "1", "--at", "0.4s", "freeze=on", "--tail", "1.5",
                               path ("in.wav"), path ("out.wav") });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto output = readAudio (file ("out.wav"));
    ASSERT_EQ (output.getNumSamples(), 22050 + 66150);
    EXPECT_GT (output.getMagnitude (22050 + 44100, 22050), 0.0f) << "still sounding in the last half second";
}

TEST_F (RenderTool, BadInputsFailWithAMessageAndWriteNothing)
{
    writeAudio (file ("in.wav"), noise (2, 4410, 4), 44100.0, 24);
    writeAudio (file ("three.wav"), noise (3, 4410, 5), 44100.0, 24);
    file ("text.wav").replaceWithText ("not audio at all\n");
    const auto in = path ("in.wav");
    const auto out = path ("out.wav");

    struct Case
    {
        juce::StringArray args;
        const char* message;
    };
    const Case cases[] = {
        { { path ("missing.wav"), out }, "no such file" },
        { { path ("text.wav"), out }, "not a WAV or AIFF file" },
        { { path ("three.wav"), out }, "only mono and stereo" },
        { { "--at", "1s", "colour=1", in, out }, "unknown parameter 'colour'" },
        { { "--colour", "1", in, out }, "unknown option '--colour'" },
        { { "--entropy", "2", in, out }, "entropy 2 is out of range (0 to 1)" },
        { { "--at", "1s", "orbit=5.5", in, out }, "orbit 5.5 is out of range (0 to 5 Hz)" },
        { { "--density", "lots", in, out }, "bad value 'lots' for density" },
        { { "--freeze", "maybe", in, out }, "expected on or off" },
        { { "--at", "2x", "freeze=on", in, out }, "bad time '2x'" },
        { { "--at", "-1s", "freeze=on", in, out }, "bad time '-1s'" },
        { { "--at", "1s", "freeze", in, out }, "bad change 'freeze'" },
        { { "--at", "1s" }, "needs a value" },
        { { "--block-size", "0", in, out }, "--block-size" },
        { { "--bits", "12", in, out }, "--bits" },
        { { "--tail", "forever", in, out }, "--tail" },
        { { in, in }, "refusing to overwrite the input" },
        { { "--plugin", path ("nowhere.vst3"), in, out }, "cannot load the plug-in" },
        { { in }, "no output file" },
        { {}, "no input and output files" },
    };

    for (const auto& c : cases)
    {
        const auto result = run (c.args);
        EXPECT_NE (result.exitCode, 0) << c.args.joinIntoString (" ");
        EXPECT_TRUE (result.output.contains (c.message)) << c.args.joinIntoString (" ") << "\n  said: " << result.output;
        EXPECT_FALSE (file ("out.wav").exists()) << c.args.joinIntoString (" ");
        EXPECT_EQ (readAudio (file ("in.wav")).getNumSamples(), 4410) << "the input is intact";
    }
}

TEST_F (RenderTool, HelpAndSnapshot)
{
    const auto help = run ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.output.startsWith ("usage: quillmere-render"));

    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { "env", "-u", "DISPLAY", QUILLMERE_RENDER_TOOL, "--freeze", "on",
                                                  "--entropy", "0.7", "--snapshot", path ("window.png") }));
    const auto said = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    ASSERT_EQ (child.getExitCode(), 0u) << said;
    const auto image = juce::ImageFileFormat::loadFrom (file ("window.png"));
    EXPECT_EQ (image.getWidth(), 740);
    EXPECT_EQ (image.getHeight(), 500);
    int darkBackground = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            darkBackground += image.getPixelAt (x, y) == juce::Colour (0xff0f0f14) ? 1 : 0;
    EXPECT_GT (darkBackground, 740 * 500 / 3) << "drawn in the frozen scheme";
}

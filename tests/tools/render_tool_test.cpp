// quillmere-render end to end: small files generated here (with libsndfile's
// own encoders) rendered through the built plug-in by the tool itself, run as
// a user runs it.

#include "test_audio.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <limits>
#include <vector>

namespace
{
// Exit status and everything the child printed.
struct Run
{
    int exitCode;
    juce::String output;
};

// A program run to its end, with what it printed. JUCE's ChildProcess reports
// a child killed by a signal as exit code 0, so the program runs under a shell
// that turns a signal into a status and a line saying which.
Run runProgram (const juce::StringArray& program)
{
    // With sh -c, the words after the script become $0, $1 and so on, so "$0" "$@" runs the
    // program with its arguments. A status of 128 or more is reported as a signal number and
    // passed on as the exit status.
    juce::StringArray command { "/bin/sh", "-c",
                                "\"$0\" \"$@\"; status=$?; "
                                "[ $status -lt 128 ] || echo \"killed by signal $((status - 128))\"; exit $status" };
    command.addArray (program);
    juce::ChildProcess child;
    // A child that cannot be started gives −1 and a message naming the command.
    if (! child.start (command))
        return { -1, "could not start " + program.joinIntoString (" ") };
    // Output is read to the end before waiting, and the wait is capped at 120000 ms.
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (120000);
    return { (int) child.getExitCode(), output };
}

// QUILLMERE_RENDER_TOOL, given by the build, is the tool's path, with the arguments following it.
Run run (const juce::StringArray& args)
{
    juce::StringArray command { QUILLMERE_RENDER_TOOL };
    command.addArray (args);
    return runProgram (command);
}

// A file's samples as libsndfile gives them: integers left-aligned in 32 bits,
// or floats, interleaved.
struct Decoded
{
    SF_INFO info {};
    std::vector<std::int32_t> integers;
    std::vector<float> floats;

    // decode returns a default Decoded when a file will not open, and a default has 0 channels.
    bool opened() const { return info.channels > 0; }
    int subtype() const { return info.format & SF_FORMAT_SUBMASK; }
    int container() const { return info.format & SF_FORMAT_TYPEMASK; }
    // Interleaved index frame·channels + channel: in stereo, frame 10 channel 1 is index 21. Only
    // the float pass fills this vector.
    float sample (int channel, sf_count_t frame) const { return floats[(size_t) (frame * info.channels + channel)]; }
};

// Each reading opens the file afresh: a seek in a compressed stream decodes differently.
Decoded decode (const juce::File& file)
{
    Decoded d;
    // Integers on the first pass, floats on the second, each from its own open.
    for (const bool asIntegers : { true, false })
    {
        SNDFILE* f = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &d.info);
        // A failure on either pass returns an empty Decoded, dropping anything read before.
        if (f == nullptr)
            return {};
        const auto samples = (size_t) (d.info.frames * d.info.channels);
        if (asIntegers)
        {
            d.integers.resize (samples);
            // Read counts are not checked; a short read leaves the zeros put there by resize.
            sf_readf_int (f, d.integers.data(), d.info.frames);
        }
        else
        {
            d.floats.resize (samples);
            sf_readf_float (f, d.floats.data(), d.info.frames);
        }
        sf_close (f);
    }
    return d;
}

// Writes interleaved samples: integers (left-aligned) for integer formats, else floats.
void encode (const juce::File& file, int format, int rate, int channels, const std::vector<std::int32_t>& integers,
             const std::vector<float>& floats = {})
{
    // Any earlier file of this name is removed before writing.
    file.deleteFile();
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    // ASSERT_NE returns from encode only; the failure is recorded against the test, which carries
    // on.
    ASSERT_NE (f, nullptr) << sf_strerror (nullptr) << " for " << file.getFileName();
    // An empty float vector selects the integer path. The frame count is the sample count divided
    // by the channels.
    if (floats.empty())
        sf_writef_int (f, integers.data(), (sf_count_t) integers.size() / channels);
    else
        sf_writef_float (f, floats.data(), (sf_count_t) floats.size() / channels);
    sf_close (f);
}

// A stereo signal at full scale: the extreme values of the depth at the
// start (most negative, largest positive, zero and one step either side of
// it, in both channels and swapped), then a 440 Hz sine at 0.9 of full scale
// (below half scale and above it), as left-aligned integers.
std::vector<std::int32_t> extremesAndSine (int bits, int frames)
{
    // The largest and smallest values at the depth: for 16 bits, 32767 and −32768.
    const std::int64_t top = (std::int64_t { 1 } << (bits - 1)) - 1, bottom = -(top + 1);
    const std::int64_t firsts[] = { bottom, top, 0, 1, -1, top - 1, bottom + 1 };
    std::vector<std::int32_t> samples;
    // The shift is done on the unsigned value, moving the sample to the top bits. A 16-bit −1
    // becomes −65536 as a 32-bit integer.
    auto add = [&samples, bits] (std::int64_t value) { samples.push_back ((std::int32_t) ((std::uint32_t) value << (32 - bits))); };
    const int numFirsts = (int) std::size (firsts);
    // Each of the seven opening frames pairs one value on the left with the next on the right, so
    // every extreme appears in both channels.
    for (int i = 0; i < numFirsts; ++i)
    {
        add (firsts[i]);
        add (firsts[(i + 1) % numFirsts]);
    }
    // The remaining frames carry a sine with the right channel one radian ahead, rounded to the
    // nearest step. The 44100 in the formula fixes the frequency per sample whatever rate the file
    // is written at.
    for (int i = numFirsts; i < frames; ++i)
        for (int ch = 0; ch < 2; ++ch)
            add (std::llround (0.9 * (double) top * std::sin (2.0 * M_PI * 440.0 * i / 44100.0 + ch)));
    return samples;
}

// Interleaved floats; the channel number is added to the phase in radians.
std::vector<float> sine (int channels, int frames, int rate, float level)
{
    std::vector<float> samples;
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            samples.push_back (level * (float) std::sin (2.0 * M_PI * 330.0 * i / rate + ch));
    return samples;
}

class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile gives an unused unique name, which is then made a directory.
        directory = juce::File::createTempFile ("render-test");
        ASSERT_TRUE (directory.createDirectory());
    }

    // Everything written during the test, inputs and renders alike, is removed after each test.
    void TearDown() override { directory.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return directory.getChildFile (name); }
    juce::String path (const juce::String& name) const { return file (name).getFullPathName(); }

    juce::File directory;
};
} // namespace

// At Entropy 0 the plug-in passes audio through bit for bit, so every 16- and
// 24-bit value, the extremes included, comes back as it went in, at the same
// depth and in the same container.
TEST_F (RenderTool, IntegerFilesComeBackWithTheSameValues)
{
    struct Container
    {
        const char* extension;
        int format;
    };
    // Three containers times two depths, each rendering one second of 44100 frames.
    for (const auto container : { Container { "wav", SF_FORMAT_WAV }, Container { "aiff", SF_FORMAT_AIFF }, Container { "flac", SF_FORMAT_FLAC } })
    {
        for (const int bits : { 16, 24 })
        {
            const auto name = juce::String (bits) + "-bit " + container.extension;
            const auto input = extremesAndSine (bits, 44100);
            // File names repeat across cases; encode deletes the previous one first.
            encode (file ("in." + juce::String (container.extension)), container.format | (bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24), 44100, 2, input);
            const auto result = run ({ "--quiet", path ("in." + juce::String (container.extension)), path ("out." + juce::String (container.extension)) });
            ASSERT_EQ (result.exitCode, 0) << name << ": " << result.output;

            const auto output = decode (file ("out." + juce::String (container.extension)));
            ASSERT_TRUE (output.opened()) << name;
            EXPECT_EQ (output.container(), container.format) << name;
            EXPECT_EQ (output.subtype(), bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24) << name;
            EXPECT_EQ (output.info.samplerate, 44100) << name;
            ASSERT_EQ (output.integers.size(), input.size()) << name;
            int differing = 0;
            // Every differing sample is counted, but only the first three are reported, shifted
            // back down to the depth for reading.
            for (size_t i = 0; i < input.size(); ++i)
                if (output.integers[i] != input[i] && differing++ < 3)
                    ADD_FAILURE() << name << ", sample " << i / 2 << " channel " << i % 2 << ": " << (output.integers[i] >> (32 - bits))
                                  << " instead of " << (input[i] >> (32 - bits));
            EXPECT_EQ (differing, 0) << name;
        }
    }
}

TEST_F (RenderTool, FloatPassesUnscaledAndUnclipped)
{
    // A sine at 1.5, above full scale, with the first frame set to 3 and −2.75; any scaling or
    // clipping would change these.
    std::vector<float> input = sine (2, 20000, 44100, 1.5f);
    input[0] = 3.0f;
    input[1] = -2.75f;
    encode (file ("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, {}, input);
    ASSERT_EQ (run ({ path ("in.wav"), path ("out.wav") }).exitCode, 0);
    const auto output = decode (file ("out.wav"));
    EXPECT_EQ (output.subtype(), SF_FORMAT_FLOAT);
    // Every float must compare equal.
    EXPECT_TRUE (output.floats == input);
}

// The container comes from the output's name and the depth from the input
// (or --bits); an output that cannot be written is refused before anything
// is rendered, and nothing is written.
TEST_F (RenderTool, OutputFormatFollowsTheNameAndTheInput)
{
    encode (file ("in24.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2, extremesAndSine (24, 4410));
    encode (file ("in16.aiff"), SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 2, extremesAndSine (16, 4410));
    // A mono 8-bit unsigned input, which the table expects to come out as 16-bit stereo.
    encode (file ("in8.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 44100, 1, extremesAndSine (8, 4410));
    encode (file ("float.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, {}, sine (2, 4410, 44100, 0.5f));
    encode (file ("lossy.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, {}, sine (2, 4410, 44100, 0.5f));

    struct Case
    {
        juce::StringArray args;
        const char* output;
        // For a refused case, container and subtype are 0 and go unused.
        int container, subtype; // 0: refused
        const char* message;
    };
    // The depth follows the input: 8-bit becomes 16, float stays float, and lossy Ogg becomes
    // 24-bit. --bits 32 selects float, and extensions are matched whatever their case.
    const Case cases[] = {
        { { "in24.wav" }, "out.wav", SF_FORMAT_WAV, SF_FORMAT_PCM_24, "" },
        { { "in24.wav" }, "out.aif", SF_FORMAT_AIFF, SF_FORMAT_PCM_24, "" },
        { { "in24.wav" }, "out.AIFF", SF_FORMAT_AIFF, SF_FORMAT_PCM_24, "" },
        { { "in24.wav" }, "out.flac", SF_FORMAT_FLAC, SF_FORMAT_PCM_24, "" },
        { { "--bits", "16", "in24.wav" }, "out.flac", SF_FORMAT_FLAC, SF_FORMAT_PCM_16, "" },
        { { "--bits", "32", "in24.wav" }, "out.wav", SF_FORMAT_WAV, SF_FORMAT_FLOAT, "" },
        { { "in16.aiff" }, "out.wav", SF_FORMAT_WAV, SF_FORMAT_PCM_16, "" },
        { { "in8.wav" }, "out.wav", SF_FORMAT_WAV, SF_FORMAT_PCM_16, "" },
        { { "float.wav" }, "out.aiff", SF_FORMAT_AIFF, SF_FORMAT_FLOAT, "" },
        { { "lossy.ogg" }, "out.wav", SF_FORMAT_WAV, SF_FORMAT_PCM_24, "" },
        { { "in24.wav" }, "out.mp3", 0, 0, "cannot tell the output format from" },
        { { "in24.wav" }, "out", 0, 0, "cannot tell the output format from" },
        { { "--bits", "32", "in24.wav" }, "out.flac", 0, 0, "FLAC holds 16- or 24-bit integers" },
        { { "float.wav" }, "out.flac", 0, 0, "FLAC holds 16- or 24-bit integers" },
        { { "--format", "flac", "in24.wav" }, "out.flac", 0, 0, "--format is for -o DIR" },
    };

    for (const auto& c : cases)
    {
        // The table's last argument is an input name, made into a full path here, and the output
        // path is appended after it.
        auto args = c.args;
        args.set (args.size() - 1, path (args[args.size() - 1]));
        args.add (path (c.output));
        const auto result = run (args);
        const auto name = args.joinIntoString (" ");
        const auto output = decode (file (c.output));
        if (c.container == 0)
        {
            EXPECT_NE (result.exitCode, 0) << name;
            EXPECT_TRUE (result.output.contains (c.message)) << name << "\n  said: " << result.output;
            // The first newline in the trimmed output must be the one starting a "(try" line, or
            // absent, in which case both sides are −1. So the error is one line, optionally
            // followed by a hint.
            EXPECT_EQ (result.output.trim().indexOfChar ('\n'), result.output.trim().indexOf ("\n(try")) << name << ": one line";
            EXPECT_FALSE (file (c.output).exists()) << name << ": nothing written";
            continue;
        }
        ASSERT_EQ (result.exitCode, 0) << name << ": " << result.output;
        EXPECT_EQ (output.container(), c.container) << name;
        EXPECT_EQ (output.subtype(), c.subtype) << name;
        EXPECT_EQ (output.info.channels, 2) << name;
        // Removed so that the next case's "nothing written" check starts clean.
        file (c.output).deleteFile();
    }
}

// Compressed input decodes as libsndfile decodes it and passes through at
// Entropy 0 to within the 24-bit output's rounding; at Entropy 1 it changes.
TEST_F (RenderTool, CompressedInputsDecodeAndRender)
{
    struct Case
    {
        const char* name;
        int format, rate, channels;
    };
    const Case cases[] = {
        { "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 1 },
        { "in.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2 },
        { "in.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 2 },
        { "in.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2 },
    };

    for (const auto& c : cases)
    {
        // Half a second of sine at 0.6, at the case's own rate and channel count.
        encode (file (c.name), c.format, c.rate, c.channels, {}, sine (c.channels, c.rate / 2, c.rate, 0.6f));
        // The reference is what libsndfile decodes back from the compressed file, not the
        // generated sine.
        const auto input = decode (file (c.name));
        ASSERT_TRUE (input.opened()) << c.name;

        ASSERT_EQ (run ({ path (c.name), path ("out.wav") }).exitCode, 0) << c.name;
        const auto output = decode (file ("out.wav"));
        ASSERT_EQ (output.info.frames, input.info.frames) << c.name;
        EXPECT_EQ (output.info.samplerate, c.rate) << c.name;
        // Decoders overshoot full scale now and then; the integer output clips there.
        const float highest = 1.0f - 1.0f / (1 << 23);
        float largestError = 0.0f;
        for (sf_count_t i = 0; i < output.info.frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
                largestError = std::max (largestError, std::abs (output.sample (ch, i) - std::clamp (input.sample (std::min (ch, c.channels - 1), i), -1.0f, highest)));
        // The tolerance is one 24-bit step, 2⁻²³.
        EXPECT_LE (largestError, 1.0f / (1 << 23)) << c.name;

        ASSERT_EQ (run ({ "--entropy", "1", path (c.name), path ("out.wav") }).exitCode, 0) << c.name;
        // The render at Entropy 1 overwrites out.wav and must differ from the Entropy 0 render
        // kept in output.
        EXPECT_FALSE (decode (file ("out.wav")).floats == output.floats) << c.name << " at Entropy 1";
    }
}

// Several inputs into a folder, one of them unreadable: the others render,
// the failure is named on one line, and the exit status says so.
TEST_F (RenderTool, BatchRendersWhatItCanAndNamesWhatItCannot)
{
    encode (file ("a.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2, extremesAndSine (24, 8000));
    encode (file ("b.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 1, extremesAndSine (16, 8000));
    // A text file given a .wav name is the unreadable input.
    file ("c.wav").replaceWithText ("not audio at all\n");

    // The bad input sits between the good ones, so an input after the failure must still render.
    const auto result = run ({ "-o", path ("rendered"), path ("a.wav"), path ("c.wav"), path ("b.flac") });
    EXPECT_NE (result.exitCode, 0);
    EXPECT_EQ (result.output.trim().indexOfChar ('\n'), -1) << "one line: " << result.output;
    EXPECT_TRUE (result.output.contains ("c.wav")) << result.output;

    const auto a = decode (file ("rendered/a.wav"));
    const auto b = decode (file ("rendered/b.flac"));
    EXPECT_EQ (a.subtype(), SF_FORMAT_PCM_24);
    EXPECT_EQ (a.info.frames, 8000);
    EXPECT_EQ (b.container(), SF_FORMAT_FLAC);
    EXPECT_EQ (b.subtype(), SF_FORMAT_PCM_16);
    EXPECT_EQ (b.info.samplerate, 48000);
    // Exactly two files: nothing is left behind for c.wav.
    EXPECT_EQ (directory.getChildFile ("rendered").getNumberOfChildFiles (juce::File::findFiles), 2);

    // --format chooses the container of every output.
    ASSERT_EQ (run ({ "-o", path ("aiffs"), "--format", "aiff", path ("a.wav"), path ("b.flac") }).exitCode, 0);
    // Outputs keep the input's base name with the extension that --format gives, and the 16-bit
    // FLAC input keeps its depth.
    EXPECT_EQ (decode (file ("aiffs/a.aiff")).container(), SF_FORMAT_AIFF);
    EXPECT_EQ (decode (file ("aiffs/b.aiff")).subtype(), SF_FORMAT_PCM_16);
}

TEST_F (RenderTool, MonoAndTheLv2BundleToo)
{
    encode (file ("mono.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, extremesAndSine (16, 20000));
    // The default plug-in and the LV2 bundle each render the same mono input.
    for (const char* option : { "--quiet", "--lv2" })
    {
        const auto result = run ({ option, path ("mono.wav"), path ("out.wav") });
        ASSERT_EQ (result.exitCode, 0) << option << ": " << result.output;
        // The output is a pipe, so even without --quiet nothing may be printed.
        EXPECT_EQ (result.output, "") << option << ": no progress bar when not on a terminal";
        const auto input = decode (file ("mono.wav"));
        const auto output = decode (file ("out.wav"));
        ASSERT_EQ (output.info.channels, 2) << option;
        ASSERT_EQ (output.info.frames, input.info.frames) << option;
        // Every output frame must hold the mono sample in both channels, compared as left-aligned
        // integers.
        for (sf_count_t i = 0; i < input.info.frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (output.integers[(size_t) (2 * i + ch)], input.integers[(size_t) i]) << option << " frame " << i << " channel " << ch;
    }
}

// Freeze turns the mix all wet at its sample: until the first frozen grain is
// heard the output is silent, so the switch shows as the first silent sample.
TEST_F (RenderTool, TimedChangeLandsOnItsSampleWhateverTheBlockSize)
{
    const auto input = noise (2, 3 * 44100, 2); // fills the two-second capture buffer before the freeze
    std::vector<float> interleaved;
    for (int i = 0; i < input.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            interleaved.push_back (input.getSample (ch, i));
    encode (file ("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, {}, interleaved);
    // 110250 is 2.5 × 44100.
    const int freezeAt = 110250; // 2.5 s

    // 110250 is 15750 blocks of 7, so with 7 the change falls on a block start; with 512, 64 and
    // 1000 it falls inside a block.
    for (const char* blockSize : { "512", "64", "1000", "7" })
    {
        const auto result = run ({ "--at", "2500ms", "freeze=on", "--block-size", blockSize, path ("in.wav"), path ("out.wav") });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto output = decode (file ("out.wav"));
        ASSERT_EQ (output.info.frames, input.getNumSamples());

        // The first 2·freezeAt interleaved values cover both channels up to the freeze, and must
        // equal the input exactly.
        const std::vector<float> before (output.floats.begin(), output.floats.begin() + 2 * freezeAt);
        EXPECT_TRUE (before == std::vector<float> (interleaved.begin(), interleaved.begin() + 2 * freezeAt)) << "block size " << blockSize;
        // The first frozen grain starts 2425 samples later, silent in its first sample.
        float silentPart = 0.0f, laterPart = 0.0f;
        // Only the left channel is measured, over the samples right after the freeze.
        for (int i = freezeAt; i < freezeAt + 2425; ++i)
            silentPart = std::max (silentPart, std::abs (output.sample (0, i)));
        for (int i = freezeAt + 2425; i < freezeAt + 2425 + 4410; ++i)
            laterPart = std::max (laterPart, std::abs (output.sample (0, i)));
        EXPECT_EQ (silentPart, 0.0f) << "block size " << blockSize;
        EXPECT_GT (laterPart, 0.0f) << "block size " << blockSize;
    }
}

TEST_F (RenderTool, TailKeepsAFrozenTextureGoing)
{
    encode (file ("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, {}, sine (2, 22050, 44100, 0.5f));
    // Freeze at 0.4 s into a 0.5 s input, then 1.5 s of tail.
    const auto result = run ({ "--entropy", "0.4", "--density", "1", "--at", "0.4s", "freeze=on", "--tail", "1.5",
                               path ("in.wav"), path ("out.wav") });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto output = decode (file ("out.wav"));
    // 22050 input frames plus 66150, which is 1.5 × 44100.
    ASSERT_EQ (output.info.frames, 22050 + 66150);
    float lastHalfSecond = 0.0f;
    // From 1.5 s to the 2 s end, a span lying wholly inside the tail.
    for (sf_count_t i = 22050 + 44100; i < output.info.frames; ++i)
        lastHalfSecond = std::max (lastHalfSecond, std::abs (output.sample (0, i)));
    EXPECT_GT (lastHalfSecond, 0.0f) << "still sounding in the last half second";
}

TEST_F (RenderTool, BadInputsFailWithAMessageAndWriteNothing)
{
    // Its two seconds are the length the --at and --tail messages refer to.
    encode (file ("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2, extremesAndSine (24, 88200)); // 2 s
    // A three-channel file of 4410 zero frames.
    encode (file ("three.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 3, std::vector<std::int32_t> (3 * 4410));
    file ("text.wav").replaceWithText ("not audio at all\n");
    const auto in = path ("in.wav");
    const auto out = path ("out.wav");

    struct Case
    {
        juce::StringArray args;
        std::string message;
    };
    // Each case must fail with its message, write no out.wav, and leave in.wav at 88200 frames.
    const Case cases[] = {
        { { path ("missing.wav"), out }, "no such file" },
        { { path ("text.wav"), out }, "cannot read " + path ("text.wav").toStdString() + ": " },
        { { path ("three.wav"), out }, "only mono and stereo" },
        { { "--at", "1s", "colour=1", in, out }, "unknown parameter 'colour' (expected entropy, density, freeze or orbit)" },
        { { "--colour", "1", in, out }, "unknown option '--colour'" },
        { { "--entropy", "2", in, out }, "entropy 2 is out of range (0 to 1)" },
        { { "--at", "1s", "orbit=5.5", in, out }, "orbit 5.5 is out of range (0 to 5 Hz)" },
        { { "--density", "lots", in, out }, "bad value 'lots' for density" },
        { { "--freeze", "maybe", in, out }, "expected on or off" },
        { { "--at", "2x", "freeze=on", in, out }, "bad time '2x'" },
        { { "--at", "-1s", "freeze=on", in, out }, "bad time '-1s'" },
        { { "--at", "1s", "freeze", in, out }, "bad change 'freeze'" },
        { { "--at", "5s", "freeze=on", in, out }, "its render is 2 s long (2 s of input and a tail of 0 s); --tail makes it longer" },
        { { "--at", "5s", "freeze=on", "--tail", "2.5", in, out }, "its render is 4.5 s long" },
        { { "--at", "1s" }, "needs a value" },
        { { "--block-size", "0", in, out }, "--block-size" },
        { { "--bits", "12", in, out }, "--bits" },
        { { "--format", "mp3", "-o", path ("x"), in }, "bad value 'mp3' for --format" },
        { { "--tail", "forever", in, out }, "--tail" },
        { { in, in }, "refusing to overwrite the input" },
        { { "-o", directory.getFullPathName(), in }, "refusing to overwrite the input" },
        { { "--plugin", path ("nowhere.vst3"), in, out }, "cannot load the plug-in" },
        { { in }, "no output file" },
        { { "-o", path ("x") }, "no input files given" },
        { {}, "no input and output files" },
    };

    for (const auto& c : cases)
    {
        const auto result = run (c.args);
        EXPECT_NE (result.exitCode, 0) << c.args.joinIntoString (" ");
        EXPECT_TRUE (result.output.contains (c.message.c_str())) << c.args.joinIntoString (" ") << "\n  said: " << result.output;
        EXPECT_FALSE (file ("out.wav").exists()) << c.args.joinIntoString (" ");
        // The input is decoded again after every case, including the refusals to overwrite it.
        EXPECT_EQ (decode (file ("in.wav")).info.frames, 88200) << "the input is intact";
    }
}

TEST_F (RenderTool, HelpVersionAndSnapshot)
{
    const auto help = run ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.output.startsWith ("usage: quillmere-render"));

    const auto version = run ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    // The first line must match exactly, newline included; the plug-in line must also name a .vst3
    // path.
    EXPECT_TRUE (version.output.startsWith ("quillmere-render 1.0.0\n")) << version.output;
    EXPECT_TRUE (version.output.contains ("plug-in: QuillMere 1.0.0 by Tarnwick (VST3), ")) << version.output;
    EXPECT_TRUE (version.output.contains (".vst3")) << version.output;

    // env -u DISPLAY removes the display variable, so the snapshot must render without one.
    const auto snapshot = runProgram ({ "env", "-u", "DISPLAY", QUILLMERE_RENDER_TOOL, "--freeze", "on",
                                        "--entropy", "0.7", "--snapshot", path ("window.png") });
    ASSERT_EQ (snapshot.exitCode, 0) << snapshot.output;
    const auto image = juce::ImageFileFormat::loadFrom (file ("window.png"));
    EXPECT_EQ (image.getWidth(), 740);
    EXPECT_EQ (image.getHeight(), 500);
    int darkBackground = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            darkBackground += image.getPixelAt (x, y) == juce::Colour (0xff0f0f14) ? 1 : 0;
    // More than a third of the 370000 pixels, that is over 123333, must match the checked colour
    // exactly.
    EXPECT_GT (darkBackground, 740 * 500 / 3) << "drawn in the frozen scheme";
}

// The demo's clean render is the demo's input, file for file.
TEST_F (RenderTool, DemoCleanIsTheDemoInput)
{
    // QUILLMERE_DEMO_INPUT_TOOL, given by the build, writes the demo input file.
    const auto demo = runProgram ({ QUILLMERE_DEMO_INPUT_TOOL, path ("demo-input.wav") });
    ASSERT_EQ (demo.exitCode, 0) << demo.output;
    ASSERT_EQ (run ({ "--entropy", "0", path ("demo-input.wav"), path ("demo-clean.wav") }).exitCode, 0);

    juce::MemoryBlock input, clean;
    ASSERT_TRUE (file ("demo-input.wav").loadFileAsData (input));
    ASSERT_TRUE (file ("demo-clean.wav").loadFileAsData (clean));
    // Over a million bytes, so the comparison is of a real render.
    EXPECT_GT (input.getSize(), 1000000u);
    // The whole files are compared byte for byte, headers included.
    EXPECT_TRUE (input == clean);
}

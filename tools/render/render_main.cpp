// quillmere-render: renders an audio file through the QuillMere plug-in, hosted
// with JUCE's own VST3 (or LV2) hosting as a DAW hosts it.

#include "command_line.h"
#include "plugin_loader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <unistd.h>

#include <algorithm>
#include <iostream>

namespace
{
using namespace quillmere::cli;

const char* const usage = R"(usage: quillmere-render [options] INPUT OUTPUT
       quillmere-render [options] --snapshot FILE.png

Renders INPUT (a mono or stereo WAV or AIFF file) through the QuillMere
plug-in into OUTPUT, a stereo WAV file at the input's sample rate.

parameters (starting values):
  --entropy X            grain scatter and dry/wet, 0 to 1 (default 0)
  --density X            grain rate, 0 to 1 (default 0.5)
  --freeze on|off        hold the captured buffer (default off)
  --orbit HZ             rotation of the wet image, 0 to 5 (default 0)
  --at TIME ID=VALUE     change a parameter at TIME, e.g. --at 2.5s freeze=on
                         or --at 800ms orbit=1.5; may be repeated

rendering:
  --tail SECONDS         keep rendering this long after the input ends
                         (frozen textures outlast their input); default 0
  --block-size N         samples per processing block, 1 to 65536 (default 512)
  --bits 16|24|32        output sample format; 32 is floating point (default 24)
  --plugin PATH          the .vst3 or .lv2 bundle to load (default: the one in
                         the build tree, else ~/.vst3/QuillMere.vst3)
  --lv2                  load the LV2 bundle (build tree, else ~/.lv2)
  --snapshot FILE.png    draw the plug-in window at the starting values into a
                         PNG (no display needed)
  -q, --quiet            no progress bar
  -h, --help             show this help
)";

struct Change
{
    double seconds;
    const ParameterDescription* parameter;
    float value;
};

struct Options
{
    std::string input, output, snapshot, plugin;
    bool lv2 = false, quiet = false;
    std::vector<Change> changes; // starting values are changes at 0 s
    double tailSeconds = 0.0;
    int blockSize = 512;
    int bits = 24;
};

Change parseAssignment (double seconds, const std::string& text)
{
    const auto equals = text.find ('=');
    if (equals == std::string::npos)
        throw UsageError ("bad change '" + text + "' (expected ID=VALUE, such as freeze=on)");
    const auto& p = parameter (text.substr (0, equals));
    return { seconds, &p, parameterValue (p, text.substr (equals + 1)) };
}

int parseWholeNumber (const std::string& option, const std::string& text, int lowest, int highest)
{
    const auto value = parseNumber (text);
    if (! value || *value != std::floor (*value) || *value < lowest || *value > highest)
        throw UsageError ("bad value '" + text + "' for " + option + " (expected a whole number from "
                          + std::to_string (lowest) + " to " + std::to_string (highest) + ")");
    return (int) *value;
}

Options parse (const std::vector<std::string>& args)
{
    Options o;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        if (arg == "--at")
        {
            const double seconds = parseTime (optionValue (args, i));
            o.changes.push_back (parseAssignment (seconds, optionValue (args, i)));
        }
        else if (arg == "--tail")
        {
            const auto text = optionValue (args, i);
            const auto value = parseNumber (text);
            if (! value || *value < 0.0 || *value > 3600.0)
                throw UsageError ("bad value '" + text + "' for --tail (expected seconds from 0 to 3600)");
            o.tailSeconds = *value;
        }
        else if (arg == "--block-size")
            o.blockSize = parseWholeNumber (arg, optionValue (args, i), 1, 65536);
        else if (arg == "--bits")
        {
            o.bits = parseWholeNumber (arg, optionValue (args, i), 16, 32);
            if (o.bits != 16 && o.bits != 24 && o.bits != 32)
                throw UsageError ("bad value '" + std::to_string (o.bits) + "' for --bits (expected 16, 24 or 32)");
        }
        else if (arg == "--plugin")
            o.plugin = optionValue (args, i);
        else if (arg == "--snapshot")
            o.snapshot = optionValue (args, i);
        else if (arg == "--lv2")
            o.lv2 = true;
        else if (arg == "-q" || arg == "--quiet")
            o.quiet = true;
        else if (parameterOption (arg) != nullptr)
            o.changes.push_back (parseAssignment (0.0, arg.substr (2) + "=" + optionValue (args, i)));
        else if (arg.size() > 1 && arg[0] == '-')
            throw UsageError ("unknown option '" + arg + "'");
        else
            files.push_back (arg);
    }

    if (files.size() > 2)
        throw UsageError ("too many files given (expected INPUT OUTPUT)");
    if (files.size() == 1)
        throw UsageError ("no output file given");
    if (files.empty() && o.snapshot.empty())
        throw UsageError ("no input and output files given");
    if (files.size() == 2)
    {
        o.input = files[0];
        o.output = files[1];
    }

    std::stable_sort (o.changes.begin(), o.changes.end(), [] (const Change& a, const Change& b) { return a.seconds < b.seconds; });
    return o;
}

// A failure while rendering; its message is shown to the user as is.
struct RenderError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

juce::File defaultBundle (bool lv2)
{
    const juce::File built (lv2 ? QUILLMERE_BUILT_LV2 : QUILLMERE_BUILT_VST3);
    if (built.isDirectory())
        return built;
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (lv2 ? ".lv2/QuillMere.lv2" : ".vst3/QuillMere.vst3");
}

class ProgressBar
{
public:
    ProgressBar (bool enabled, juce::int64 total) : shown (enabled && isatty (STDERR_FILENO)), total (juce::jmax ((juce::int64) 1, total)) {}

    void update (juce::int64 done)
    {
        const int percent = (int) (100 * done / total);
        if (! shown || percent == lastPercent)
            return;
        lastPercent = percent;
        const int filled = percent * width / 100;
        std::cerr << "\rrendering [" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), ' ')
                  << "] " << percent << "%" << std::flush;
    }

    ~ProgressBar()
    {
        if (shown && lastPercent >= 0)
            std::cerr << "\n";
    }

private:
    static constexpr int width = 40;
    bool shown;
    juce::int64 total;
    int lastPercent = -1;
};

void setParameter (juce::AudioPluginInstance& plugin, const Change& change)
{
    if (! quillmere::host::setPlainValue (plugin, *change.parameter, change.value))
        throw RenderError ("the plug-in has no parameter " + std::string (change.parameter->name));
}

void render (const Options& o)
{
    const juce::File inputFile = juce::File::getCurrentWorkingDirectory().getChildFile (o.input);
    const juce::File outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (o.output);

    if (! inputFile.existsAsFile())
        throw RenderError ("cannot read " + o.input + ": no such file");
    if (outputFile == inputFile || (outputFile.exists() && outputFile.getLinkedTarget() == inputFile.getLinkedTarget()))
        throw RenderError ("refusing to overwrite the input file " + o.input);
    if (outputFile.isDirectory())
        throw RenderError ("cannot write " + o.output + ": it is a directory");

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (inputFile));
    if (reader == nullptr)
        throw RenderError ("cannot read " + o.input + ": not a WAV or AIFF file");
    const int inputChannels = (int) reader->numChannels;
    if (inputChannels < 1 || inputChannels > 2)
        throw RenderError (o.input + " has " + std::to_string (inputChannels) + " channels; only mono and stereo are supported");
    const double sampleRate = reader->sampleRate;

    const juce::File bundle = o.plugin.empty() ? defaultBundle (o.lv2)
                                               : juce::File::getCurrentWorkingDirectory().getChildFile (o.plugin);
    quillmere::host::PluginLoader loader;
    juce::String error;
    auto plugin = loader.load (bundle, sampleRate, o.blockSize, error);
    if (plugin == nullptr)
        throw RenderError ("cannot load the plug-in: " + error.toStdString());

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputChannels));
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    if (! plugin->setBusesLayout (layout))
        throw RenderError ("the plug-in refused a " + std::to_string (inputChannels) + "-channel input");
    plugin->prepareToPlay (sampleRate, o.blockSize);

    // Write into a temporary file that replaces the output only once complete.
    juce::TemporaryFile temporary (outputFile);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
        if (! stream->openedOk())
            throw RenderError ("cannot write " + o.output + ": " + stream->getStatus().getErrorMessage().toStdString());
        writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, 2, o.bits, {}, 0));
        if (writer == nullptr)
            throw RenderError ("cannot write " + o.output);
        stream.release(); // the writer owns it now
    }

    const juce::int64 inputLength = reader->lengthInSamples;
    const juce::int64 total = inputLength + (juce::int64) std::llround (o.tailSeconds * sampleRate);
    juce::AudioBuffer<float> buffer (2, o.blockSize);
    juce::MidiBuffer midi;
    ProgressBar progress (! o.quiet, total);

    size_t nextChange = 0;
    auto sampleOf = [sampleRate] (const Change& c) { return (juce::int64) std::llround (c.seconds * sampleRate); };

    for (juce::int64 position = 0; position < total;)
    {
        // Changes due now reach the plug-in with the block that starts here.
        while (nextChange < o.changes.size() && sampleOf (o.changes[nextChange]) <= position)
            setParameter (*plugin, o.changes[nextChange++]);

        juce::int64 end = std::min (total, position + o.blockSize);
        if (nextChange < o.changes.size())
            end = std::min (end, sampleOf (o.changes[nextChange]));
        const int numSamples = (int) (end - position);

        buffer.setSize (2, numSamples, false, false, true);
        buffer.clear();
        const int fromInput = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, inputLength - position);
        if (fromInput > 0 && ! reader->read (&buffer, 0, fromInput, position, true, inputChannels > 1))
            throw RenderError ("cannot read " + o.input + ": the file ends early or is damaged");
        if (inputChannels == 1)
            buffer.clear (1, 0, numSamples); // the plug-in's second channel is an output only

        plugin->processBlock (buffer, midi);

        if (! writer->writeFromAudioSampleBuffer (buffer, 0, numSamples))
            throw RenderError ("cannot write " + o.output + ": the disk may be full");
        position = end;
        progress.update (position);
    }

    writer.reset();
    plugin->releaseResources();
    if (! temporary.overwriteTargetFileWithTemporary())
        throw RenderError ("cannot write " + o.output);
}

// The window is drawn by the plug-in's own code in quillmere-snapshot: a
// hosted plug-in's window can only be seen on an X screen.
void snapshot (const Options& o)
{
    const auto tool = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("quillmere-snapshot");
    if (! tool.existsAsFile())
        throw RenderError ("cannot draw the window: " + tool.getFullPathName().toStdString() + " is missing");

    juce::StringArray command { tool.getFullPathName() };
    for (const auto& change : o.changes)
        if (change.seconds == 0.0)
            command.addArray ({ "--" + juce::String (change.parameter->id), juce::String (change.value) });
    command.add (juce::File::getCurrentWorkingDirectory().getChildFile (o.snapshot).getFullPathName());

    juce::ChildProcess child;
    if (! child.start (command))
        throw RenderError ("cannot run " + tool.getFullPathName().toStdString());
    const auto output = child.readAllProcessOutput();
    if (child.getExitCode() != 0)
        throw RenderError ("cannot draw the window: " + output.trim().toStdString());
}
} // namespace

int main (int argc, char** argv)
{
    const std::vector<std::string> args (argv + 1, argv + argc);
    if (std::find (args.begin(), args.end(), "-h") != args.end() || std::find (args.begin(), args.end(), "--help") != args.end())
    {
        std::cout << usage;
        return 0;
    }

    Options options;
    try
    {
        options = parse (args);
    }
    catch (const UsageError& e)
    {
        std::cerr << "quillmere-render: " << e.what() << "\n(try --help)\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    try
    {
        if (! options.input.empty())
            render (options);
        if (! options.snapshot.empty())
            snapshot (options);
    }
    catch (const RenderError& e)
    {
        std::cerr << "quillmere-render: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

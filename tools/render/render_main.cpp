// quillmere-render: renders audio files through the QuillMere plug-in, hosted
// with JUCE's own VST3 (or LV2) hosting as a DAW hosts it.

#include "audio_file.h"
#include "command_line.h"
#include "plugin_loader.h"
#include "replace_file.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <sstream>

namespace
{
using namespace quillmere::cli;
namespace audio = quillmere::audio;

// The help: the parameters' ranges and defaults come from the parameter table.
std::string usage()
{
    namespace p = quillmere::parameters;
    // Adjacent literals join into one string before each + valuesHelp (...), so every parameter
    // line shows the table's current range and default.
    return R"(usage: quillmere-render [options] INPUT OUTPUT
       quillmere-render [options] -o DIR INPUT...
       quillmere-render [options] --snapshot FILE.png

Renders INPUT through the QuillMere plug-in into OUTPUT, a stereo file at the
input's sample rate. Inputs are WAV, AIFF, FLAC, Ogg Vorbis, Opus or MP3,
mono or stereo. The output's format follows its name: .wav, .aif or .aiff,
or .flac. With -o, each INPUT renders to DIR/NAME.EXT.

parameters (starting values):
)"
           "  --entropy X            grain scatter and dry/wet, " + valuesHelp (p::entropy) + "\n"
           "  --density X            grain rate, " + valuesHelp (p::density) + "\n"
           "  --freeze on|off        hold the captured buffer " + valuesHelp (p::freeze) + "\n"
           "  --orbit HZ             rotation of the wet image, " + valuesHelp (p::orbit) + "\n"
           + R"(  --at TIME ID=VALUE     change a parameter at TIME, e.g. --at 2.5s freeze=on
                         or --at 800ms orbit=1.5; may be repeated

rendering:
  --tail SECONDS         keep rendering this long after the input ends
                         (frozen textures outlast their input); default 0
  --block-size N         samples per processing block, 1 to 65536 (default 512)
  --bits 16|24|32        output depth; 32 is floating point. By default the
                         input's: 16 or 24 bits as they were, float as float,
                         24 bits for Vorbis, Opus or MP3 input
  -o, --output-dir DIR   render every INPUT into DIR, named after it
  --format wav|aiff|flac the container of the files -o writes (default: the
                         input's where it can be written, else WAV)
  --plugin PATH          the .vst3 or .lv2 bundle to load (default: the one in
                         the build tree, else the one installed beside this
                         program in ../lib/vst3, else ~/.vst3/QuillMere.vst3)
  --lv2                  load the LV2 bundle (build tree, else ../lib/lv2,
                         else ~/.lv2)
  --snapshot FILE.png    draw the plug-in window at the starting values into a
                         PNG (no display needed)
  -q, --quiet            no progress bar
  -h, --help             show this help
  --version              show the version and the plug-in it would load

At Entropy 0 the plug-in passes audio through unchanged, and so does this
tool: 16- and 24-bit files come back with the same sample values.
)";
}

// One timed parameter value. "--entropy 0.6" becomes a Change at 0 s, and "--at 2.5s freeze=on"
// becomes one at 2.5 s.
struct Change
{
    double seconds;
    const ParameterDescription* parameter;
    float value;
    // Kept only to quote the change back in error messages.
    std::string text; // as given, such as "freeze=on"
};

struct Options
{
    std::vector<std::string> inputs;
    std::string output;    // the output file, for one input
    std::string outputDir; // -o: one output per input
    // Set only by --format, which parse accepts only together with -o.
    std::optional<audio::Container> format;
    std::string snapshot, plugin;
    bool lv2 = false, quiet = false;
    std::vector<Change> changes; // starting values are changes at 0 s
    double tailSeconds = 0.0;
    int blockSize = 512;
    // Empty means each output takes its own input's default depth.
    std::optional<int> bits;
};

// Splits at the first '=': "orbit=1.5" gives id "orbit" and value "1.5". An unknown id or a bad
// value throws UsageError from parameter or parameterValue.
Change parseAssignment (double seconds, const std::string& text)
{
    const auto equals = text.find ('=');
    if (equals == std::string::npos)
        throw UsageError ("bad change '" + text + "' (expected ID=VALUE, such as freeze=on)");
    const auto id = text.substr (0, equals);
    const auto& p = parameter (id);
    return { seconds, &p, parameterValue (p, text.substr (equals + 1)), text };
}

Options parse (const std::vector<std::string>& args)
{
    Options o;
    std::vector<std::string> files;
    // optionValue moves i past each value it takes, so an option's value is never mistaken for a
    // file name.
    for (size_t i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        if (arg == "--at")
        {
            // The time is read before the assignment, so "--at" consumes the two arguments that
            // follow it, in that order.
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
            // The whole-number check admits 16 to 32 first; then only three depths pass, so "20"
            // gets the more specific message.
            const int bits = parseWholeNumber (arg, optionValue (args, i), 16, 32);
            if (bits != 16 && bits != 24 && bits != 32)
                throw UsageError ("bad value '" + std::to_string (bits) + "' for --bits (expected 16, 24 or 32)");
            o.bits = bits;
        }
        else if (arg == "-o" || arg == "--output-dir")
            o.outputDir = optionValue (args, i);
        else if (arg == "--format")
        {
            const auto name = optionValue (args, i);
            // The name is looked up as if it were a file extension. "aif" is refused even though
            // it maps to a container, so only wav, aiff or flac are accepted.
            o.format = audio::containerForName ("." + name);
            if (! o.format || name == "aif")
                throw UsageError ("bad value '" + name + "' for --format (expected wav, aiff or flac)");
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

    if (! o.outputDir.empty())
    {
        if (files.empty())
            throw UsageError ("no input files given for -o " + o.outputDir);
        o.inputs = files;
        if (o.format)
            if (const auto why = audio::whyUnwritable ({ *o.format, o.bits.value_or (24) }); ! why.empty())
                throw UsageError (why);
    }
    else
    {
        if (o.format)
            throw UsageError ("--format is for -o DIR; a single output takes its format from its name");
        // Without -o, exactly two files mean INPUT OUTPUT. No files at all is accepted only
        // alongside --snapshot.
        if (files.size() > 2)
            throw UsageError ("too many files given (expected INPUT OUTPUT, or -o DIR INPUT...)");
        if (files.size() == 1)
            throw UsageError ("no output file given");
        if (files.empty() && o.snapshot.empty())
            throw UsageError ("no input and output files given");
        if (files.size() == 2)
        {
            o.inputs = { files[0] };
            o.output = files[1];
            const auto container = audio::containerForName (o.output);
            if (! container)
                throw UsageError ("cannot tell the output format from '" + o.output + "' (expected a .wav, .aif, .aiff or .flac name)");
            if (const auto why = audio::whyUnwritable ({ *container, o.bits.value_or (24) }); ! why.empty())
                throw UsageError (why);
        }
    }

    // The sort is stable, so changes at the same time keep their command-line order and the later
    // one wins: "--entropy 0.2 --at 0s entropy=0.7" starts at 0.7.
    std::stable_sort (o.changes.begin(), o.changes.end(), [] (const Change& a, const Change& b) { return a.seconds < b.seconds; });
    return o;
}

// A failure while rendering one file; its message is shown to the user as is.
struct RenderError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

juce::File fileNamed (const std::string& path)
{
    // Relative paths resolve against the working directory; absolute paths stand as given.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Where this program's file is, however it was started: JUCE's
// currentExecutableFile goes by the name it was started with, which is only
// "quillmere-render" when it was found on the PATH.
juce::File thisProgram()
{
    return juce::File::getSpecialLocation (juce::File::hostApplicationPath);
}

// The bundle named by --plugin; else the one in the build tree, the one
// installed beside this program (by the package, under /usr), or the user's.
juce::File bundleToLoad (const Options& o)
{
    if (! o.plugin.empty())
        return fileNamed (o.plugin);
#if defined(QUILLMERE_BUILT_VST3)
    // The build-tree paths exist only when the build defines them. If that folder is missing, the
    // search falls through to the installed copy.
    const juce::File built (o.lv2 ? QUILLMERE_BUILT_LV2 : QUILLMERE_BUILT_VST3);
    if (built.isDirectory())
        return built;
#endif
    const auto name = o.lv2 ? "lv2/QuillMere.lv2" : "vst3/QuillMere.vst3";
    // For /usr/bin/quillmere-render this is /usr/lib/vst3/QuillMere.vst3: the program's folder is
    // /usr/bin, its sibling "lib" is /usr/lib, and the bundle's name is appended.
    const auto installed = thisProgram().getParentDirectory().getSiblingFile ("lib").getChildFile (name);
    if (installed.isDirectory())
        return installed;
    // The last resort is ~/.vst3/QuillMere.vst3 or ~/.lv2/QuillMere.lv2. It is returned whether or
    // not it exists, and load reports a missing bundle.
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (juce::String (".") + name);
}

// quillmere-snapshot beside this program, or where the package keeps it.
juce::File snapshotTool()
{
    const auto here = thisProgram();
    const auto sibling = here.getSiblingFile ("quillmere-snapshot");
    if (sibling.existsAsFile())
        return sibling;
    // For /usr/bin/quillmere-render this is /usr/lib/quillmere/quillmere-snapshot.
    return here.getParentDirectory().getSiblingFile ("lib").getChildFile ("quillmere/quillmere-snapshot");
}

std::string seconds (double s)
{
    std::ostringstream text;
    // Rounded to milliseconds, so 2.5004 prints as "2.5 s".
    text << std::round (s * 1000.0) / 1000.0 << " s";
    return text.str();
}

// One input and where it goes, checked before anything is rendered.
struct Job
{
    std::string input, output;
    std::unique_ptr<audio::Reader> reader;
    audio::OutputFormat format {};
    // Input frames plus tail frames, fixed here and used as the render's length and for the
    // progress total.
    std::int64_t totalFrames = 0;
};

Job prepareJob (const Options& o, const std::string& input, const std::string& output, const std::vector<juce::File>& allInputs)
{
    Job job;
    job.input = input;
    const juce::File inputFile = fileNamed (input);
    if (! inputFile.existsAsFile())
        throw RenderError ("cannot read " + input + ": no such file");

    std::string error;
    job.reader = audio::Reader::open (inputFile.getFullPathName().toStdString(), error);
    if (job.reader == nullptr)
        throw RenderError ("cannot read " + input + ": " + error);
    const int channels = job.reader->channels();
    if (channels < 1 || channels > 2)
        throw RenderError (input + " has " + std::to_string (channels) + " channels; only mono and stereo are supported");

    job.output = output;
    if (job.output.empty()) // -o DIR: named after the input
    {
        // The output container is --format if given, else the input's own. Inputs whose container
        // cannot be written (other) fall back to WAV.
        const auto container = o.format ? *o.format
                             : job.reader->container() == audio::Container::other ? audio::Container::wav
                                                                                   : job.reader->container();
        job.output = juce::File (fileNamed (o.outputDir).getChildFile (inputFile.getFileNameWithoutExtension()
                                 + "." + audio::extensionOf (container))).getFullPathName().toStdString();
    }
    // The depth is --bits if given, else the reader's default for this input.
    job.format = { *audio::containerForName (job.output), o.bits.value_or (job.reader->defaultOutputBits()) };
    if (const auto why = audio::whyUnwritable (job.format); ! why.empty())
        throw RenderError ("cannot render " + input + ": " + why);

    const juce::File outputFile = fileNamed (job.output);
    // Both the paths and, for an output that already exists, the resolved link targets are
    // compared, so a link to an input counts as that input.
    for (const auto& other : allInputs)
        if (outputFile == other || (outputFile.exists() && outputFile.getLinkedTarget() == other.getLinkedTarget()))
            throw RenderError ("refusing to overwrite the input file " + other.getFullPathName().toStdString());
    if (outputFile.isDirectory())
        throw RenderError ("cannot write " + job.output + ": it is a directory");

    const double rate = job.reader->sampleRate();
    const auto inputFrames = job.reader->frames();
    // The tail is counted in frames at the input's rate: 2 s at 48 kHz adds 96000.
    job.totalFrames = inputFrames + (std::int64_t) std::llround (o.tailSeconds * rate);
    for (const auto& change : o.changes)
        if (change.seconds > 0.0 && (std::int64_t) std::llround (change.seconds * rate) >= job.totalFrames)
            throw RenderError ("the change at " + seconds (change.seconds) + " (" + change.text + ") comes after "
                               + input + " ends: its render is " + seconds ((double) job.totalFrames / rate) + " long ("
                               + seconds ((double) inputFrames / rate) + " of input and a tail of " + seconds (o.tailSeconds)
                               + "); --tail makes it longer");
    return job;
}

// One bar for the whole run, on the terminal only.
class ProgressBar
{
public:
    // The total is at least 1, so the percentage never divides by zero when every input is empty.
    ProgressBar (bool enabled, std::int64_t total) : shown (enabled && isatty (STDERR_FILENO)), total (std::max ((std::int64_t) 1, total)) {}

    void advance (std::int64_t frames)
    {
        done += frames;
        // An integer percent: 72000 of 144000 frames gives 50, drawn as 50 * 40 / 100 = 20 '#' and
        // 20 spaces.
        const int percent = (int) (100 * done / total);
        // Frames are counted even while the bar is hidden; it is redrawn only when the percent
        // changes.
        if (! shown || percent == lastPercent)
            return;
        lastPercent = percent;
        const int filled = percent * width / 100;
        std::cerr << "\rrendering [" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), ' ')
                  << "] " << percent << "%" << std::flush;
    }

    // A message on a line of its own, with the bar drawn again below it.
    void say (const std::string& message)
    {
        // The bar's line is at most 57 characters ("rendering [", 40 cells, "] 100%"), so 60
        // spaces wipe it before the message is printed.
        if (shown && lastPercent >= 0)
            std::cerr << "\r" << std::string (width + 20, ' ') << "\r";
        std::cerr << "quillmere-render: " << message << "\n";
        if (shown && lastPercent >= 0)
        {
            // Resetting lastPercent makes advance (0) redraw the bar at the current percent.
            lastPercent = -1;
            advance (0);
        }
    }

    ~ProgressBar()
    {
        // Ends the bar's line so that the shell prompt starts on a new one.
        if (shown && lastPercent >= 0)
            std::cerr << "\n";
    }

private:
    static constexpr int width = 40;
    bool shown;
    std::int64_t total, done = 0;
    int lastPercent = -1;
};

void setParameter (juce::AudioPluginInstance& plugin, const Change& change)
{
    if (! quillmere::host::setPlainValue (plugin, *change.parameter, change.value))
        throw RenderError ("the plug-in has no parameter " + std::string (change.parameter->name));
}

void render (const Options& o, Job& job, ProgressBar& progress)
{
    auto& reader = *job.reader;
    const int inputChannels = reader.channels();
    const double sampleRate = reader.sampleRate();

    // A fresh instance for every file, so that each render is what it would be alone.
    quillmere::host::PluginLoader loader;
    juce::String loadError;
    // The instance is declared after its loader, so it is destroyed first.
    auto plugin = loader.load (bundleToLoad (o), sampleRate, o.blockSize, loadError);
    if (plugin == nullptr)
        throw RenderError ("cannot load the plug-in: " + loadError.toStdString());

    // A mono file goes in as mono; where the format only offers a stereo
    // input (LV2), it feeds both sides, which the plug-in hears the same way.
    juce::AudioProcessor::BusesLayout layout;
    // canonicalChannelSet (1) is mono and (2) is stereo.
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputChannels));
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    bool monoOnBothSides = false;
    if (! plugin->setBusesLayout (layout))
    {
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
        // Only a mono input may fall back to a stereo bus. A stereo input was already refused as
        // stereo, so retrying fails and throws.
        monoOnBothSides = inputChannels == 1 && plugin->setBusesLayout (layout);
        if (! monoOnBothSides)
            throw RenderError ("the plug-in refused a " + std::to_string (inputChannels) + "-channel input");
    }
    // Called after the layout is settled, so the plug-in prepares for the channel counts it will
    // receive.
    plugin->prepareToPlay (sampleRate, o.blockSize);

    // The output appears only once its render is complete.
    const bool written = writeReplacing (fileNamed (job.output), [&] (const juce::File& temporary)
    {
        std::string error;
        auto writer = audio::Writer::create (temporary.getFullPathName().toStdString(), job.format, sampleRate, 2, error);
        if (writer == nullptr)
            throw RenderError ("cannot write " + job.output + ": " + error);

        const std::int64_t inputLength = reader.frames();
        // Always two channels: the plug-in writes its stereo output into the same buffer it reads
        // from.
        juce::AudioBuffer<float> buffer (2, o.blockSize);
        juce::MidiBuffer midi;
        size_t nextChange = 0;
        auto sampleOf = [sampleRate] (const Change& c) { return (std::int64_t) std::llround (c.seconds * sampleRate); };

        // The loop runs until the input and its tail are done. Each pass applies the changes now
        // due, processes one block and appends it to the file.
        for (std::int64_t position = 0; position < job.totalFrames;)
        {
            // Changes due now reach the plug-in with the block that starts here.
            while (nextChange < o.changes.size() && sampleOf (o.changes[nextChange]) <= position)
                setParameter (*plugin, o.changes[nextChange++]);

            // A block ends early at the next change so that the change lands on its exact sample.
            // With a block size of 512 and a change at 1000, the blocks are 0–512 and 512–1000,
            // then 1000–1512 once the change is applied.
            std::int64_t end = std::min (job.totalFrames, position + o.blockSize);
            if (nextChange < o.changes.size())
                end = std::min (end, sampleOf (o.changes[nextChange]));
            const int numSamples = (int) (end - position);

            // Keeps no old content, clears no extra space and avoids reallocating, so a shorter
            // block reuses the same memory.
            buffer.setSize (2, numSamples, false, false, true);
            buffer.clear();
            // The frames still left in the input, and 0 during the tail. With 1000 input frames at
            // position 768 and 512-sample blocks, 232 are read and the rest of the block stays
            // silent.
            const int fromInput = (int) std::clamp (inputLength - position, (std::int64_t) 0, (std::int64_t) numSamples);
            if (fromInput > 0 && reader.read (buffer.getArrayOfWritePointers(), fromInput) != fromInput)
                throw RenderError ("cannot read " + job.input + ": the file ends early or is damaged");
            if (monoOnBothSides)
                buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
            else if (inputChannels == 1)
                buffer.clear (1, 0, numSamples); // the plug-in's second channel is an output only

            plugin->processBlock (buffer, midi);

            // Both channels of every block are written, the tail included.
            if (! writer->write (buffer.getArrayOfReadPointers(), numSamples))
                throw RenderError ("cannot write " + job.output + ": the disk may be full");
            progress.advance (end - position);
            position = end;
        }
        // close's result becomes writeReplacing's result. A RenderError thrown above leaves
        // writeReplacing before any replacement, so the target keeps its old contents.
        return writer->close();
    });
    plugin->releaseResources();
    if (! written)
        throw RenderError ("cannot write " + job.output);
}

// The window is drawn by the plug-in's own code in quillmere-snapshot: a
// hosted plug-in's window can only be seen on an X screen.
void snapshot (const Options& o)
{
    const auto tool = snapshotTool();
    if (! tool.existsAsFile())
        throw RenderError ("cannot draw the window: " + tool.getFullPathName().toStdString() + " is missing");

    juce::StringArray command { tool.getFullPathName() };
    for (const auto& change : o.changes)
        if (change.seconds == 0.0)
            command.addArray ({ "--" + juce::String (change.parameter->id), juce::String (change.value) });
    command.add (fileNamed (o.snapshot).getFullPathName());

    juce::ChildProcess child;
    if (! child.start (command))
        throw RenderError ("cannot run " + tool.getFullPathName().toStdString());
    // The child's collected output becomes the error message if it exits with a non-zero status.
    const auto output = child.readAllProcessOutput();
    if (child.getExitCode() != 0)
        throw RenderError ("cannot draw the window: " + output.trim().toStdString());
}

// The renderer's version, and the plug-in it would load as that plug-in names itself.
void printVersion (const Options& o)
{
    std::cout << "quillmere-render " << QUILLMERE_VERSION << "\n";
    const auto bundle = bundleToLoad (o);
    quillmere::host::PluginLoader loader;
    juce::String error;
    // 44100 Hz and 512 serve only to create an instance so it can describe itself; nothing is
    // processed.
    if (const auto plugin = loader.load (bundle, 44100.0, 512, error))
    {
        const auto description = plugin->getPluginDescription();
        std::cout << "plug-in: " << description.name << " " << description.version << " by " << description.manufacturerName
                  << " (" << description.pluginFormatName << "), " << bundle.getFullPathName() << "\n";
    }
    else
    {
        std::cout << "plug-in: none loadable at " << bundle.getFullPathName() << " (" << error << ")\n";
    }
}

// Renders every job it can, naming each file that fails; false if any did.
bool renderAll (const Options& o)
{
    // Every input is resolved up front, so prepareJob can refuse an output that would overwrite
    // any input, not just its own.
    std::vector<juce::File> inputFiles;
    for (const auto& input : o.inputs)
        inputFiles.push_back (fileNamed (input));

    bool allRendered = true;
    std::vector<Job> jobs;
    std::vector<juce::File> outputs;
    for (const auto& input : o.inputs)
    {
        try
        {
            auto job = prepareJob (o, input, o.output, inputFiles);
            const juce::File output = fileNamed (job.output);
            // Under -o, a/take.wav and b/take.wav both map to DIR/take.wav; the first keeps it and
            // the second is reported and skipped.
            if (std::find (outputs.begin(), outputs.end(), output) != outputs.end())
                throw RenderError ("cannot render " + input + ": another input already renders to " + job.output);
            outputs.push_back (output);
            jobs.push_back (std::move (job));
        }
        catch (const RenderError& e)
        {
            std::cerr << "quillmere-render: " << e.what() << "\n";
            allRendered = false;
        }
    }

    // The folder is created only when at least one job is ready to render.
    if (! o.outputDir.empty() && ! jobs.empty() && ! fileNamed (o.outputDir).createDirectory())
    {
        std::cerr << "quillmere-render: cannot create the folder " << o.outputDir << "\n";
        return false;
    }

    std::int64_t total = 0;
    for (const auto& job : jobs)
        total += job.totalFrames;
    // One bar spans the frames of all jobs, so its percent covers the whole run.
    ProgressBar progress (! o.quiet, total);
    for (auto& job : jobs)
    {
        try
        {
            // A file that fails is reported through the bar, and the remaining files still render.
            render (o, job, progress);
        }
        catch (const RenderError& e)
        {
            progress.say (e.what());
            allRendered = false;
        }
    }
    return allRendered;
}
} // namespace

int main (int argc, char** argv)
{
    const std::vector<std::string> args (argv + 1, argv + argc);
    const auto given = [&args] (const char* option) { return std::find (args.begin(), args.end(), option) != args.end(); };
    // Help is checked before any parsing, so it works whatever else is given.
    if (given ("-h") || given ("--help"))
    {
        std::cout << usage();
        return 0;
    }

    Options options;
    try
    {
        if (given ("--version"))
        {
            // Only the options that choose the bundle count here.
            for (size_t i = 0; i < args.size(); ++i)
                if (args[i] == "--plugin")
                    options.plugin = optionValue (args, i);
            // Only the presence of --lv2 is checked; the rest of the command line is not parsed
            // for --version.
            options.lv2 = given ("--lv2");
            juce::ScopedJuceInitialiser_GUI juceInitialiser;
            printVersion (options);
            return 0;
        }
        options = parse (args);
    }
    catch (const UsageError& e)
    {
        std::cerr << "quillmere-render: " << e.what() << "\n(try --help)\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // A snapshot-only run has no inputs and counts as rendered.
    bool succeeded = options.inputs.empty() || renderAll (options);
    if (! options.snapshot.empty())
    {
        try
        {
            snapshot (options);
        }
        catch (const RenderError& e)
        {
            std::cerr << "quillmere-render: " << e.what() << "\n";
            succeeded = false;
        }
    }
    // 0 when every file and any snapshot succeeded, 1 when any failed; usage errors have already
    // exited with 2.
    return succeeded ? 0 : 1;
}

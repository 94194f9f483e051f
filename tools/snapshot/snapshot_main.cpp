// quillmere-snapshot: draws the plug-in window at given parameter values into
// a PNG, in-process and without a display.

#include "ui/PluginEditor.h"
#include "command_line.h"
#include "png_file.h"

#include <iostream>

namespace
{
// The help: the parameters' ranges and defaults come from the parameter table.
std::string usage()
{
    namespace p = quillmere::parameters;
    using quillmere::cli::valuesHelp;
    return R"(usage: quillmere-snapshot [options] OUTPUT.png

Draws the QuillMere window at the given parameter values into a PNG file.
No display is needed.

options:
)"
           "  --entropy X      " + valuesHelp (p::entropy) + "\n"
           "  --density X      " + valuesHelp (p::density) + "\n"
           "  --freeze on|off  " + valuesHelp (p::freeze) + "\n"
           "  --orbit HZ       " + valuesHelp (p::orbit) + "\n"
           + R"(  --time SECONDS   how long the animation has run (default 3)
  --seed N         seed of the particle animation (default 1)
  -h, --help       show this help
)";
}

struct Options
{
    // Parameter settings in command-line order, holding plain values rather than normalised ones.
    // If an option is repeated, the last value wins because main applies them in order.
    std::vector<std::pair<const quillmere::ParameterDescription*, float>> values;
    double seconds = 3.0;
    juce::int64 seed = 1;
    std::string output;
};

Options parse (const std::vector<std::string>& args)
{
    using namespace quillmere::cli;
    Options options;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        if (const auto* p = parameterOption (arg))
        {
            options.values.emplace_back (p, parameterValue (*p, optionValue (args, i)));
        }
        else if (arg == "--time")
        {
            options.seconds = parseTime (optionValue (args, i));
        }
        else if (arg == "--seed")
        {
            const auto text = optionValue (args, i);
            const auto seed = parseNumber (text);
            // The seed must be a whole number: "7" passes because floor(7) equals 7, while "2.5"
            // fails because floor gives 2.
            if (! seed || *seed != std::floor (*seed))
                throw UsageError ("bad seed '" + text + "' (expected a whole number)");
            options.seed = (juce::int64) *seed;
        }
        else if (arg.rfind ("-", 0) == 0 && arg.size() > 1)
        {
            throw UsageError ("unknown option '" + arg + "'");
        }
        else if (options.output.empty())
        {
            options.output = arg;
        }
        else
        {
            throw UsageError ("more than one output file given");
        }
    }
    if (options.output.empty())
        throw UsageError ("no output file given");
    return options;
}
} // namespace

int main (int argc, char** argv)
{
    const std::vector<std::string> args (argv + 1, argv + argc);
    // Help is checked before parsing, because parse would otherwise reject "-h" as an unknown
    // option or fail on other bad arguments.
    for (const auto& arg : args)
    {
        if (arg == "-h" || arg == "--help")
        {
            std::cout << usage();
            return 0;
        }
    }

    Options options;
    try
    {
        options = parse (args);
    }
    catch (const quillmere::cli::UsageError& e)
    {
        std::cerr << "quillmere-snapshot: " << e.what() << "\n(try --help)\n";
        // Usage errors exit with 2, and a failed write exits with 1.
        return 2;
    }

    // JUCE's GUI subsystem must be initialised before the processor and editor are built, and it
    // outlives both.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    QuillMereAudioProcessor processor;
    for (const auto& [parameter, value] : options.values)
        processor.parameterState.getParameter (parameter->id)->setValueNotifyingHost (parameter->toNormalised (value));

    juce::Image image;
    {
        QuillMereAudioProcessorEditor editor (processor, juce::Random (options.seed));
        editor.stopTimer(); // ticks are driven here, not by the clock
        // The animation is stepped at 30 ticks per simulated second: the default 3 s gives 90
        // ticks, and 0.5 s gives 15.
        for (int tick = 0; tick < juce::roundToInt (options.seconds * 30.0); ++tick)
            editor.timerCallback();
        image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    }

    // A relative output path resolves against the current working directory.
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (options.output);
    if (! quillmere::cli::writePngReplacing (file, image))
    {
        std::cerr << "quillmere-snapshot: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}

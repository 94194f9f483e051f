// quillmere-icon: draws the desktop icon, the window's emblem on a clear
// background, as a square PNG of the given size.

#include "command_line.h"
#include "png_file.h"
#include "ui/PluginEditor.h"

#include <iostream>

namespace
{
const char* const usage = R"(usage: quillmere-icon SIZE OUTPUT.png

Draws QuillMere's icon (the emblem of its window) into a SIZE x SIZE PNG with
a transparent background. SIZE is 8 to 1024 pixels.

  -h, --help      show this help
  --version       show the version
)";

// The emblem with its shadow and outline spans about 151 x 155 pixels around
// a point 2.5 right of and 5.5 above its centre; this leaves a small margin.
constexpr float emblemSpan = 160.0f;
const juce::Point<float> emblemMiddle { 2.5f, -5.5f };
} // namespace

int main (int argc, char** argv)
{
    using namespace quillmere::cli;
    const std::vector<std::string> args (argv + 1, argv + argc);
    if (std::find (args.begin(), args.end(), "-h") != args.end() || std::find (args.begin(), args.end(), "--help") != args.end())
    {
        std::cout << usage;
        return 0;
    }
    if (std::find (args.begin(), args.end(), "--version") != args.end())
    {
        std::cout << "quillmere-icon " << QUILLMERE_VERSION << "\n";
        return 0;
    }

    int size = 0;
    try
    {
        if (args.size() != 2)
            throw UsageError ("expected SIZE and OUTPUT.png");
        size = parseWholeNumber ("SIZE", args[0], 8, 1024);
    }
    catch (const UsageError& e)
    {
        std::cerr << "quillmere-icon: " << e.what() << "\n(try --help)\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::Image image (juce::Image::ARGB, size, size, true);
    {
        juce::Graphics g (image);
        const float scale = (float) size / emblemSpan;
        g.addTransform (juce::AffineTransform::translation (-emblemMiddle.x, -emblemMiddle.y)
                            .scaled (scale)
                            .translated ((float) size / 2.0f, (float) size / 2.0f));
        QuillMereAudioProcessorEditor::drawEmblem (g, {}, false, 0.0f, 0.0f);
    }

    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
    if (! writePngReplacing (file, image))
    {
        std::cerr << "quillmere-icon: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}

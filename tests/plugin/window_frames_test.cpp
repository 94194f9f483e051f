// The window as the X server shows it, frame after frame: whatever the editor
// repaints and whatever it leaves alone, each frame on the screen must be the
// picture the window has always drawn for that frame. The reference frames
// (one hash per frame, and the last frame of each sequence as a PNG to look
// at) were recorded from the window that repainted everything every frame,
// one set per JUCE major version (frames/juce7, frames/juce8: JUCE 8 shapes
// and places text differently). QUILLMERE_RECORD_FRAMES=1 records them again,
// into the source tree, for the JUCE this is built with.

#include "message_loop.h"
#include "ui/PluginEditor.h"
#include "processor_parameters.h"
#include "render_helpers.h"

#include <functional>

#include <X11/Xlib.h> // after gtest: Xlib's macros clash with its names
#include <X11/Xutil.h>
#include "x_errors.h"

#include <map>

namespace
{
constexpr int particleSeed = 5;

// A change of one control before a frame, as the host's automation makes it.
struct Change
{
    int frame;
    const quillmere::ParameterDescription* parameter;
    float value;
};

struct Sequence
{
    const char* name;
    Controls controls; // from the first frame
    int frames;
    std::vector<Change> changes;
};

// The scheme is chosen before the window opens: today's window drew again
// after a scheme change (its switch recoloured during the paint), which made
// the random stream of later frames depend on timing.
const Sequence sequences[] = {
    { "defaults", Controls {}, 60, {} },
    { "busiest", Controls { 1.0f, 1.0f, false, 5.0f }, 60, {} },
    { "frozen", Controls { 1.0f, 1.0f, true, 5.0f }, 45, {} },
    { "still", Controls { 0.0f, 1.0f, true, 0.0f }, 40, {} },
    { "turned",
      Controls {},
      60,
      { { 15, &parameters::entropy, 0.7f },
        { 30, &parameters::orbit, 3.0f },
        { 45, &parameters::density, 1.0f },
        { 45, &parameters::entropy, 0.2f } } },
};

// A window's pixels as the X server holds them, 0xRRGGBB row by row.
struct Pixels
{
    int width = 0, height = 0;
    std::vector<juce::uint32> rgb;

    juce::Image toImage() const
    {
        juce::Image image (juce::Image::RGB, width, height, false);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt (x, y, juce::Colour (0xff000000u | rgb[(size_t) (y * width + x)]));
        return image;
    }
};

juce::uint64 hashOf (const Pixels& pixels)
{
    juce::uint64 hash = 14695981039346656037ull; // FNV-1a over the bytes R, G, B of each pixel
    for (const auto rgb : pixels.rgb)
        for (int shift = 16; shift >= 0; shift -= 8)
            hash = (hash ^ ((rgb >> shift) & 0xffu)) * 1099511628211ull;
    return hash;
}

// The editor as a host holds it: a child of the host's window, scaled by the
// host for a HiDPI screen. The window is one column wider than the editor: a
// paint of that column alone never paints the editor, so the test can wait
// for the X server without changing what the editor draws.
class HostWindow : public juce::Component
{
public:
    HostWindow (juce::AudioProcessorEditor& e, float scale) : editor (e)
    {
        setOpaque (true);
        addAndMakeVisible (editor);
        editor.setScaleFactor (scale);
        const auto scaled = editor.getBoundsInParent();
        setBounds (0, 0, scaled.getWidth() + 1, scaled.getHeight());
        addToDesktop (0);
        setVisible (true);
    }

    ~HostWindow() override
    {
        XCloseDisplay (display);
        removeFromDesktop();
        removeChildComponent (&editor);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::grey); }
    void paintOverChildren (juce::Graphics&) override { ++paints; }

    // Paints what the editor asked for, then the spare column once more: that
    // paint waits for the X server to finish the one before, so the editor's
    // pixels can then be read as the screen shows them.
    Pixels showFrame()
    {
        paintSpareColumn();
        paintSpareColumn();
        return read();
    }

private:
    void paintSpareColumn()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        const int before = paints;
        repaint (getWidth() - 1, 0, 1, getHeight());
        getPeer()->performAnyPendingRepaintsNow();
        while (paints == before && std::chrono::steady_clock::now() < deadline)
            pumpMessagesFor (std::chrono::milliseconds (1));
    }

    Pixels read()
    {
        const int width = getWidth() - 1, height = getHeight();
        Pixels pixels { width, height, {} };
        const auto window = (::Window) (juce::pointer_sized_uint) getPeer()->getNativeHandle();
        XSync (display, False);
        if (auto* image = XGetImage (display, window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap))
        {
            pixels.rgb.resize ((size_t) (width * height));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    pixels.rgb[(size_t) (y * width + x)] =
                        (image->bits_per_pixel == 32 ? reinterpret_cast<const juce::uint32*> (image->data + y * image->bytes_per_line)[x]
                                                     : (juce::uint32) XGetPixel (image, x, y))
                        & 0xffffffu;
            XDestroyImage (image);
        }
        return pixels;
    }

    juce::AudioProcessorEditor& editor;
    Display* display = XOpenDisplay (nullptr);
    int paints = 0;
};

const juce::File referenceFolder { QUILLMERE_REFERENCE_FRAMES };
const juce::File hashFile = referenceFolder.getChildFile ("frames.txt");

juce::String keyOf (const Sequence& s, int scale, int frame)
{
    return juce::String (s.name) + " x" + juce::String (scale) + " " + juce::String (frame);
}

juce::File lastFramePicture (const Sequence& s, int scale)
{
    return referenceFolder.getChildFile (juce::String (s.name) + "_x" + juce::String (scale) + ".png");
}

std::map<juce::String, juce::String> readHashes()
{
    std::map<juce::String, juce::String> hashes;
    juce::StringArray lines;
    hashFile.readLines (lines);
    for (const auto& line : lines)
        if (line.isNotEmpty())
            hashes[line.upToLastOccurrenceOf (" ", false, false)] = line.fromLastOccurrenceOf (" ", false, false);
    return hashes;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

// Where two frames differ, for a failure to show.
juce::String differences (const juce::Image& actual, const juce::Image& expected)
{
    if (actual.getBounds() != expected.getBounds())
        return "size " + actual.getBounds().toString() + " instead of " + expected.getBounds().toString();
    juce::Rectangle<int> area;
    int count = 0;
    for (int y = 0; y < actual.getHeight(); ++y)
        for (int x = 0; x < actual.getWidth(); ++x)
            if (actual.getPixelAt (x, y) != expected.getPixelAt (x, y))
                area = count++ == 0 ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
    return juce::String (count) + " pixels differ, within " + area.toString();
}

struct Run
{
    std::vector<juce::uint64> hashes;
    juce::Image last;
};

// `expected` gives the reference hash of a frame, or "" while recording. A
// frame read back unlike its reference is read once more after the X server
// has had a moment: what the editor drew does not change between the reads,
// so only a read that raced the server can come out different.
Run play (const Sequence& s, int scale, const std::function<juce::String (int frame)>& expected)
{
    QuillMereAudioProcessor processor;
    setControls (processor, s.controls);
    QuillMereAudioProcessorEditor editor (processor, juce::Random (particleSeed));
    editor.stopTimer(); // the frames come from this test, one at a time

    Run run;
    HostWindow window (editor, (float) scale);
    // Mapped, and its first paints shown: the switch takes its scheme's
    // colours in the first, and draws itself again after it.
    pumpMessagesFor (std::chrono::milliseconds (300));
    window.showFrame();
    window.showFrame();

    for (int frame = 1; frame <= s.frames; ++frame)
    {
        for (const auto& change : s.changes)
            if (change.frame == frame)
                setPlain (processor, *change.parameter, change.value);
        editor.timerCallback();
        const auto pixels = window.showFrame();
        if (pixels.rgb.empty())
        {
            ADD_FAILURE() << "the window could not be read back: the X screen must be at least " << window.getWidth()
                          << " x " << window.getHeight() << " pixels";
            return run;
        }
        auto shown = pixels;
        if (const auto reference = expected (frame);
            reference.isNotEmpty() && juce::String::toHexString ((juce::int64) hashOf (shown)) != reference)
        {
            pumpMessagesFor (std::chrono::milliseconds (100));
            shown = window.showFrame();
        }
        run.hashes.push_back (hashOf (shown));
        if (frame == s.frames)
            run.last = shown.toImage();
    }
    return run;
}
} // namespace

TEST (WindowOnScreen, EveryFrameIsTheReferenceFrame)
{
    ignoreHarmlessXErrors();
    const bool recording = juce::SystemStats::getEnvironmentVariable ("QUILLMERE_RECORD_FRAMES", {}).isNotEmpty();
    const auto reference = readHashes();
    juce::String recorded;

    for (const auto& s : sequences)
        for (const int scale : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (s.name) + " at scale " + juce::String (scale));
            const auto run = play (s, scale, [&] (int frame) {
                const auto found = reference.find (keyOf (s, scale, frame));
                return recording || found == reference.end() ? juce::String() : found->second;
            });
            ASSERT_EQ ((int) run.hashes.size(), s.frames);
            ASSERT_EQ (run.last.getWidth(), 740 * scale);

            if (recording)
            {
                for (int frame = 1; frame <= s.frames; ++frame)
                    recorded << keyOf (s, scale, frame) << " " << juce::String::toHexString ((juce::int64) run.hashes[(size_t) frame - 1]) << "\n";
                ASSERT_TRUE (writePng (run.last, lastFramePicture (s, scale)));
                continue;
            }

            for (int frame = 1; frame <= s.frames; ++frame)
            {
                const auto expected = reference.find (keyOf (s, scale, frame));
                ASSERT_NE (expected, reference.end()) << "no reference for frame " << frame << " in " << hashFile.getFullPathName();
                EXPECT_EQ (juce::String::toHexString ((juce::int64) run.hashes[(size_t) frame - 1]), expected->second) << "frame " << frame;
            }
            const auto picture = juce::ImageFileFormat::loadFrom (lastFramePicture (s, scale));
            ASSERT_TRUE (picture.isValid());
            if (! sameImage (run.last.convertedToFormat (juce::Image::ARGB), picture.convertedToFormat (juce::Image::ARGB)))
            {
                const auto saved = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                       .getChildFile (lastFramePicture (s, scale).getFileName());
                writePng (run.last, saved);
                ADD_FAILURE() << "the last frame differs from " << lastFramePicture (s, scale).getFullPathName() << ": "
                              << differences (run.last.convertedToFormat (juce::Image::ARGB), picture.convertedToFormat (juce::Image::ARGB))
                              << "; this run's frame is " << saved.getFullPathName();
            }
        }

    if (recording)
    {
        ASSERT_TRUE (hashFile.replaceWithText (recorded));
    }
}

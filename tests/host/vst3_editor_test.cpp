// The plug-in window as a DAW shows it: the hosted editor embeds the plug-in's
// own X window, so it is checked by reading the X screen (Xvfb in CI).

#include "hosted_plugin.h"
#include "message_loop.h"

#include <X11/Xlib.h> // after gtest: Xlib's macros clash with its names
#include <X11/Xutil.h>

namespace
{
// RGB pixels of a screen area, read back from the X server.
class ScreenGrab
{
public:
    explicit ScreenGrab (juce::Rectangle<int> area) : bounds (area)
    {
        display = XOpenDisplay (nullptr);
        if (display != nullptr)
            image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                               (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    }

    ~ScreenGrab()
    {
        if (image != nullptr)
            XDestroyImage (image);
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool ok() const { return image != nullptr; }
    juce::uint32 rgb (int x, int y) const { return (juce::uint32) XGetPixel (image, x, y) & 0xffffffu; }

    int count (juce::uint32 colour) const
    {
        int n = 0;
        for (int y = 0; y < bounds.getHeight(); ++y)
            for (int x = 0; x < bounds.getWidth(); ++x)
                n += rgb (x, y) == colour ? 1 : 0;
        return n;
    }

private:
    juce::Rectangle<int> bounds;
    Display* display = nullptr;
    XImage* image = nullptr;
};
} // namespace

TEST (HostedVst3Editor, OpensAtItsSizeAndDrawsTheWindow)
{
    HostedPlugin hosted (QUILLMERE_VST3_BUNDLE);
    ASSERT_NE (hosted.plugin, nullptr) << hosted.error;

    std::unique_ptr<juce::AudioProcessorEditor> editor (hosted.plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 740);
    EXPECT_EQ (editor->getHeight(), 500);

    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    pumpMessagesFor (std::chrono::milliseconds (1500));

    const auto onScreen = editor->getScreenBounds();
    EXPECT_EQ (onScreen.getWidth(), 740);
    EXPECT_EQ (onScreen.getHeight(), 500);

    const ScreenGrab screen (onScreen);
    ASSERT_TRUE (screen.ok());
    EXPECT_GT (screen.count (0xf0f0f5), 740 * 500 / 3) << "the light background fills most of the window";
    EXPECT_GT (screen.count (0xff5a28), 3 * 1000) << "three orange knob faces";

    editor->removeFromDesktop();
    hosted.plugin->editorBeingDeleted (editor.get());
    editor.reset();
}

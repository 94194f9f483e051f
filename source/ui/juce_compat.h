#pragma once

// JUCE 8's spellings for the calls our code makes that JUCE 7 (Debian 12)
// spells otherwise or lacks. It is the one place that asks which JUCE this is.

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

// One step of JUCE's own message loop (what MessageManager::runDispatchLoop
// repeats): dispatches the next event, waiting for one unless told to return.
// JUCE declares it only inside its own sources; our test hosts and benchmarks,
// built like the plug-in without modal loops, step the loop with it.
#if JUCE_MAJOR_VERSION >= 8
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail
#else
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
namespace detail
{
using juce::dispatchNextMessageOnSystemQueue;
} // namespace detail
} // namespace juce
#endif

// Fonts are described with juce::FontOptions, as JUCE 8 builds them. JUCE 7
// has no FontOptions: this gives it the few calls the window uses, building
// the same juce::Font that JUCE 7's own constructors would.
#if JUCE_MAJOR_VERSION < 8
namespace juce
{
class FontOptions
{
public:
    FontOptions() = default;
    explicit FontOptions (float fontHeight) : height (fontHeight) {}
    FontOptions (float fontHeight, int styleFlags) : style (styleName (styleFlags)), height (fontHeight) {}
    FontOptions (const String& typefaceName, float fontHeight, int styleFlags)
        : name (typefaceName), style (styleName (styleFlags)), height (fontHeight)
    {
    }
    FontOptions (const String& typefaceName, const String& typefaceStyle, float fontHeight)
        : name (typefaceName), style (typefaceStyle), height (fontHeight)
    {
    }
    FontOptions (const Typeface::Ptr& face) : typeface (face) {}

    [[nodiscard]] FontOptions withStyle (String x) const { auto copy = *this; copy.style = std::move (x); return copy; }
    [[nodiscard]] FontOptions withHeight (float x) const { auto copy = *this; copy.height = x; return copy; }

    // What JUCE 8's Font (FontOptions) does: a typeface, when given, wins over name and style.
    operator Font() const
    {
        if (typeface != nullptr)
        {
            Font font (typeface);
            font.setHeight (height);
            return font;
        }
        return Font (name.isEmpty() ? Font::getDefaultSansSerifFontName() : name,
                     style.isEmpty() ? styleName (Font::plain) : style, height);
    }

private:
    static String styleName (int styleFlags) { return Font (1.0f, styleFlags).getTypefaceStyle(); }

    String name, style;
    Typeface::Ptr typeface;
    float height = Font().getHeight();
};
} // namespace juce
#endif

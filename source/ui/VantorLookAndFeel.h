#pragma once

#include "juce_compat.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The window's control style: orange knobs with black rims and drop shadows,
// white value boxes with thick black outlines, and a bold "Comic Sans MS" for
// the title.
class VantorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // How the title typeface is obtained; the default asks the system's fonts.
    using TypefaceRequest = std::function<juce::Typeface::Ptr (const juce::Font&)>;

    static const juce::Colour knobFaceColour;

    VantorLookAndFeel();
    explicit VantorLookAndFeel (const TypefaceRequest& requestTypeface);
    ~VantorLookAndFeel() override;

    // The title asks for its typeface here: a font that names no family gets
    // the "Comic Sans MS" the constructor found, any other the standard lookup.
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosition,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

private:
    // The last answer of the standard lookup, for the font it answered: JUCE 7
    // opens and reads a font file for every such request, and the title
    // asks at every frame.
    juce::String standardTypefaceName, standardTypefaceStyle;
    juce::Typeface::Ptr standardTypeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantorLookAndFeel)
};

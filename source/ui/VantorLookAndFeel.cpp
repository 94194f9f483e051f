#include "VantorLookAndFeel.h"

const juce::Colour VantorLookAndFeel::knobFaceColour = juce::Colour::fromRGB (255, 90, 40);

namespace
{
constexpr float boxCornerSize = 4.0f;
constexpr float boxOutlineThickness = 3.0f;

// White box with a thick black outline, shared by the value boxes and the
// text editor that opens over them, so a box keeps its look while typing.
void drawBox (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (bounds, boxCornerSize);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (bounds.reduced (1.0f), boxCornerSize, boxOutlineThickness);
}
} // namespace

// JUCE 7 on Linux answers a family it cannot find with an empty, unnamed
// typeface rather than null; that is treated as no typeface at all.
static juce::Typeface::Ptr findSystemTypeface (const juce::Font& font)
{
    auto typeface = juce::Typeface::createSystemTypefaceFor (font);
    return typeface != nullptr && typeface->getName().isNotEmpty() ? typeface : nullptr;
}

VantorLookAndFeel::VantorLookAndFeel() : VantorLookAndFeel (findSystemTypeface)
{
}

VantorLookAndFeel::VantorLookAndFeel (const TypefaceRequest& requestTypeface)
{
    if (auto typeface = requestTypeface (juce::Font (juce::FontOptions ("Comic Sans MS", 16.0f, juce::Font::bold))))
        setDefaultSansSerifTypeface (typeface);

    setColour (juce::Label::textColourId, juce::Colours::black);
    setColour (juce::Label::backgroundColourId, juce::Colours::white);
    setColour (juce::Label::outlineColourId, juce::Colours::black);
    setColour (juce::TextEditor::textColourId, juce::Colours::black);
    setColour (juce::TextEditor::backgroundColourId, juce::Colours::white);
    setColour (juce::TextEditor::outlineColourId, juce::Colours::black);
    setColour (juce::Slider::textBoxTextColourId, juce::Colours::black);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::white);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::black);
}

VantorLookAndFeel::~VantorLookAndFeel() = default;

juce::Typeface::Ptr VantorLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (standardTypeface == nullptr || font.getTypefaceName() != standardTypefaceName
        || font.getTypefaceStyle() != standardTypefaceStyle)
    {
        standardTypeface = juce::LookAndFeel::getTypefaceForFont (font);
        standardTypefaceName = font.getTypefaceName();
        standardTypefaceStyle = font.getTypefaceStyle();
    }
    return standardTypeface;
}

void VantorLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, boxCornerSize);
}

void VantorLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f, boxCornerSize, boxOutlineThickness);
}

void VantorLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto bounds = label.getLocalBounds();
    drawBox (g, bounds.toFloat());

    // Only the height of the label's font is used: its face stays the default sans.
    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (juce::FontOptions (label.getFont().getHeight()).withStyle ("Bold")));
    g.drawText (label.getText (false), bounds.reduced (2), label.getJustificationType(), false);
}

void VantorLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosition,
                                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // The radius comes from the truncated half size, the centre from the exact one.
    const float radius = (float) juce::jmin (width / 2, height / 2) - 4.0f;
    const float centreX = (float) x + (float) width * 0.5f;
    const float centreY = (float) y + (float) height * 0.5f;
    const juce::Rectangle<float> face (centreX - radius, centreY - radius, radius * 2.0f, radius * 2.0f);
    const float angle = rotaryStartAngle + sliderPosition * (rotaryEndAngle - rotaryStartAngle);

    g.setColour (juce::Colours::black);
    g.fillEllipse (face.translated (3.0f, 4.0f));

    g.setColour (slider.isMouseOverOrDragging() ? knobFaceColour.brighter (0.2f) : knobFaceColour);
    g.fillEllipse (face);

    g.setColour (juce::Colours::black);
    g.drawEllipse (face, 5.0f);

    // A bar from 6 px inside the face's edge toward the centre; angle 0 is 12 o'clock.
    juce::Path pointer;
    pointer.addRectangle (-3.0f, -radius + 6.0f, 6.0f, radius * 0.7f);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (centreX, centreY));
    g.fillPath (pointer);
}

/*
 * Renders VantorLookAndFeel's drawing methods into offscreen images with renderWith, then checks
 * chosen pixels with colourIs or compares whole images with sameImage. The knob helper wraps
 * drawRotarySlider so each knob test picks a size, a slider position and the start and end angles.
 * The hover and text-editor tests instead attach the look-and-feel to a live component, take a
 * snapshot, and detach it before the objects are destroyed. Colour checks compare against a
 * default LookAndFeel_V4. Typeface tests pass a request callback to the constructor, so they can
 * count and inspect what the look-and-feel asks for and control the typeface it holds.
 */
#include "ui/VantorLookAndFeel.h"
#include "render_helpers.h"

#include <cmath>

namespace
{
// The knob face colour expected away from the mouse; hoverFace is the brighter face expected while
// the slider reports the mouse over it.
const juce::Colour face (0xffff5a28);
const juce::Colour hoverFace (0xffff754b);
const juce::Colour black (0xff000000);
const juce::Colour white (0xffffffff);
// Alpha zero: pixels outside every drawn shape must stay fully see-through.
const juce::Colour transparent (0x00000000);

// Asks the system for a 16 px typeface of the given family and style. The typeface tests return it
// from their request callbacks, and one of them asserts it is not null.
juce::Typeface::Ptr systemTypeface (const char* family, int style)
{
    // Only the family and style matter to the callers; the 16 px height is just what the font
    // lookup is given.
    return juce::Typeface::createSystemTypefaceFor (juce::Font (juce::FontOptions (family, 16.0f, style)));
}

// Draws one knob at the origin of a width by height image. position is the slider proportion and
// start and end are the rotary angles in radians, all passed straight to drawRotarySlider.
juce::Image knob (VantorLookAndFeel& lf, juce::Slider& slider, int width, int height, float position, float start, float end)
{
    return renderWith (width, height, [&] (juce::Graphics& g) {
        lf.drawRotarySlider (g, 0, 0, width, height, position, start, end, slider);
    });
}
} // namespace

TEST (KnobDrawing, LayersAtThe120By100Example)
{
    // Start and end are both pi, so the angle is pi whatever the position.
    VantorLookAndFeel lf;
    juce::Slider slider;
    // Pointer straight down, so the upper half shows the face alone.
    const auto image = knob (lf, slider, 120, 100, 0.0f, juce::MathConstants<float>::pi, juce::MathConstants<float>::pi);

    // Radius 46 around (60, 50): the rim is stroked 5 wide over the face's edge.
    EXPECT_TRUE (colourIs (image, 60, 0, transparent));
    // Traced for radius 46 at (60, 50): the 5-wide rim covers 43.5 to 48.5 from the centre, so on
    // the top edge y 1.5 to 6.5. That puts y 2 and 5 in the rim, y 0 outside it and y 8 on the
    // face. The last argument loosens the match for these edge pixels.
    EXPECT_TRUE (colourIs (image, 60, 2, black, 3));
    EXPECT_TRUE (colourIs (image, 60, 5, black, 3));
    EXPECT_TRUE (colourIs (image, 60, 8, face));
    EXPECT_TRUE (colourIs (image, 60, 25, face));
    EXPECT_TRUE (colourIs (image, 10, 50, transparent));
    // On the left edge the same rim covers x 11.5 to 16.5, so 12 and 15 are rim, 10 is empty and
    // 17 is face.
    EXPECT_TRUE (colourIs (image, 12, 50, black, 3));
    EXPECT_TRUE (colourIs (image, 15, 50, black, 3));
    EXPECT_TRUE (colourIs (image, 17, 50, face));

    // The shadow, the face's square moved (3, 4), shows only as a crescent to the lower right.
    EXPECT_TRUE (colourIs (image, 89, 89, black, 3));
    EXPECT_TRUE (colourIs (image, 63, 99, black, 8)); // the shadow's bottom edge is at 100
    // Both points lie more than 48.5 from the face's centre and more than 46 from the shadow's
    // centre (63, 54). For (30, 91) those distances are about 50.8 and 49.6, so the crescent does
    // not reach there.
    EXPECT_TRUE (colourIs (image, 24, 14, transparent));
    EXPECT_TRUE (colourIs (image, 30, 91, transparent));

    // The pointer runs from 6 px inside the edge, 0.7 of the radius long.
    EXPECT_TRUE (colourIs (image, 60, 50 + 12, black));
    // Traced: the pointer starts 46 - 6 = 40 below the centre and is 0.7 * 46 = 32.2 long, so it
    // spans 7.8 to 40 below, y 57.8 to 90. y 62 and 88 fall inside, y 55 and 92 outside.
    EXPECT_TRUE (colourIs (image, 60, 50 + 38, black));
    EXPECT_TRUE (colourIs (image, 60, 50 + 5, face)) << "the pointer stops 7.8 px short of the centre";
    EXPECT_TRUE (colourIs (image, 60, 50 + 42, face)) << "and 6 px inside the face's edge";
}

TEST (KnobDrawing, OddSizeCentresOnAHalfPixel)
{
    VantorLookAndFeel lf;
    juce::Slider slider;
    // 0.5 of the way from -1 to 1 gives angle 0.
    const auto image = knob (lf, slider, 75, 61, 0.5f, -1.0f, 1.0f); // pointer straight up

    // Centre (37.5, 30.5), radius 26: the 6-wide pointer covers x 34.5 to 40.5.
    EXPECT_TRUE (colourIs (image, 35, 15, black));
    EXPECT_TRUE (colourIs (image, 39, 15, black));
    // The pointer's edges at 34.5 and 40.5 cut pixels 34 and 40 through their middles. Both come
    // out as the same blend, which is neither pure black nor pure face.
    EXPECT_EQ (image.getPixelAt (34, 15), image.getPixelAt (40, 15)) << "half-covered on both sides alike";
    EXPECT_NE (image.getPixelAt (34, 15), black);
    EXPECT_NE (image.getPixelAt (34, 15), face);
    EXPECT_TRUE (colourIs (image, 33, 15, face));
    EXPECT_TRUE (colourIs (image, 41, 15, face));

    // The rim's top is at 30.5 - 26 - 2.5 = 2.
    EXPECT_TRUE (colourIs (image, 37, 1, transparent));
    EXPECT_TRUE (colourIs (image, 37, 2, black, 3));
    // y 8 lies below the rim's inner edge at 2 + 5 = 7, so it shows the face.
    EXPECT_TRUE (colourIs (image, 37, 8, face));
}

TEST (KnobDrawing, PointerFollowsThePosition)
{
    VantorLookAndFeel lf;
    juce::Slider slider;
    // Uses the slider's own default rotary angles, so the test follows whatever range a new Slider
    // reports.
    const auto [start, end] = std::pair<float, float> (slider.getRotaryParameters().startAngleRadians,
                                                       slider.getRotaryParameters().endAngleRadians);

    for (const float position : { 0.0f, 0.5f, 1.0f })
    {
        const auto image = knob (lf, slider, 120, 100, position, start, end);
        const float angle = start + position * (end - start);
        // 26 from the centre lies within the 7.8 to 40 span the pointer covers at this size.
        const float along = 26.0f; // half way along the pointer
        // Samples the point at distance along on the angle (sign 1) and its mirror through the
        // centre (sign -1). Angles run clockwise from straight up, so x grows with sin and y
        // shrinks with cos.
        auto pixel = [&] (float sign) {
            return image.getPixelAt (juce::roundToInt (60.0f + sign * along * std::sin (angle)),
                                     juce::roundToInt (50.0f - sign * along * std::cos (angle)));
        };
        EXPECT_EQ (pixel (1.0f), black) << "position " << position;
        // The mirrored point must be plain face, which shows the pointer lies on one side of the
        // centre only.
        EXPECT_EQ (pixel (-1.0f), face) << "position " << position;
    }
}

TEST (KnobDrawing, IgnoresTheSlidersColoursAndEnablement)
{
    VantorLookAndFeel lf;
    juce::Slider plain, restyled;
    // Thumb colour, fill colour and enablement all differ from plain, so identical images show
    // that drawRotarySlider reads none of them.
    restyled.setColour (juce::Slider::thumbColourId, juce::Colours::green);
    restyled.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::blue);
    restyled.setEnabled (false);
    EXPECT_TRUE (sameImage (knob (lf, plain, 90, 73, 0.3f, 2.0f, 8.0f), knob (lf, restyled, 90, 73, 0.3f, 2.0f, 8.0f)));
}

TEST (KnobDrawing, BrightensTheFaceUnderTheMouse)
{
    // The 200 by 200 parent lets the mouse rest at (180, 180), outside the slider's 120 by 100
    // bounds, before it moves over the face.
    juce::Component window;
    window.setSize (200, 200);
    juce::Slider slider;
    VantorLookAndFeel lf;
    slider.setLookAndFeel (&lf);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setBounds (0, 0, 120, 100);
    window.addAndMakeVisible (slider);

    {
        MouseOnDesktop mouse (window);
        mouse.move ({ 180.0f, 180.0f });
        // (60, 25) lies on the face above the centre, clear of the downward pointer at the start
        // angle a default slider draws.
        EXPECT_TRUE (colourIs (snapshot (slider), 60, 25, face));

        mouse.move ({ 60.0f, 25.0f });
        // The hover colour is checked only after the slider confirms it sees the mouse, so a
        // failed colour check is not a failed mouse move.
        EXPECT_TRUE (slider.isMouseOverOrDragging());
        EXPECT_TRUE (colourIs (snapshot (slider), 60, 25, hoverFace));
        // (60, 3) is on the rim, which must stay black while the face brightens.
        EXPECT_TRUE (colourIs (snapshot (slider), 60, 3, black)) << "only the face changes";
    }
    // lf is declared after slider and so is destroyed first. The slider must stop pointing at it
    // before then.
    slider.setLookAndFeel (nullptr);
}

TEST (ValueBoxDrawing, WhiteBoxThickOutlineBoldBlackText)
{
    VantorLookAndFeel lf;
    juce::Label label;
    label.setSize (75, 22);
    label.setText ("50 %", juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (juce::FontOptions (15.0f)));

    // Renders any label at 75 by 22 with the same drawLabel call, so the default and restyled
    // labels are drawn alike.
    auto draw = [&lf] (juce::Label& l) { return renderWith (75, 22, [&] (juce::Graphics& g) { lf.drawLabel (g, l); }); };
    const auto image = draw (label);

    // Outline (1, 1, 73, 20), 3 thick: two full pixels at each edge.
    for (const auto& p : { juce::Point<int> (37, 0), { 37, 1 }, { 37, 20 }, { 37, 21 }, { 0, 11 }, { 1, 11 }, { 73, 11 }, { 74, 11 } })
        EXPECT_TRUE (colourIs (image, p.x, p.y, black, 3));
    // (6, 6) lies inside the outline's inner edge at 1 + 1.5 = 2.5 and clear of the centred text,
    // so it shows the white fill.
    EXPECT_TRUE (colourIs (image, 6, 6, white));

    // Black text inside the inset bounds, in bold: more ink than the plain face.
    const juce::Rectangle<int> inside (3, 3, 69, 16);
    const int ink = countInk (image, inside);
    EXPECT_GT (ink, 20);
    // Reference: the same text at the same 15 px height in plain weight, drawn in the
    // 2-pixel-inset box on white, so any extra ink in image comes from bold.
    const auto plain = renderWith (75, 22, [] (juce::Graphics& g) {
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colours::black);
        g.setFont (juce::Font (juce::FontOptions (15.0f)));
        g.drawText ("50 %", 2, 2, 71, 18, juce::Justification::centred, false);
    });
    EXPECT_GT (ink, countInk (plain, inside));
    // Scans the same inner box as inside. Every pixel must have equal red, green and blue, which
    // rules out coloured text or fill.
    for (int y = 3; y < 19; ++y)
        for (int x = 3; x < 72; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            ASSERT_TRUE (c.getRed() == c.getGreen() && c.getGreen() == c.getBlue()) << "text is grey-scale at " << x << ", " << y;
        }

    // Colour IDs and the label font's family and style play no part; its height does.
    juce::Label restyled;
    restyled.setSize (75, 22);
    restyled.setText ("50 %", juce::dontSendNotification);
    restyled.setJustificationType (juce::Justification::centred);
    restyled.setFont (juce::Font (juce::FontOptions ("DejaVu Serif", 15.0f, juce::Font::italic)));
    restyled.setColour (juce::Label::textColourId, juce::Colours::red);
    restyled.setColour (juce::Label::backgroundColourId, juce::Colours::blue);
    restyled.setColour (juce::Label::outlineColourId, juce::Colours::green);
    // restyled differs in family, style and all three colour IDs, yet must match the default label
    // pixel for pixel.
    EXPECT_TRUE (sameImage (draw (restyled), image));

    // Only the height changes, from 15 to 11, and the image must now differ.
    restyled.setFont (juce::Font (juce::FontOptions (11.0f)));
    EXPECT_FALSE (sameImage (draw (restyled), image));
}

TEST (ValueBoxDrawing, TextEditorLooksTheSameWithAndWithoutFocus)
{
    VantorLookAndFeel lf;
    juce::TextEditor editor;
    editor.setLookAndFeel (&lf);
    editor.setSize (75, 22);
    editor.setCaretVisible (false); // the blinking caret is not part of the box

    // Reference drawn by calling the two box methods directly; both component snapshots below must
    // equal it.
    const auto direct = renderWith (75, 22, [&] (juce::Graphics& g) {
        lf.fillTextEditorBackground (g, 75, 22, editor);
        lf.drawTextEditorOutline (g, 75, 22, editor);
    });
    for (const auto& p : { juce::Point<int> (37, 0), { 37, 1 }, { 37, 21 }, { 0, 11 }, { 74, 11 } })
        EXPECT_TRUE (colourIs (direct, p.x, p.y, black, 3));
    // (37, 11) is the centre of the box, where the empty editor shows only white.
    EXPECT_TRUE (colourIs (direct, 37, 11, white));
    EXPECT_TRUE (colourIs (direct, 6, 6, white));

    const auto unfocused = snapshot (editor);
    juce::Image focused;
    {
        MouseOnDesktop onScreen (editor);
        // The focus grab happens inside the on-screen scope, and the assertion stops the test if
        // focus was not taken, since an unfocused snapshot would match trivially.
        editor.grabKeyboardFocus();
        ASSERT_TRUE (editor.hasKeyboardFocus (true));
        focused = snapshot (editor);
    }
    EXPECT_TRUE (sameImage (unfocused, direct));
    EXPECT_TRUE (sameImage (focused, direct));
    // Returns the editor to the default look-and-feel before the editor and lf are destroyed.
    editor.setLookAndFeel (nullptr);
}

TEST (LookAndFeelColours, SetsNineDefaultsAndKeepsTheRest)
{
    VantorLookAndFeel lf;
    const juce::LookAndFeel_V4 base;

    // Nine pairs: black text, white background and black outline for each of Label, TextEditor and
    // the slider's text box.
    const std::pair<int, juce::Colour> set[] = {
        { juce::Label::textColourId, black }, { juce::Label::backgroundColourId, white }, { juce::Label::outlineColourId, black },
        { juce::TextEditor::textColourId, black }, { juce::TextEditor::backgroundColourId, white }, { juce::TextEditor::outlineColourId, black },
        { juce::Slider::textBoxTextColourId, black }, { juce::Slider::textBoxBackgroundColourId, white }, { juce::Slider::textBoxOutlineColourId, black },
    };
    for (const auto& [id, colour] : set)
        EXPECT_EQ (lf.findColour (id), colour) << std::hex << id;

    // Five sampled IDs the look-and-feel must leave alone; each answers exactly as a plain
    // LookAndFeel_V4 does.
    for (const int id : { (int) juce::Slider::textBoxHighlightColourId, (int) juce::ToggleButton::textColourId,
                          (int) juce::ToggleButton::tickColourId, (int) juce::Slider::thumbColourId,
                          (int) juce::TextEditor::highlightColourId })
        EXPECT_EQ (lf.findColour (id), base.findColour (id)) << std::hex << id;
}

TEST (TitleTypeface, AsksOnceForBoldComicSans)
{
    int requests = 0;
    juce::Font asked { juce::FontOptions() };
    const auto typeface = systemTypeface ("DejaVu Sans", juce::Font::bold);
    // The constructor calls the request and passes it the font it wants. The callback counts the
    // call, keeps the font and returns a bold system face.
    VantorLookAndFeel lf ([&] (const juce::Font& f) {
        ++requests;
        asked = f;
        return typeface;
    });

    EXPECT_EQ (requests, 1);
    // The requested font names a family, bold style and 16 px height, checked field by field.
    EXPECT_EQ (asked.getTypefaceName(), "Comic Sans MS");
    EXPECT_EQ (asked.getTypefaceStyle(), "Bold");
    EXPECT_EQ (asked.getHeight(), 16.0f);

    // Ten further lookups of a family-less 48 px font must not call the request again.
    for (int i = 0; i < 10; ++i)
        lf.getTypefaceForFont (juce::Font (juce::FontOptions (48.0f)));
    EXPECT_EQ (requests, 1) << "answers come from the held typeface";
}

TEST (TitleTypeface, FontsWithoutAFamilyGetTheHeldTypeface)
{
    const auto held = systemTypeface ("DejaVu Sans", juce::Font::bold);
    ASSERT_NE (held, nullptr);
    VantorLookAndFeel lf ([&held] (const juce::Font&) { return held; });

    // Three family-less fonts differing in height, bold and italic all get the held typeface, so
    // neither weight nor slant sends a font elsewhere.
    for (const auto& font : { juce::Font (juce::FontOptions (48.0f)), juce::Font (juce::FontOptions (12.0f, juce::Font::bold)), juce::Font (juce::FontOptions (30.0f, juce::Font::italic)) })
        EXPECT_EQ (lf.getTypefaceForFont (font), held) << font.getHeight();

    // A font that names a family bypasses the held face and resolves to that family instead.
    const auto serif = lf.getTypefaceForFont (juce::Font (juce::FontOptions ("DejaVu Serif", 20.0f, juce::Font::plain)));
    EXPECT_NE (serif, held);
    EXPECT_EQ (serif->getName(), "DejaVu Serif");
}

TEST (TitleTypeface, WithoutATypefaceTheStandardLookupAnswers)
{
    // The request gives back a null Ptr; lookups must then match the base class in typeface name
    // and style.
    VantorLookAndFeel lf ([] (const juce::Font&) { return juce::Typeface::Ptr(); });
    const juce::LookAndFeel_V4 base;
    for (const auto& font : { juce::Font (juce::FontOptions (48.0f)), juce::Font (juce::FontOptions (17.0f, juce::Font::bold)) })
    {
        const auto ours = lf.getTypefaceForFont (font);
        // const_cast because getTypefaceForFont is not a const member, while base is const.
        const auto standard = const_cast<juce::LookAndFeel_V4&> (base).getTypefaceForFont (font);
        ASSERT_NE (ours, nullptr);
        EXPECT_EQ (ours->getName(), standard->getName());
        EXPECT_EQ (ours->getStyle(), standard->getStyle());
    }
}

TEST (TitleTypeface, EachInstanceHoldsItsOwn)
{
    const auto held = systemTypeface ("DejaVu Serif", juce::Font::bold);
    int requests = 0;
    auto request = [&] (const juce::Font&) { ++requests; return held; };
    // Each instance calls the request in its own constructor, so two instances make two calls.
    // Destroying the first must leave the second's held typeface in place.
    auto first = std::make_unique<VantorLookAndFeel> (request);
    VantorLookAndFeel second (request);
    EXPECT_EQ (requests, 2);

    first.reset();
    EXPECT_EQ (second.getTypefaceForFont (juce::Font (juce::FontOptions (48.0f))), held);
    EXPECT_EQ (second.getTypefaceForFont (juce::Font (juce::FontOptions (48.0f)))->getName(), "DejaVu Serif");
}

// Label fonts carry no typeface, so value boxes never use the held title face.
TEST (TitleTypeface, ValueBoxesKeepTheDefaultFace)
{
    VantorLookAndFeel withSerif ([] (const juce::Font&) { return systemTypeface ("DejaVu Serif", juce::Font::bold); });
    VantorLookAndFeel withNone ([] (const juce::Font&) { return juce::Typeface::Ptr(); });

    juce::Label label;
    label.setSize (75, 22);
    label.setText ("3.21 Hz", juce::dontSendNotification);
    auto draw = [&label] (VantorLookAndFeel& lf) { return renderWith (75, 22, [&] (juce::Graphics& g) { lf.drawLabel (g, label); }); };
    // One instance holds a bold serif face and the other holds none, yet the label renders
    // identically.
    EXPECT_TRUE (sameImage (draw (withSerif), draw (withNone)));
}

TEST (TitleTypeface, TheSystemAnswersOnThisMachine)
{
    // "Comic Sans MS" is not installed here: whatever the font service gives
    // back, a family-less font still resolves to a usable typeface.
    VantorLookAndFeel lf;
    // The default constructor asks the system itself; a 48 px font with no family must still
    // resolve to a typeface.
    const auto typeface = lf.getTypefaceForFont (juce::Font (juce::FontOptions (48.0f)));
    ASSERT_NE (typeface, nullptr);
    // Drawing a word with that face must leave more than 100 inked pixels, so the typeface yields
    // visible glyphs.
    const auto image = renderWith (300, 60, [&] (juce::Graphics& g) {
        g.setFont (juce::Font (juce::FontOptions (typeface).withHeight (48.0f)));
        g.setColour (juce::Colours::black);
        g.drawText ("QUILL", 0, 0, 300, 60, juce::Justification::centred, true);
    });
    EXPECT_GT (countInk (image, image.getBounds()), 100) << "the title's glyphs are drawn";
}

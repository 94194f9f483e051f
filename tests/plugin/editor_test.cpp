/*
 * Checks the editor's controls: their layout and styling, and that each knob and the freeze toggle
 * stay in step with their parameters in both directions. Changes come from the host side, from
 * setting values or typing into value boxes, and from mouse events sent through the window. The
 * probe reaches the private sliders, the button and the look-and-feel, and valueBox finds a
 * slider's text box among its children. The last test saves a PNG of the window after 30 ticks.
 */
#include "editor_probe.h"
#include "processor_parameters.h"
#include "render_helpers.h"

using Probe = QuillMereEditorProbe;

namespace
{
// Returns the slider's first Label child, which is its value text box, or nullptr if it has none.
juce::Label* valueBox (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

struct EditorFixture : public ::testing::Test
{
    QuillMereAudioProcessor processor;
    // Seeded with Random(7) so the particle layout repeats between runs.
    QuillMereAudioProcessorEditor editor { processor, juce::Random (7) };
};
} // namespace

TEST_F (EditorFixture, FixedSizeWindowWithFourControls)
{
    EXPECT_EQ (editor.getWidth(), 740);
    EXPECT_EQ (editor.getHeight(), 500);
    EXPECT_FALSE (editor.isResizable());

    struct Expected
    {
        const char* name;
        juce::Component* control;
        juce::Rectangle<int> bounds;
    };
    const Expected controls[] = {
        { "the Entropy knob", &Probe::entropySlider (editor), { 35, 120, 90, 95 } },
        { "the Density knob", &Probe::densitySlider (editor), { 35, 270, 90, 95 } },
        { "the Orbit knob", &Probe::orbitSlider (editor), { 615, 120, 90, 95 } },
        { "the FREEZE toggle", &Probe::freezeButton (editor), { 605, 302, 110, 30 } },
    };
    // Exactly four children, so any other component added to the editor fails here.
    ASSERT_EQ (editor.getNumChildComponents(), 4);
    for (const auto& c : controls)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.control->getBounds(), c.bounds);
        EXPECT_TRUE (c.control->isVisible());
        EXPECT_EQ (c.control->getParentComponent(), &editor);
        // Every control and the editor itself share the editor's one look-and-feel object.
        EXPECT_EQ (&c.control->getLookAndFeel(), &Probe::lookAndFeel (editor));
    }
    EXPECT_EQ (&editor.getLookAndFeel(), &Probe::lookAndFeel (editor));
    EXPECT_EQ (Probe::freezeButton (editor).getButtonText(), "FREEZE");

    for (const auto& c : { controls[0], controls[1], controls[2] })
    {
        SCOPED_TRACE (c.name);
        auto* slider = dynamic_cast<juce::Slider*> (c.control);
        ASSERT_NE (slider, nullptr);
        EXPECT_EQ (slider->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_EQ (slider->getTextBoxWidth(), 75);
        EXPECT_EQ (slider->getTextBoxHeight(), 22);
        EXPECT_TRUE (slider->isTextBoxEditable());
        ASSERT_NE (valueBox (*slider), nullptr);
        // Centred across the 90 px knob and sitting at its bottom: (90 - 75) / 2 = 7 and 95 - 22 =
        // 73.
        EXPECT_EQ (valueBox (*slider)->getBounds(), juce::Rectangle<int> (7, 73, 75, 22));
    }
}

TEST (EditorAttachments, ShowCurrentValuesWhenOpened)
{
    QuillMereAudioProcessor processor;
    // Values are set before the editor exists, so the attachments must read them at construction.
    // Density is left untouched and shows its default of 50 %.
    setPlain (processor, parameters::entropy, 0.37f);
    setPlain (processor, parameters::orbit, 2.5f);
    setPlain (processor, parameters::freeze, 1.0f);
    QuillMereAudioProcessorEditor editor (processor);

    EXPECT_EQ (valueBox (Probe::entropySlider (editor))->getText(), "37 %");
    EXPECT_EQ (valueBox (Probe::densitySlider (editor))->getText(), "50 %");
    EXPECT_EQ (valueBox (Probe::orbitSlider (editor))->getText(), "2.50 Hz");
    EXPECT_TRUE (Probe::freezeButton (editor).getToggleState());
}

struct KnobCase
{
    const quillmere::ParameterDescription& parameter;
    // Points to the probe accessor for the knob, so one table drives all three sliders.
    juce::Slider& (*slider) (QuillMereAudioProcessorEditor&);
    float value;
    const char* shown;
    const char* typed;
    float typedValue;
};

TEST_F (EditorFixture, KnobsAndParametersFollowEachOther)
{
    // Typed text may carry a unit, no unit, or a fraction. "25" on Density and "9" on Orbit end at
    // 1.0 and 5.0, which is what the cases expect.
    const KnobCase cases[] = {
        { parameters::entropy, &Probe::entropySlider, 0.42f, "42 %", "25 %", 0.25f },
        { parameters::entropy, &Probe::entropySlider, 0.0f, "0 %", "0.75", 0.75f },
        { parameters::density, &Probe::densitySlider, 0.9f, "90 %", "7%", 0.07f },
        { parameters::density, &Probe::densitySlider, 0.1f, "10 %", "25", 1.0f },
        { parameters::orbit, &Probe::orbitSlider, 3.21f, "3.21 Hz", "1.5 Hz", 1.5f },
        { parameters::orbit, &Probe::orbitSlider, 5.0f, "5.00 Hz", "9", 5.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.parameter.id << " at " << c.value << ", typed \"" << c.typed << "\"");
        auto& slider = c.slider (editor);

        // Host automation turns the knob and updates its value box.
        setPlain (processor, c.parameter, c.value);
        EXPECT_FLOAT_EQ ((float) slider.getValue(), c.value) << c.parameter.id;
        EXPECT_EQ (valueBox (slider)->getText(), c.shown) << c.parameter.id;

        // Turning the knob changes the parameter (snapped to its step).
        slider.setValue (c.value * 0.5 + 0.003, juce::sendNotificationSync);
        // The knob is set to half the value plus 0.003, and the parameter must hold that rounded
        // to 0.01. For example 0.42 gives 0.213, stored as 0.21, and 3.21 gives 1.608, stored as
        // 1.61.
        EXPECT_FLOAT_EQ (plainValue (processor, c.parameter), juce::roundToInt ((c.value * 0.5f + 0.003f) * 100.0f) / 100.0f) << c.parameter.id;

        // Typing into the value box goes through the parameter's text conversion.
        valueBox (slider)->setText (c.typed, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (plainValue (processor, c.parameter), c.typedValue) << c.parameter.id << " typed \"" << c.typed << "\"";
    }
}

TEST_F (EditorFixture, ToggleAndFreezeFollowEachOther)
{
    auto& toggle = Probe::freezeButton (editor);
    // Both directions are checked: parameter to toggle first, then toggle to parameter.
    setPlain (processor, parameters::freeze, 1.0f);
    EXPECT_TRUE (toggle.getToggleState());
    setPlain (processor, parameters::freeze, 0.0f);
    EXPECT_FALSE (toggle.getToggleState());

    toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (plainValue (processor, parameters::freeze), 1.0f);
}

// Real mouse events, delivered through the window as the X server's would be.
TEST_F (EditorFixture, MouseTurnsKnobsAndClicksTheSwitch)
{
    MouseOnDesktop mouse (editor);
    // Relative to the Entropy slider at (35, 120) this point is (45, 36), on the knob face.
    const juce::Point<float> entropyKnob (80.0f, 156.0f);

    mouse.move (entropyKnob);
    EXPECT_TRUE (Probe::entropySlider (editor).isMouseOverOrDragging());
    EXPECT_TRUE (colourIs (snapshot (editor), 80, 140, juce::Colour (0xffff754b))) << "the knob under the mouse brightens";

    mouse.press (entropyKnob);
    // Ten presses at 6 px steps drag 60 px upward before the release.
    for (int step = 1; step <= 10; ++step)
        mouse.press (entropyKnob.translated (0.0f, -6.0f * (float) step));
    mouse.release (entropyKnob.translated (0.0f, -60.0f));
    EXPECT_GT (plainValue (processor, parameters::entropy), 0.1f) << "dragging up turns Entropy up";

    // Inside the toggle's bounds (605..715, 302..332); two clicks turn freeze on and then off
    // again.
    const juce::Point<float> toggle (660.0f, 317.0f);
    mouse.move (toggle);
    mouse.press (toggle);
    mouse.release (toggle);
    EXPECT_EQ (plainValue (processor, parameters::freeze), 1.0f);
    mouse.press (toggle);
    mouse.release (toggle);
    EXPECT_EQ (plainValue (processor, parameters::freeze), 0.0f);
}

TEST_F (EditorFixture, WritesAPictureOfTheWindow)
{
    for (int tick = 0; tick < 30; ++tick)
        editor.timerCallback();
    const auto image = snapshot (editor);
    EXPECT_EQ (image.getWidth(), 740);
    EXPECT_EQ (image.getHeight(), 500);

    // The picture goes to the working directory and replaces any earlier file.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("editor-window.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat png;
    ASSERT_TRUE (png.writeImageToStream (image, out));
}

/*
 * The plug-in's editor: three rotary knobs and a freeze switch attached to the processor's
 * parameter state, over an animated scene of particles flying toward the viewer and a hexagonal
 * emblem. A 30 Hz timer smooths the Entropy, Density and Orbit values, moves the particles unless
 * Freeze is on, then composeFrame works out everything to be drawn into `frame`. paint and its
 * helpers only draw that frame and draw no random numbers. One generator serves seeding, the timer
 * and composeFrame, so the order of their draws fixes the picture for a given seed.
 */
#include "PluginEditor.h"

#include "parameter_table.h"

#include <cmath>

namespace
{
constexpr float twoPi = 6.2831855f;

// The light scheme is used while Freeze is off and the dark one while it is on.
const juce::Colour normalBackgroundColour = juce::Colour::fromRGB (240, 240, 245);
const juce::Colour frozenBackgroundColour = juce::Colour::fromRGB (15, 15, 20);
const juce::Colour emblemFillColour = juce::Colour::fromRGB (220, 220, 225);

namespace parameters = quillmere::parameters;
} // namespace

// Delegates with a default juce::Random. Passing a generator with a known seed to the other
// constructor makes the particle field and every frame's draws repeatable.
QuillMereAudioProcessorEditor::QuillMereAudioProcessorEditor (QuillMereAudioProcessor& p)
    : QuillMereAudioProcessorEditor (p, juce::Random())
{
}

QuillMereAudioProcessorEditor::QuillMereAudioProcessorEditor (QuillMereAudioProcessor& p, juce::Random generator)
    : AudioProcessorEditor (p), processorRef (p), random (generator)
{
    setSize (windowWidth, windowHeight);
    // The scene covers every pixel, so whatever lies behind the window (the
    // host's frame, JUCE's wrapper) need not be painted under it each frame.
    setOpaque (true);
    setLookAndFeel (&customLookAndFeel);
    // Seeding comes first because composeFrame takes its particles from the field. The first frame
    // is composed here so that a paint before the first tick has something to draw.
    seedParticles();
    composeFrame();

    setupKnob (entropySlider, parameters::entropy.id, entropyAttachment);
    setupKnob (densitySlider, parameters::density.id, densityAttachment);
    setupKnob (orbitSlider, parameters::orbit.id, orbitAttachment);

    freezeButton.setLookAndFeel (&customLookAndFeel);
    // Z-order -1 puts the switch in front, like the knobs.
    addAndMakeVisible (freezeButton, -1);
    freezeAttachment = std::make_unique<ButtonAttachment> (processorRef.parameterState, parameters::freeze.id, freezeButton);

    // Each tick advances animationTime by 0.05, so 1.5 per second.
    startTimerHz (30);
}

QuillMereAudioProcessorEditor::~QuillMereAudioProcessorEditor()
{
    // Detaches the editor from customLookAndFeel, a member destroyed after this body runs.
    setLookAndFeel (nullptr);
}

void QuillMereAudioProcessorEditor::setupKnob (juce::Slider& slider, const char* parameterId,
                                               std::unique_ptr<SliderAttachment>& attachment)
{
    slider.setLookAndFeel (&customLookAndFeel);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, valueBoxWidth, valueBoxHeight);
    addAndMakeVisible (slider, -1);
    attachment = std::make_unique<SliderAttachment> (processorRef.parameterState, parameterId, slider);
}

void QuillMereAudioProcessorEditor::resized()
{
    const int rightX = getWidth() - knobWidth - edgeMargin;
    entropySlider.setBounds (edgeMargin, upperRowTop, knobWidth, knobHeight);
    densitySlider.setBounds (edgeMargin, lowerRowTop, knobWidth, knobHeight);
    orbitSlider.setBounds (rightX, upperRowTop, knobWidth, knobHeight);
    // Vertically centred on the lower knob row.
    freezeButton.setBounds (rightX - 10, lowerRowTop + knobHeight / 2 - 15, knobWidth + 20, 30);
}

bool QuillMereAudioProcessorEditor::isFrozen() const
{
    // The switch's raw value is 0 or 1; anything above 0.5 counts as on.
    return processorRef.parameterState.getRawParameterValue (parameters::freeze.id)->load() > 0.5f;
}

void QuillMereAudioProcessorEditor::seedParticles()
{
    // The draws go in this order: angle in [0, 2π), depth z in [0, 1000), orbit radius 40 to 290,
    // speed 0.5 to 2.5.
    particles.reserve (numParticles);
    for (int i = 0; i < numParticles; ++i)
    {
        const float angle = random.nextFloat() * twoPi;
        const float z = random.nextFloat() * 1000.0f;
        const float radius = 40.0f + random.nextFloat() * 250.0f;
        const float speed = 0.5f + random.nextFloat() * 2.0f;
        particles.push_back ({ std::cos (angle) * radius, std::sin (angle) * radius, z, speed, angle, radius });
    }
}

void QuillMereAudioProcessorEditor::timerCallback()
{
    // A one-pole smoother: each tick moves 20% of the way to the parameter. From 0 toward 1 it
    // gives 0.2, 0.36, 0.488, and about 0.89 after ten ticks. An unknown id leaves the target
    // unchanged.
    auto smoothParameter = [this] (float& target, const char* parameterId) {
        if (const auto* value = processorRef.parameterState.getRawParameterValue (parameterId))
            target = target * 0.8f + value->load() * 0.2f;
    };
    smoothParameter (smoothedEntropy, parameters::entropy.id);
    smoothParameter (smoothedDensity, parameters::density.id);
    smoothParameter (smoothedOrbit, parameters::orbit.id);

    const bool frozen = isFrozen();
    animationTime += 0.05f;

    if (! frozen)
    {
        for (auto& particle : particles)
        {
            // Each tick turns by 0.005 to 0.025 radians from speed, plus up to 0.1 from Orbit.
            particle.angle += particle.speed * 0.01f + smoothedOrbit * 0.1f;
            // Up to ±50 × entropy around the stored radius. The stored radius is never changed, so
            // the jitter does not build up.
            const float jitter = (2.0f * random.nextFloat() - 1.0f) * smoothedEntropy * 50.0f;
            const float radius = particle.radius + jitter;
            particle.x = std::cos (particle.angle) * radius;
            particle.y = std::sin (particle.angle) * radius;
            // Falls 2.5 to 12.5 per tick. At speed 0.5, a trip from 1000 to 0 takes 400 ticks,
            // about 13 seconds.
            particle.z -= particle.speed * 5.0f;

            // Reaching the viewer sends the particle back to the far plane at a new angle. It
            // keeps its radius and speed.
            if (particle.z <= 0.0f)
            {
                particle.z = 1000.0f;
                particle.angle = random.nextFloat() * twoPi;
            }
        }
    }

    // Painted again only when the frame differs from the one before, so a
    // still scene (frozen, no Entropy, Density settled) costs no paint at all.
    // Then all of it is: JUCE's renderer draws a little differently where a
    // smaller repainted area cuts a shape, a glyph or a fractional rectangle.
    const auto before = frame;
    composeFrame();
    if (frame != before)
        repaint();
}

// The frame's random draws come in the order the scene has always drawn them:
// each drawn particle's flicker, then the emblem's shake and cut.
void QuillMereAudioProcessorEditor::composeFrame()
{
    frame.frozen = isFrozen();
    showFreezeSwitchIn (frame.frozen);

    const auto centre = fieldCentre (getWidth(), getHeight());
    // Density picks the share of the field that is drawn: at 0.5, a field of N particles draws
    // N/2, capped at SceneFrame::maxParticles.
    frame.numParticles = juce::jmin ((int) (smoothedDensity * (float) particles.size()), SceneFrame::maxParticles);
    for (int i = 0; i < frame.numParticles; ++i)
    {
        const auto& particle = particles[(size_t) i];
        // z of 0 gives a scale of 500 and z of 999 gives 0.5. At z = 499 the scale is 1, so a
        // particle with no flicker is 8 pixels across.
        const float perspective = 500.0f / (particle.z + 1.0f);
        const float screenX = centre.x + particle.x * perspective;
        const float screenY = centre.y + particle.y * perspective;
        // This is drawn even while frozen, so with Entropy above zero a frozen scene still changes
        // and is repainted each tick.
        const float flicker = 1.0f + random.nextFloat() * smoothedEntropy * 3.0f;
        const float size = perspective * 8.0f * flicker;
        // Fully opaque at z = 0 and fading to transparent at the far plane.
        const float alpha = juce::jlimit (0.0f, 1.0f, (1000.0f - particle.z) / 1000.0f);
        frame.particles[(size_t) i] = { { screenX - size / 2.0f, screenY - size / 2.0f, size, size }, alpha };
    }

    float shakeX = 0.0f;
    float shakeY = 0.0f;
    // Shake happens only when the scene is not frozen, Entropy is above 0.1, and a chance of
    // entropy × 0.5 comes up. Because of the short-circuit, the number of random draws per frame
    // varies. Each offset is up to ±15 × entropy.
    if (! frame.frozen && smoothedEntropy > 0.1f && random.nextFloat() < smoothedEntropy * 0.5f)
    {
        shakeX = (2.0f * random.nextFloat() - 1.0f) * 15.0f * smoothedEntropy;
        shakeY = (2.0f * random.nextFloat() - 1.0f) * 15.0f * smoothedEntropy;
    }

    // -1 means no cut. Otherwise the cut is a row within half the emblem's height of the centre,
    // chosen with a 20% chance once Entropy passes 0.5, and it also pushes the emblem 10 pixels
    // right.
    frame.emblemCut = -1;
    if (! frame.frozen && smoothedEntropy > 0.5f && random.nextFloat() < 0.2f)
    {
        frame.emblemCut = (int) (centre.y + (2.0f * random.nextFloat() - 1.0f) * emblemHeight * 0.5f);
        shakeX += 10.0f;
    }

    frame.emblemCentre = { centre.x + shakeX, centre.y + shakeY };
    // fmod keeps sin's argument under 2π as animationTime grows, which keeps float precision. The
    // sweep speeds up threefold at full Orbit.
    frame.eyeSweep = std::sin (std::fmod (animationTime * (1.0f + 2.0f * smoothedOrbit), twoPi));
    frame.eyeEntropy = smoothedEntropy;
}

// The base look draws the switch's text and tick white, which vanishes on the
// light background: they follow the scheme, switched only when it changes.
void QuillMereAudioProcessorEditor::showFreezeSwitchIn (bool frozenScheme)
{
    const auto ink = frozenScheme ? juce::Colours::white : juce::Colours::black;
    if (freezeButton.findColour (juce::ToggleButton::textColourId) == ink)
        return;

    freezeButton.setColour (juce::ToggleButton::textColourId, ink);
    freezeButton.setColour (juce::ToggleButton::tickColourId, ink);
    // The disabled tick uses the same ink at half opacity.
    freezeButton.setColour (juce::ToggleButton::tickDisabledColourId, ink.withAlpha (0.5f));
}

// Draws the frame worked out at the last tick.
void QuillMereAudioProcessorEditor::paint (juce::Graphics& g)
{
    const bool frozen = frame.frozen;
    g.fillAll (frozen ? frozenBackgroundColour : normalBackgroundColour);

    const auto titleTypeface = customLookAndFeel.getTypefaceForFont (juce::Font (juce::FontOptions (48.0f)));
    g.setFont (juce::Font (juce::FontOptions (titleTypeface).withHeight (48.0f)));
    g.setColour (frozen ? juce::Colours::white : juce::Colours::black);
    g.drawText ("QUILL MERE", titleBox (getWidth()), juce::Justification::centred, true);

    paintParticles (g);
    paintEmblem (g);

    g.setFont (juce::Font (juce::FontOptions (17.0f).withStyle ("Bold")));
    g.setColour (frozen ? juce::Colours::white : juce::Colours::black);
    auto drawCaption = [&g] (const juce::Slider& knob, const char* text) {
        g.drawText (text, captionBox (knob.getBounds()), juce::Justification::centred, true);
    };
    drawCaption (entropySlider, "ENTROPY");
    drawCaption (densitySlider, "DENSITY");
    drawCaption (orbitSlider, "ORBIT");
}

void QuillMereAudioProcessorEditor::paintParticles (juce::Graphics& g)
{
    for (int i = 0; i < frame.numParticles; ++i)
    {
        const auto& particle = frame.particles[(size_t) i];
        // Frozen particles are cyan squares; moving ones are black circles at 70% of their alpha.
        if (frame.frozen)
        {
            g.setColour (juce::Colours::cyan.withAlpha (particle.alpha));
            g.fillRect (particle.area);
        }
        else
        {
            g.setColour (juce::Colours::black.withAlpha (particle.alpha * 0.7f));
            g.fillEllipse (particle.area);
        }
    }
}

void QuillMereAudioProcessorEditor::paintEmblem (juce::Graphics& g)
{
    g.saveState();
    // Only the rows above the cut stay visible. saveState and restoreState keep the clip from
    // reaching the captions drawn after it.
    if (frame.emblemCut >= 0)
        g.reduceClipRegion (0, 0, getWidth(), frame.emblemCut);
    drawEmblem (g, frame.emblemCentre, frame.frozen, frame.eyeSweep, frame.eyeEntropy);
    g.restoreState();
}

void QuillMereAudioProcessorEditor::drawEmblem (juce::Graphics& g, juce::Point<float> centre, bool frozen, float eyeSweep, float entropy)
{
    juce::Path hexagon;
    // The top edge spans 80% of the width, the middle row 100% and the bottom edge 60%. The bottom
    // edge sits at 0.4 of the height below the centre, against 0.5 above.
    hexagon.startNewSubPath (centre.x - 0.4f * emblemWidth, centre.y - 0.5f * emblemHeight);
    hexagon.lineTo (centre.x + 0.4f * emblemWidth, centre.y - 0.5f * emblemHeight);
    hexagon.lineTo (centre.x + 0.5f * emblemWidth, centre.y);
    hexagon.lineTo (centre.x + 0.3f * emblemWidth, centre.y + 0.4f * emblemHeight);
    hexagon.lineTo (centre.x - 0.3f * emblemWidth, centre.y + 0.4f * emblemHeight);
    hexagon.lineTo (centre.x - 0.5f * emblemWidth, centre.y);
    hexagon.closeSubPath();

    g.setColour (juce::Colours::black);
    // The black copy shifted 5 pixels right and down is a drop shadow, so it must be drawn before
    // the face.
    g.fillPath (hexagon, juce::AffineTransform::translation (5.0f, 5.0f));
    g.setColour (frozen ? juce::Colours::black : emblemFillColour);
    g.fillPath (hexagon);
    g.setColour (frozen ? juce::Colours::cyan : juce::Colours::black);
    g.strokePath (hexagon, juce::PathStrokeType (6.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    const float visorWidth = 0.7f * emblemWidth;
    const float visorHeight = 30.0f;
    // The visor sits 10% of the emblem's height above the centre.
    const float visorY = centre.y - 0.1f * emblemHeight;
    juce::Path visor;
    visor.addRoundedRectangle (centre.x - visorWidth / 2.0f, visorY - visorHeight / 2.0f, visorWidth, visorHeight, 10.0f);
    g.setColour (juce::Colours::black);
    if (frozen)
        g.fillPath (visor, juce::AffineTransform::translation (5.0f, 5.0f));
    g.setColour (frozen ? juce::Colours::white : juce::Colours::black);
    g.fillPath (visor);

    // The eye sweeps up to ±30% of the visor's width as eyeSweep runs from -1 to 1.
    const float eyeX = centre.x + eyeSweep * visorWidth * 0.3f;
    if (frozen)
    {
        g.setColour (juce::Colours::red);
        // When frozen, the eye is two fixed red squares and the sweep is ignored.
        g.fillRect (centre.x - 20.0f, visorY - 5.0f, 10.0f, 10.0f);
        g.fillRect (centre.x + 10.0f, visorY - 5.0f, 10.0f, 10.0f);
    }
    else
    {
        // The eye's width grows from 20 to 50 pixels as Entropy goes from 0 to 1.
        const float eyeWidth = 20.0f + 30.0f * entropy;
        g.setColour (juce::Colours::cyan);
        g.fillEllipse (eyeX - eyeWidth / 2.0f, visorY - 8.0f, eyeWidth, 16.0f);
    }

    g.setColour (frozen ? juce::Colours::cyan : juce::Colours::black);
    for (int line = 0; line < 3; ++line)
    {
        // Three grille bars 8 pixels apart, starting a quarter of the emblem's height below the
        // centre.
        const float grilleY = centre.y + 0.25f * emblemHeight + 8.0f * (float) line;
        g.drawLine (centre.x - 20.0f, grilleY, centre.x + 20.0f, grilleY, 4.0f);
    }
}

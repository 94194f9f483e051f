/*
 * Draws the plug-in window: three rotary knobs and a Freeze switch tied to the processor's
 * parameter tree, over an animated field of particles and a hexagonal emblem whose look follows
 * the parameters. A 30 Hz timer smooths the entropy, density and orbit values, moves the particles
 * unless Freeze is on, and asks for a repaint. paint then reads Freeze itself, recolours the
 * switch, and draws the background, title, particles, emblem and knob captions, in that order. One
 * random generator is drawn from by seeding, by each timer tick and by each paint, so repaints
 * change the sequence the animation sees.
 */
#include "PluginEditor.h"

#include <cmath>

namespace
{
constexpr float twoPi = 6.2831855f;

// Knob layout in pixels: columns sit edgeMargin in from each side, rows start at 120 and 270; in
// the 740-wide window the right column starts at 740 - 90 - 35 = 615.
constexpr int knobWidth = 90;
constexpr int knobHeight = 95;
constexpr int edgeMargin = 35;
constexpr int upperRowTop = 120;
constexpr int lowerRowTop = 270;

const juce::Colour normalBackgroundColour = juce::Colour::fromRGB (240, 240, 245);
const juce::Colour frozenBackgroundColour = juce::Colour::fromRGB (15, 15, 20);
const juce::Colour emblemFillColour = juce::Colour::fromRGB (220, 220, 225);

constexpr float emblemWidth = 140.0f;
constexpr float emblemHeight = 160.0f;
} // namespace

// Uses a default juce::Random; the second constructor takes a generator, so a seeded one gives a
// repeatable particle layout and jitter.
QuillMereAudioProcessorEditor::QuillMereAudioProcessorEditor (QuillMereAudioProcessor& p)
    : QuillMereAudioProcessorEditor (p, juce::Random())
{
}

QuillMereAudioProcessorEditor::QuillMereAudioProcessorEditor (QuillMereAudioProcessor& p, juce::Random generator)
    : AudioProcessorEditor (p), processorRef (p), random (generator)
{
    setSize (740, 500);
    setLookAndFeel (&customLookAndFeel);
    // Particles are filled before the timer starts, so timerCallback and paint never see an empty
    // list.
    seedParticles();

    setupKnob (entropySlider, "entropy", entropyAttachment);
    setupKnob (densitySlider, "density", densityAttachment);
    setupKnob (orbitSlider, "orbit", orbitAttachment);

    freezeButton.setLookAndFeel (&customLookAndFeel);
    addAndMakeVisible (freezeButton, -1);
    // The switch writes the same "freeze" parameter that isFrozen and processBlock read.
    freezeAttachment = std::make_unique<ButtonAttachment> (processorRef.parameterState, "freeze", freezeButton);

    // Each tick adds 0.05 to animationTime, i.e. 1.5 per second.
    startTimerHz (30);
}

QuillMereAudioProcessorEditor::~QuillMereAudioProcessorEditor()
{
    // Detaches the editor from customLookAndFeel so it is not left pointing at it.
    setLookAndFeel (nullptr);
}

// Styles the knob, puts a 75 by 22 text box under it and links it to the parameter; the caller's
// unique_ptr keeps the link alive as long as that member.
void QuillMereAudioProcessorEditor::setupKnob (juce::Slider& slider, const char* parameterId,
                                               std::unique_ptr<SliderAttachment>& attachment)
{
    slider.setLookAndFeel (&customLookAndFeel);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 75, 22);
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
    // The bool parameter is stored as a float; above 0.5 counts as on, the same test processBlock
    // uses.
    return processorRef.parameterState.getRawParameterValue ("freeze")->load() > 0.5f;
}

void QuillMereAudioProcessorEditor::seedParticles()
{
    particles.reserve (numParticles);
    for (int i = 0; i < numParticles; ++i)
    {
        // Each particle gets a random angle, depth 0 to 1000, radius 40 to 290 and speed 0.5 to
        // 2.5, starting on its circle.
        const float angle = random.nextFloat() * twoPi;
        const float z = random.nextFloat() * 1000.0f;
        const float radius = 40.0f + random.nextFloat() * 250.0f;
        const float speed = 0.5f + random.nextFloat() * 2.0f;
        particles.push_back ({ std::cos (angle) * radius, std::sin (angle) * radius, z, speed, angle, radius });
    }
}

void QuillMereAudioProcessorEditor::timerCallback()
{
    // One-pole smoothing: each tick moves 20 % of the way to the parameter, so a jump from 0 to 1
    // reads 0.2, 0.36, 0.49 and about 0.89 after ten ticks (a third of a second). A missing
    // parameter leaves the value as it is.
    auto smoothParameter = [this] (float& target, const char* parameterId) {
        if (const auto* value = processorRef.parameterState.getRawParameterValue (parameterId))
            target = target * 0.8f + value->load() * 0.2f;
    };
    smoothParameter (smoothedEntropy, "entropy");
    smoothParameter (smoothedDensity, "density");
    smoothParameter (smoothedOrbit, "orbit");

    const bool frozen = isFrozen();
    // Time runs on while frozen, so the emblem's eye phase keeps moving.
    animationTime += 0.05f;

    if (! frozen)
    {
        for (auto& p : particles)
        {
            // Angle grows by speed * 0.01 plus orbit * 0.1 per tick: at Orbit 5 that adds 0.5
            // radians each tick.
            p.angle += p.speed * 0.01f + smoothedOrbit * 0.1f;
            // Jitter of up to ±50 * entropy pixels is applied to the stored radius afresh each
            // tick, so it never accumulates.
            const float jitter = (2.0f * random.nextFloat() - 1.0f) * smoothedEntropy * 50.0f;
            const float r = p.radius + jitter;
            p.x = std::cos (p.angle) * r;
            p.y = std::sin (p.angle) * r;
            // A speed-1 particle falls 5 per tick, taking 200 ticks (about 6.7 s) from depth 1000
            // to 0.
            p.z -= p.speed * 5.0f;

            // A particle that reaches the viewer is sent back to the far depth at a new angle,
            // keeping its radius and speed.
            if (p.z <= 0.0f)
            {
                p.z = 1000.0f;
                p.angle = random.nextFloat() * twoPi;
            }
        }
    }

    // Repaints frozen or not, so smoothed values and scheme changes still show.
    repaint();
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

void QuillMereAudioProcessorEditor::paint (juce::Graphics& g)
{
    const bool frozen = isFrozen();
    // Set from paint so the switch matches the scheme this very frame draws.
    showFreezeSwitchIn (frozen);

    g.fillAll (frozen ? frozenBackgroundColour : normalBackgroundColour);

    // The title uses the typeface the custom look-and-feel returns, at 48 px.
    juce::Font titleFont (customLookAndFeel.getTypefaceForFont (juce::Font (48.0f)));
    titleFont.setHeight (48.0f);
    g.setFont (titleFont);
    g.setColour (frozen ? juce::Colours::white : juce::Colours::black);
    g.drawText ("QUILL MERE", 0, 15, getWidth(), 60, juce::Justification::centred, true);

    const float cx = (float) getWidth() / 2.0f;
    // Centre of the particles and emblem: 20 px below the middle, (370, 270) in the 740 by 500
    // window.
    const float cy = (float) getHeight() / 2.0f + 20.0f;
    paintParticles (g, frozen, cx, cy);
    paintEmblem (g, frozen, cx, cy);

    g.setFont (juce::Font (17.0f, juce::Font::bold));
    g.setColour (frozen ? juce::Colours::white : juce::Colours::black);
    auto drawCaption = [&g] (const juce::Slider& knob, const char* text) {
        // Caption box is 30 px wider than the knob and sits 25 px above it: for Entropy at (35,
        // 120) it spans x 20 to 140 at y 95.
        g.drawText (text, knob.getX() - 15, knob.getY() - 25, knob.getWidth() + 30, 22, juce::Justification::centred, true);
    };
    drawCaption (entropySlider, "ENTROPY");
    drawCaption (densitySlider, "DENSITY");
    drawCaption (orbitSlider, "ORBIT");
}

void QuillMereAudioProcessorEditor::paintParticles (juce::Graphics& g, bool frozen, float cx, float cy)
{
    // Density picks a leading share of the fixed list: 0.5 draws the first half, 0 draws none.
    const int numDrawn = (int) (smoothedDensity * (float) particles.size());
    for (int i = 0; i < numDrawn; ++i)
    {
        const auto& p = particles[(size_t) i];
        // Perspective scale: depth 999 gives 0.5, depth 99 gives 5; the square or circle is 8 *
        // scale * k pixels across.
        const float s = 500.0f / (p.z + 1.0f);
        const float sx = cx + p.x * s;
        const float sy = cy + p.y * s;
        // k is drawn fresh for every particle on every paint, from 1 to 1 + 3 * entropy, so high
        // Entropy makes sizes flicker.
        const float k = 1.0f + random.nextFloat() * smoothedEntropy * 3.0f;
        const float size = s * 8.0f * k;
        // Fades in as it nears: depth 1000 is invisible, depth 0 fully opaque.
        const float alpha = juce::jlimit (0.0f, 1.0f, (1000.0f - p.z) / 1000.0f);
        const juce::Rectangle<float> area (sx - size / 2.0f, sy - size / 2.0f, size, size);

        if (frozen)
        {
            g.setColour (juce::Colours::cyan.withAlpha (alpha));
            g.fillRect (area);
        }
        else
        {
            g.setColour (juce::Colours::black.withAlpha (alpha * 0.7f));
            g.fillEllipse (area);
        }
    }
}

void QuillMereAudioProcessorEditor::paintEmblem (juce::Graphics& g, bool frozen, float cx, float cy)
{
    constexpr float W = emblemWidth;
    constexpr float H = emblemHeight;

    float dx = 0.0f;
    float dy = 0.0f;
    // Shake only when unfrozen and Entropy is above 0.1, on a share entropy * 0.5 of frames: at
    // Entropy 1, half the frames shift by up to ±15 px.
    if (! frozen && smoothedEntropy > 0.1f && random.nextFloat() < smoothedEntropy * 0.5f)
    {
        dx = (2.0f * random.nextFloat() - 1.0f) * 15.0f * smoothedEntropy;
        dy = (2.0f * random.nextFloat() - 1.0f) * 15.0f * smoothedEntropy;
    }

    // Paired with restoreState at the end, so the clip cut below ends with this emblem.
    g.saveState();

    // Tear only when unfrozen with Entropy above 0.5, on a fifth of frames: everything below a
    // random line within half the emblem's height of cy is clipped away and the emblem shifts 10
    // px right.
    if (! frozen && smoothedEntropy > 0.5f && random.nextFloat() < 0.2f)
    {
        const float cut = cy + (2.0f * random.nextFloat() - 1.0f) * H * 0.5f;
        g.reduceClipRegion (0, 0, getWidth(), (int) cut);
        dx += 10.0f;
    }

    const float fx = cx + dx;
    const float fy = cy + dy;

    juce::Path hexagon;
    // With W 140 and H 160: top edge 112 px wide at 80 px above centre, widest (140 px) at centre,
    // bottom edge 84 px wide at 64 px below.
    hexagon.startNewSubPath (fx - 0.4f * W, fy - 0.5f * H);
    hexagon.lineTo (fx + 0.4f * W, fy - 0.5f * H);
    hexagon.lineTo (fx + 0.5f * W, fy);
    hexagon.lineTo (fx + 0.3f * W, fy + 0.4f * H);
    hexagon.lineTo (fx - 0.3f * W, fy + 0.4f * H);
    hexagon.lineTo (fx - 0.5f * W, fy);
    hexagon.closeSubPath();

    g.setColour (juce::Colours::black);
    // A black copy 5 px down and right is filled first as a drop shadow.
    g.fillPath (hexagon, juce::AffineTransform::translation (5.0f, 5.0f));
    g.setColour (frozen ? juce::Colours::black : emblemFillColour);
    g.fillPath (hexagon);
    g.setColour (frozen ? juce::Colours::cyan : juce::Colours::black);
    g.strokePath (hexagon, juce::PathStrokeType (6.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // The visor is 98 by 30 px, centred 16 px above the emblem's centre.
    const float vw = 0.7f * W;
    const float vh = 30.0f;
    const float vy = fy - 0.1f * H;
    juce::Path visor;
    visor.addRoundedRectangle (fx - vw / 2.0f, vy - vh / 2.0f, vw, vh, 10.0f);
    g.setColour (juce::Colours::black);
    if (frozen)
        g.fillPath (visor, juce::AffineTransform::translation (5.0f, 5.0f));
    g.setColour (frozen ? juce::Colours::white : juce::Colours::black);
    g.fillPath (visor);

    // animationTime gains 1.5 per second, so at Orbit 0 the eye swings once every 4.2 s and at
    // Orbit 5 eleven times faster; it travels ±29.4 px.
    const float eyePhase = std::fmod (animationTime * (1.0f + 2.0f * smoothedOrbit), twoPi);
    const float ex = fx + std::sin (eyePhase) * vw * 0.3f;
    if (frozen)
    {
        // Frozen eyes are two fixed red squares; the swing position is not used.
        g.setColour (juce::Colours::red);
        g.fillRect (fx - 20.0f, vy - 5.0f, 10.0f, 10.0f);
        g.fillRect (fx + 10.0f, vy - 5.0f, 10.0f, 10.0f);
    }
    else
    {
        // The eye widens from 20 px at Entropy 0 to 50 px at Entropy 1.
        const float ew = 20.0f + 30.0f * smoothedEntropy;
        g.setColour (juce::Colours::cyan);
        g.fillEllipse (ex - ew / 2.0f, vy - 8.0f, ew, 16.0f);
    }

    g.setColour (frozen ? juce::Colours::cyan : juce::Colours::black);
    for (int i = 0; i < 3; ++i)
    {
        // Three vent lines at 40, 48 and 56 px below the emblem's centre.
        const float y = fy + 0.25f * H + 8.0f * (float) i;
        g.drawLine (fx - 20.0f, y, fx + 20.0f, y, 4.0f);
    }

    g.restoreState();
}

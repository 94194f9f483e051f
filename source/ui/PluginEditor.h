#pragma once

#include "plugin/PluginProcessor.h"
#include "VantorLookAndFeel.h"

#include <algorithm>
#include <array>
#include <vector>

// One dot of the particle field flying toward the viewer around the centre.
struct Particle
{
    float x;      // plane position relative to the field centre, recomputed each tick
    float y;
    float z;      // depth: 1000 far away, 0 at the viewer
    float speed;  // sets both approach and circling speed; fixed for life
    float angle;  // around the field centre, never wrapped
    float radius; // base distance from the centre; fixed for life
};

// One particle as a frame draws it: where (with its flicker) and how opaque.
struct DrawnParticle
{
    juce::Rectangle<float> area;
    float alpha;

    bool operator== (const DrawnParticle& other) const { return area == other.area && alpha == other.alpha; }
};

// Everything of the scene that moves, as one frame draws it. It is worked out
// once per animation tick, random flicker and shake included, so painting is
// free of chance: the window painted again (exposed, or by the host) shows the
// same frame, and a tick whose frame is the one before repaints nothing.
struct SceneFrame
{
    static constexpr int maxParticles = 300;

    bool frozen = false;
    int numParticles = 0;
    std::array<DrawnParticle, maxParticles> particles {};
    juce::Point<float> emblemCentre; // with its shake
    int emblemCut = -1;              // the emblem is drawn only above this y (when not negative)
    float eyeSweep = 0.0f;
    float eyeEntropy = 0.0f;

    bool operator== (const SceneFrame& other) const
    {
        // The eye is drawn only when not frozen.
        return frozen == other.frozen && numParticles == other.numParticles && emblemCentre == other.emblemCentre
               && emblemCut == other.emblemCut && (frozen || (eyeSweep == other.eyeSweep && eyeEntropy == other.eyeEntropy))
               && std::equal (particles.begin(), particles.begin() + numParticles, other.particles.begin());
    }
    bool operator!= (const SceneFrame& other) const { return ! operator== (other); }
};

// The plug-in window: three knobs and the FREEZE switch over an animated scene.
class QuillMereAudioProcessorEditor : public juce::AudioProcessorEditor,
                                      public juce::Timer
{
public:
    explicit QuillMereAudioProcessorEditor (QuillMereAudioProcessor& processor);
    // Tests pass a seeded generator to make the animation reproducible.
    QuillMereAudioProcessorEditor (QuillMereAudioProcessor& processor, juce::Random generator);
    ~QuillMereAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    static constexpr int numParticles = SceneFrame::maxParticles;

    // The window's geometry in pixels, for its layout and painting and for
    // the tests that check them.
    static constexpr int windowWidth = 740;
    static constexpr int windowHeight = 500;
    static constexpr int knobWidth = 90;
    static constexpr int knobHeight = 95; // with the value box below the knob
    static constexpr int valueBoxWidth = 75;
    static constexpr int valueBoxHeight = 22;
    static constexpr int edgeMargin = 35;
    static constexpr int upperRowTop = 120;
    static constexpr int lowerRowTop = 270;
    static constexpr float emblemWidth = 140.0f;
    static constexpr float emblemHeight = 160.0f;

    // Where the particle field and the emblem are centred in a window of this size.
    static juce::Point<float> fieldCentre (int width, int height) { return { (float) width / 2.0f, (float) height / 2.0f + 20.0f }; }

    // The hexagonal emblem, centred on `centre`: the window draws it over the
    // particle field, and the desktop icon is drawn from it. eyeSweep (-1 to
    // 1) places the eye along the visor; entropy widens it.
    static void drawEmblem (juce::Graphics& g, juce::Point<float> centre, bool frozen, float eyeSweep, float entropy);

    // The box of the title, and of a knob's caption above the knob.
    static juce::Rectangle<int> titleBox (int width) { return { 0, 15, width, 60 }; }
    static juce::Rectangle<int> captionBox (juce::Rectangle<int> knob) { return { knob.getX() - 15, knob.getY() - 25, knob.getWidth() + 30, 22 }; }

private:
    friend struct QuillMereEditorProbe;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    bool isFrozen() const;
    void seedParticles();
    void setupKnob (juce::Slider& slider, const char* parameterId, std::unique_ptr<SliderAttachment>& attachment);
    void showFreezeSwitchIn (bool frozenScheme);
    void composeFrame();
    void paintParticles (juce::Graphics& g);
    void paintEmblem (juce::Graphics& g);

    QuillMereAudioProcessor& processorRef;
    VantorLookAndFeel customLookAndFeel;
    juce::Slider entropySlider;
    juce::Slider densitySlider;
    juce::Slider orbitSlider;
    juce::ToggleButton freezeButton { "FREEZE" };
    std::unique_ptr<SliderAttachment> entropyAttachment;
    std::unique_ptr<SliderAttachment> densityAttachment;
    std::unique_ptr<SliderAttachment> orbitAttachment;
    std::unique_ptr<ButtonAttachment> freezeAttachment;
    std::vector<Particle> particles;
    juce::Random random;
    float smoothedEntropy = 0.0f;
    float smoothedDensity = 0.0f;
    float smoothedOrbit = 0.0f;
    float animationTime = 0.0f;
    SceneFrame frame;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillMereAudioProcessorEditor)
};

#pragma once

#include "ui/PluginEditor.h"

// Reads and arranges the editor's private state, so tests can drive its
// animation and painting into exact situations.
struct QuillMereEditorProbe
{
    using Editor = QuillMereAudioProcessorEditor;

    static std::vector<Particle>& particles (Editor& e) { return e.particles; }
    static float smoothedEntropy (const Editor& e) { return e.smoothedEntropy; }
    static float smoothedDensity (const Editor& e) { return e.smoothedDensity; }
    static float smoothedOrbit (const Editor& e) { return e.smoothedOrbit; }
    static float animationTime (const Editor& e) { return e.animationTime; }

    static void setSmoothed (Editor& e, float entropy, float density, float orbit)
    {
        e.smoothedEntropy = entropy;
        e.smoothedDensity = density;
        e.smoothedOrbit = orbit;
    }
    static void setAnimationTime (Editor& e, float t) { e.animationTime = t; }
    // Works the next frame out from the state arranged above, as a tick does
    // after moving the particles.
    static void composeFrame (Editor& e) { e.composeFrame(); }

    static juce::Slider& entropySlider (Editor& e) { return e.entropySlider; }
    static juce::Slider& densitySlider (Editor& e) { return e.densitySlider; }
    static juce::Slider& orbitSlider (Editor& e) { return e.orbitSlider; }
    static juce::ToggleButton& freezeButton (Editor& e) { return e.freezeButton; }
    static VantorLookAndFeel& lookAndFeel (Editor& e) { return e.customLookAndFeel; }
};

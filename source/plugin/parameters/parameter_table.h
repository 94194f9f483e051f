#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <string_view>

// The four host parameters, described once. The processor builds its
// parameters from this table; the tools, tests, fuzzers and benchmarks take
// IDs, names, ranges and conversions from it.
namespace quillmere
{
// "25 %": the plain 0 to 1 value as a percentage.
inline juce::String percentText (float value, int /*maximumLength*/)
{
    return juce::String (value * 100.0f, 0) + " %";
}

// Reads back what percentText shows: "25 %" is 0.25. A bare number keeps its
// plain reading, so "0.25" is also 0.25 while "25" lands at the top of the range.
inline float percentValue (const juce::String& text)
{
    const float number = text.getFloatValue();
    return text.containsChar ('%') ? number / 100.0f : number;
}

// "2.50 Hz"
inline juce::String hertzText (float value, int /*maximumLength*/)
{
    return juce::String (value, 2) + " Hz";
}

struct ParameterDescription
{
    const char* id;   // keys the parameter in the host, the saved state and the window
    const char* name; // what the host shows
    bool isSwitch;    // on/off (plain 0 or 1); the others are continuous
    float minimum;
    float maximum;
    float step;       // values snap to multiples of it from the minimum
    float defaultValue;
    juce::String (*valueToText) (float value, int maximumLength); // null: JUCE's own text
    float (*textToValue) (const juce::String& text);              // null: JUCE's own reading
    const char* unit = "";                                        // of the plain value, for texts that give a range

    // The plain value a parameter holds when given this one: snapped to the
    // step and limited to the range, as JUCE does it.
    float snapped (float plain) const noexcept
    {
        const float value = minimum + step * std::floor ((plain - minimum) / step + 0.5f);
        return (value <= minimum || maximum <= minimum) ? minimum : (value >= maximum ? maximum : value);
    }

    // The host's 0 to 1 scale, onto which the range maps linearly.
    float toNormalised (float plain) const noexcept
    {
        return juce::jlimit (0.0f, 1.0f, (snapped (plain) - minimum) / (maximum - minimum));
    }

    float fromNormalised (float normalised) const noexcept
    {
        return snapped (minimum + (maximum - minimum) * juce::jlimit (0.0f, 1.0f, normalised));
    }
};

namespace parameters
{
inline constexpr ParameterDescription entropy { "entropy", "Entropy", false, 0.0f, 1.0f, 0.01f, 0.0f, percentText, percentValue };
inline constexpr ParameterDescription density { "density", "Density", false, 0.0f, 1.0f, 0.01f, 0.5f, percentText, percentValue };
inline constexpr ParameterDescription freeze { "freeze", "Freeze", true, 0.0f, 1.0f, 1.0f, 0.0f, nullptr, nullptr };
inline constexpr ParameterDescription orbit { "orbit", "Orbit", false, 0.0f, 5.0f, 0.01f, 0.0f, hertzText, nullptr, "Hz" };

// In the order the processor creates them, which is the order the host lists them in.
inline constexpr std::array<const ParameterDescription*, 4> all { &entropy, &density, &freeze, &orbit };

// The description with this ID, or null.
inline const ParameterDescription* find (std::string_view id) noexcept
{
    for (const auto* p : all)
        if (id == p->id)
            return p;
    return nullptr;
}
} // namespace parameters
} // namespace quillmere

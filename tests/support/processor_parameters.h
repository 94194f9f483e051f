/*
 * Sets and checks the four parameters by their string ids. setPlain normalises through each
 * parameter's own convertTo0to1 before notifying the host, and plainValue reads the raw atomic
 * plain value. setValues and expectValues handle entropy, density, freeze and orbit in that order.
 */
#pragma once

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <string>

// Sets a parameter from its plain value, as host automation does.
inline void setPlain (QuillMereAudioProcessor& p, const char* id, float plain)
{
    auto* parameter = p.parameterState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

inline float plainValue (QuillMereAudioProcessor& p, const char* id)
{
    return p.parameterState.getRawParameterValue (id)->load();
}

// All four plain values, in the order of the parameter list.
struct Values
{
    float entropy, density, freeze, orbit;
};

inline void setValues (QuillMereAudioProcessor& p, Values v)
{
    setPlain (p, "entropy", v.entropy);
    setPlain (p, "density", v.density);
    // Freeze is taken as a plain float here, so callers pass 1 or 0 themselves.
    setPlain (p, "freeze", v.freeze);
    setPlain (p, "orbit", v.orbit);
}

inline void expectValues (QuillMereAudioProcessor& p, Values expected, const std::string& context)
{
    EXPECT_FLOAT_EQ (plainValue (p, "entropy"), expected.entropy) << context;
    EXPECT_FLOAT_EQ (plainValue (p, "density"), expected.density) << context;
    // Freeze is compared as a float, so the expected value must be exactly the plain 1 or 0 the
    // parameter holds.
    EXPECT_FLOAT_EQ (plainValue (p, "freeze"), expected.freeze) << context;
    EXPECT_FLOAT_EQ (plainValue (p, "orbit"), expected.orbit) << context;
}

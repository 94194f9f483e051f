#pragma once

#include "processor_parameters.h"

#include <gtest/gtest.h>

#include <string>

// Checks the four plain values a processor holds, naming the case on failure.
inline void expectControls (QuillMereAudioProcessor& p, const Controls& expected, const std::string& context)
{
    namespace parameters = quillmere::parameters;
    EXPECT_FLOAT_EQ (plainValue (p, parameters::entropy), expected.entropy) << context;
    EXPECT_FLOAT_EQ (plainValue (p, parameters::density), expected.density) << context;
    EXPECT_FLOAT_EQ (plainValue (p, parameters::freeze), expected.freeze ? 1.0f : 0.0f) << context;
    EXPECT_FLOAT_EQ (plainValue (p, parameters::orbit), expected.orbit) << context;
}

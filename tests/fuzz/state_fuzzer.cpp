// libFuzzer target: any bytes as a saved state. Loading must not crash, must
// leave every parameter finite and inside its range, and must not stop a
// valid state from loading afterwards.

#include "processor_parameters.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
QuillMereAudioProcessor* processor = nullptr;
juce::MemoryBlock validState;

const Controls validControls { 0.42f, 0.9f, true, 3.21f };

void failIf (bool failed, const char* what, const char* id, float value)
{
    if (failed)
    {
        std::fprintf (stderr, "state fuzzer: %s: %s = %g\n", what, id, (double) value);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Shut JUCE down from atexit, before its own statics are destroyed.
    juce::initialiseJuce_GUI();
    processor = new QuillMereAudioProcessor();
    std::atexit ([] {
        delete processor;
        juce::shutdownJuce_GUI();
    });

    QuillMereAudioProcessor source;
    setControls (source, validControls);
    source.getStateInformation (validState);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    processor->setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));

    for (const auto* parameter : parameters::all)
    {
        const float v = plainValue (*processor, *parameter);
        failIf (! std::isfinite (v), "not finite", parameter->id, v);
        failIf (v < parameter->minimum || v > parameter->maximum, "out of range", parameter->id, v);
    }

    processor->setStateInformation (validState.getData(), (int) validState.getSize());
    const auto& c = validControls;
    const float expected[] = { c.entropy, c.density, c.freeze ? 1.0f : 0.0f, c.orbit };
    for (size_t i = 0; i < parameters::all.size(); ++i)
    {
        const float v = plainValue (*processor, *parameters::all[i]);
        failIf (std::abs (v - expected[i]) > 1e-6f, "a valid state no longer loads", parameters::all[i]->id, v);
    }
    return 0;
}

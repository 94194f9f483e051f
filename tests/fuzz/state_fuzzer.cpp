// libFuzzer target: any bytes as a saved state. Loading must not crash, must
// leave every parameter finite and inside its range, and must not stop a
// valid state from loading afterwards.

#include "PluginProcessor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
QuillMereAudioProcessor* processor = nullptr;
juce::MemoryBlock validState;

struct Range
{
    const char* id;
    float minimum, maximum;
};
const Range ranges[] = { { "entropy", 0.0f, 1.0f }, { "density", 0.0f, 1.0f }, { "freeze", 0.0f, 1.0f }, { "orbit", 0.0f, 5.0f } };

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
    const float values[] = { 0.42f, 0.9f, 1.0f, 3.21f };
    for (int i = 0; i < 4; ++i)
    {
        auto* p = source.parameterState.getParameter (ranges[i].id);
        p->setValueNotifyingHost (p->convertTo0to1 (values[i]));
    }
    source.getStateInformation (validState);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    processor->setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));

    for (const auto& r : ranges)
    {
        const float v = processor->parameterState.getRawParameterValue (r.id)->load();
        failIf (! std::isfinite (v), "not finite", r.id, v);
        failIf (v < r.minimum || v > r.maximum, "out of range", r.id, v);
    }

    processor->setStateInformation (validState.getData(), (int) validState.getSize());
    const float expected[] = { 0.42f, 0.9f, 1.0f, 3.21f };
    for (int i = 0; i < 4; ++i)
    {
        const float v = processor->parameterState.getRawParameterValue (ranges[i].id)->load();
        failIf (std::abs (v - expected[i]) > 1e-6f, "a valid state no longer loads", ranges[i].id, v);
    }
    return 0;
}

#pragma once

#include "plugin/PluginProcessor.h"

// Reaches the processor's engine, so tests and benchmarks can seed its draws.
struct QuillMereProcessorProbe
{
    static GranularEngine& engine (QuillMereAudioProcessor& p) { return p.engine; }
};

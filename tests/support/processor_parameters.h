#pragma once

#include "PluginProcessor.h"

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

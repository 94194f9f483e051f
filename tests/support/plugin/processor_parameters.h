/*
 * Drives and reads a processor's parameters through the description table. setPlain normalises a
 * plain value with the description's toNormalised and sends it as host automation, and plainValue
 * reads back the raw atomic value, which is the plain one. setControls applies all four Controls,
 * with Freeze as 1 or 0.
 */
#pragma once

#include "controls.h"
#include "plugin/PluginProcessor.h"

// Sets a parameter from its plain value, as host automation does.
inline void setPlain (QuillMereAudioProcessor& p, const quillmere::ParameterDescription& parameter, float plain)
{
    p.parameterState.getParameter (parameter.id)->setValueNotifyingHost (parameter.toNormalised (plain));
}

inline float plainValue (QuillMereAudioProcessor& p, const quillmere::ParameterDescription& parameter)
{
    return p.parameterState.getRawParameterValue (parameter.id)->load();
}

inline void setControls (QuillMereAudioProcessor& p, const Controls& c)
{
    namespace parameters = quillmere::parameters;
    setPlain (p, parameters::entropy, c.entropy);
    setPlain (p, parameters::density, c.density);
    setPlain (p, parameters::freeze, c.freeze ? 1.0f : 0.0f);
    setPlain (p, parameters::orbit, c.orbit);
}

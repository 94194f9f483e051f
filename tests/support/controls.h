#pragma once

#include "plugin/parameter_table.h"

// The four control values as the engine takes them (Freeze as a switch) and
// the processor's parameters hold them (Freeze plain 1 or 0). By default,
// those of a new instance.
struct Controls
{
    float entropy = quillmere::parameters::entropy.defaultValue;
    float density = quillmere::parameters::density.defaultValue;
    bool freeze = quillmere::parameters::freeze.defaultValue > 0.5f;
    float orbit = quillmere::parameters::orbit.defaultValue;
};

// Tests and benchmarks name the parameters through the table.
namespace parameters = quillmere::parameters;

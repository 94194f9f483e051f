#pragma once

#include "parameter_table.h"

#include <ostream>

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

// As a failing case names them: "entropy 0.4, density 1, freeze on, orbit 3".
inline std::ostream& operator<< (std::ostream& out, const Controls& c)
{
    return out << "entropy " << c.entropy << ", density " << c.density << ", freeze " << (c.freeze ? "on" : "off")
               << ", orbit " << c.orbit;
}

// Tests and benchmarks name the parameters through the table.
namespace parameters = quillmere::parameters;

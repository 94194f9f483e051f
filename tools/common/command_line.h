#pragma once

// Command-line handling shared by QuillMere's tools: the four parameters by
// ID with their natural values, and strict number parsing with clear errors.

#include "parameter_table.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmere::cli
{
// A mistake in the command line; its message is shown to the user as is.
struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

using quillmere::ParameterDescription;

// "entropy, density, freeze or orbit"
inline std::string parameterIds()
{
    std::string ids;
    const auto& all = quillmere::parameters::all;
    for (size_t i = 0; i < all.size(); ++i)
        ids += (i == 0 ? "" : i + 1 == all.size() ? " or " : ", ") + std::string (all[i]->id);
    return ids;
}

inline const ParameterDescription& parameter (const std::string& id)
{
    if (const auto* p = quillmere::parameters::find (id))
        return *p;
    throw UsageError ("unknown parameter '" + id + "' (expected " + parameterIds() + ")");
}

// The parameter an option such as "--entropy" sets, or null.
inline const ParameterDescription* parameterOption (const std::string& arg)
{
    return arg.rfind ("--", 0) == 0 ? quillmere::parameters::find (arg.substr (2)) : nullptr;
}

// The whole text must be a finite number.
inline std::optional<double> parseNumber (const std::string& text)
{
    if (text.empty() || std::isspace ((unsigned char) text.front()))
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod (text.c_str(), &end);
    if (errno != 0 || end != text.c_str() + text.size() || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

// A whole number from lowest to highest, given for `what` (an option or an argument).
inline int parseWholeNumber (const std::string& what, const std::string& text, int lowest, int highest)
{
    const auto value = parseNumber (text);
    if (! value || *value != std::floor (*value) || *value < lowest || *value > highest)
        throw UsageError ("bad value '" + text + "' for " + what + " (expected a whole number from "
                          + std::to_string (lowest) + " to " + std::to_string (highest) + ")");
    return (int) *value;
}

// A plain value as the tools write it: 0, 0.5, 5.
inline std::string plainText (float value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// A parameter's range, with its unit if asked: "0 to 1", "0 to 5 Hz".
inline std::string rangeText (const ParameterDescription& p, bool withUnit = true)
{
    const std::string range = plainText (p.minimum) + " to " + plainText (p.maximum);
    return withUnit && *p.unit != '\0' ? range + " " + p.unit : range;
}

// What a tool's help says of a parameter's values, whose unit its option's
// placeholder names: "0 to 1 (default 0.5)", "(default off)".
inline std::string valuesHelp (const ParameterDescription& p)
{
    if (p.isSwitch)
        return std::string ("(default ") + (p.defaultValue > 0.5f ? "on" : "off") + ")";
    return rangeText (p, false) + " (default " + plainText (p.defaultValue) + ")";
}

// A parameter's plain value from its natural text: 0.6 for Entropy, 1.5 for
// Orbit (hertz), on/off for Freeze.
inline float parameterValue (const ParameterDescription& p, const std::string& text)
{
    if (p.isSwitch)
    {
        if (text == "on" || text == "1" || text == "true" || text == "yes")
            return 1.0f;
        if (text == "off" || text == "0" || text == "false" || text == "no")
            return 0.0f;
        throw UsageError ("bad value '" + text + "' for " + p.id + " (expected on or off)");
    }

    const auto value = parseNumber (text);
    if (! value)
        throw UsageError ("bad value '" + text + "' for " + p.id + " (expected a number)");
    if (*value < p.minimum || *value > p.maximum)
        throw UsageError (std::string (p.id) + " " + text + " is out of range (" + rangeText (p) + ")");
    return (float) *value;
}

// "2.5", "2.5s" or "2500ms", as seconds.
inline double parseTime (const std::string& text)
{
    std::string number = text;
    double scale = 1.0;
    if (number.size() > 2 && number.compare (number.size() - 2, 2, "ms") == 0)
    {
        number.resize (number.size() - 2);
        scale = 0.001;
    }
    else if (number.size() > 1 && number.back() == 's')
    {
        number.pop_back();
    }

    const auto value = parseNumber (number);
    if (! value || *value < 0.0)
        throw UsageError ("bad time '" + text + "' (expected seconds such as 2.5s, or milliseconds such as 250ms)");
    return *value * scale;
}

// Reads the value that follows option `args[i]`, moving `i` on to it.
inline std::string optionValue (const std::vector<std::string>& args, size_t& i)
{
    if (i + 1 >= args.size())
        throw UsageError ("option " + args[i] + " needs a value");
    return args[++i];
}
} // namespace quillmere::cli

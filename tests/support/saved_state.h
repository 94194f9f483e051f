#pragma once

// A saved state as the plug-in writes it, in JUCE's binary wrapper: the magic
// "VC2!" and the text's length (both little-endian 32-bit), the text and its
// terminator. Damaged states come from another magic or length, padding after
// the terminator, or bytes cut off the end.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

constexpr std::uint32_t savedStateMagic = 0x21324356; // "VC2!" read as a little-endian word

inline std::string savedStateBytes (std::uint32_t magic, std::int32_t length, const std::string& text, size_t padding = 0)
{
    std::string bytes;
    for (const auto field : { magic, (std::uint32_t) length })
        for (int shift = 0; shift < 32; shift += 8)
            bytes += (char) ((field >> shift) & 0xff);
    return bytes + text + std::string (1 + padding, '\0');
}

// The state holding this text, as getStateInformation gives it.
inline juce::MemoryBlock savedState (const std::string& text)
{
    const auto bytes = savedStateBytes (savedStateMagic, (std::int32_t) text.size(), text);
    return { bytes.data(), bytes.size() };
}

#pragma once

#include <cstddef>
#include <string_view>

// Saved states come from project files, which can be damaged or come from
// anywhere. JUCE's XML reader is made for trusted text: on malformed text it
// can read past its buffer, loop forever or recurse without bound. So before
// JUCE reads a state, the text it would read (the bytes after the binary
// header, as many as the length field and the data allow) is checked with
// Expat, a strict and continuously fuzzed parser. Only a well-formed UTF-8
// document passes, with no DOCTYPE, no processing instruction but the XML
// declaration, and a bounded size and nesting depth.
namespace SavedStateCheck
{
// States the plug-in saves are a few hundred bytes; anything far larger is
// not one of ours and is ignored unread.
constexpr int largestState = 64 * 1024;

// Ours nest two deep; JUCE's reader and ValueTree recurse once per level.
constexpr int deepestNesting = 64;

// Whether the binary state (magic, length field, text) holds text that JUCE's
// reader may be given.
bool holdsWellFormedText (const void* state, int sizeInBytes);

// The check on the text alone, exactly as JUCE's reader would see it.
bool isWellFormedText (const char* text, std::size_t length);

// Whether JUCE's number reader can read a parameter's value text: it
// overflows an int on an exponent of more than nine significant digits.
bool hasReadableExponent (std::string_view number);
} // namespace SavedStateCheck

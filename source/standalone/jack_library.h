#pragma once

#include <string>

namespace quillmere::standalone
{
// JUCE opens "libjack.so.0" itself, which on a Debian desktop is jackd2's
// library: with PipeWire as the sound server and no jackd, it finds no JACK
// server. When no jackd runs for this user and PipeWire does, this loads
// PipeWire's libjack first, so that JUCE's dlopen by the same soname gets it.
// Left alone: a libjack already loaded (LD_PRELOAD), one that LD_LIBRARY_PATH
// points at (pw-jack does that), a running jackd, and a machine without
// PipeWire or without its JACK library.
//
// Call before anything opens libjack. Returns the file it loaded, or an
// empty string when it left the choice to the dynamic loader.
std::string preferPipeWireJack();
} // namespace quillmere::standalone

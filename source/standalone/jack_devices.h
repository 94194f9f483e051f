#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// JUCE's JACK device type calls each JACK client a device: an input device is
// a client with output ports, an output device one with input ports, and
// channel N of a device is the client's Nth port of that direction in the
// server's order, whatever its type. When the saved device is missing
// (jackd's "system" under PipeWire), JUCE falls back to the first client it
// lists, which under PipeWire can be a sound card whose output ports include
// its monitor ports: the Standalone would play into the card and listen to
// what it plays. This chooses the default capture and playback ports instead,
// before JUCE opens anything.
namespace quillmere::standalone
{
// When the saved audio setup chooses JACK and names an input or output device
// that the running JACK server does not have, saves the default device in its
// place (or none, where there is no such port) and returns a message saying
// what was chosen. Otherwise, and when no JACK server answers, leaves the
// settings as they are and returns an empty string.
juce::String replaceMissingJackDevices (juce::PropertySet& settings, int numInputs, int numOutputs);
} // namespace quillmere::standalone

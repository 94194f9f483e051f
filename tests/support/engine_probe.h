#pragma once

#include "engine/granular_engine.h"

// Read and arrange the engine's private state, so tests and benchmarks can set
// up exact situations (a voice at a given position, a given orbit phase) and
// observe what the per-sample loop did with them.
struct GranularEngineProbe
{
    static int bufferLength (const GranularEngine& e) { return e.bufferLength; }
    static int writeIndex (const GranularEngine& e) { return e.writeIndex; }
    static int spawnCounter (const GranularEngine& e) { return e.spawnCounter; }
    static float orbitPhase (const GranularEngine& e) { return e.orbitPhase; }
    static double sampleRate (const GranularEngine& e) { return e.sampleRate; }
    static const juce::AudioBuffer<float>& captureBuffer (const GranularEngine& e) { return e.captureBuffer; }

    static int numVoices (const GranularEngine&) { return GranularEngine::numVoices; }
    static GrainVoice voice (const GranularEngine& e, int index) { return e.voices.get (index); }
    static void setVoice (GranularEngine& e, int index, const GrainVoice& v) { e.voices.set (index, v); }

    static int activeVoices (const GranularEngine& e)
    {
        int n = 0;
        for (int i = 0; i < GranularEngine::numVoices; ++i)
            n += e.voices.isActive (i) ? 1 : 0;
        return n;
    }

    static void setOrbitPhase (GranularEngine& e, float phase) { e.orbitPhase = phase; }
    static void setWriteIndex (GranularEngine& e, int index) { e.writeIndex = index; }
    static void setSpawnCounter (GranularEngine& e, int count) { e.spawnCounter = count; }

    static void fillCapture (GranularEngine& e, int channel, float value)
    {
        juce::FloatVectorOperations::fill (e.captureBuffer.getWritePointer (channel), value, e.bufferLength);
    }

    static void setCaptureSample (GranularEngine& e, int channel, int index, float value)
    {
        e.captureBuffer.setSample (channel, index, value);
    }

    static juce::Random& random (GranularEngine& e) { return e.random; }

    // Runs the engine on the given instruction set's kernels from now on;
    // false (and no change) if this CPU or build cannot run them.
    static bool useInstructionSet (GranularEngine& e, InstructionSet set)
    {
        if (! isSupported (set))
            return false;
        e.kernels = &kernelsFor (set);
        return true;
    }
};

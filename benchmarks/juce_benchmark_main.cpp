// main() for benchmarks that host the plug-in or draw its window: both need
// JUCE's message manager and GUI subsystems running.

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include "x_errors.h" // last: Xlib's macros clash with other names

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ignoreHarmlessXErrors();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

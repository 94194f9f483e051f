// What an open window costs: the built VST3 hosted as a DAW hosts it, its
// own view (editor) shown on the X server (Xvfb) and left alone, with no
// audio running. The process's CPU time (every thread: the host's message
// loop, the plug-in's timer and painting, the hand-over to the X server) is
// read from the kernel and divided by the wall time the window was open:
// "cpu_percent" is the share of one core the open window takes. At scale 2
// the host scales the view as it does on a HiDPI screen.

#include "controls.h"
#include "message_loop.h"
#include "plugin_loader.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>

namespace
{
constexpr std::chrono::duration<double> secondsOpen { 10.0 };

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

void windowOpen (benchmark::State& state, Controls controls, float scale)
{
    static quillmere::host::PluginLoader loader;
    juce::String error;
    auto plugin = loader.load (juce::File (QUILLMERE_VST3_BUNDLE), 48000.0, 512, error);
    if (plugin == nullptr)
    {
        state.SkipWithError ("cannot load the VST3 bundle");
        return;
    }
    using quillmere::host::setPlainValue;
    setPlainValue (*plugin, parameters::entropy, controls.entropy);
    setPlainValue (*plugin, parameters::density, controls.density);
    setPlainValue (*plugin, parameters::freeze, controls.freeze ? 1.0f : 0.0f);
    setPlainValue (*plugin, parameters::orbit, controls.orbit);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    editor->setScaleFactor (scale);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    runMessageLoopFor (std::chrono::duration<double> (2.0)); // opened, and the animation's smoothing settled

    double cpu = 0.0, wall = 0.0;
    for (auto _ : state)
    {
        const double cpuBefore = processCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        runMessageLoopFor (secondsOpen);
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallBefore).count();
        cpu += processCpuSeconds() - cpuBefore;
        wall += seconds;
        state.SetIterationTime (seconds);
    }
    state.counters["cpu_percent"] = 100.0 * cpu / wall;

    editor->removeFromDesktop();
    plugin->editorBeingDeleted (editor.get());
}
} // namespace

#define QUILLMERE_WINDOW_BENCHMARK(name, controls, scale) \
    BENCHMARK_CAPTURE (windowOpen, name, controls, scale)->Iterations (1)->Repetitions (3)->UseManualTime()->Unit (benchmark::kSecond)

QUILLMERE_WINDOW_BENCHMARK (defaults, Controls {}, 1.0f);
QUILLMERE_WINDOW_BENCHMARK (busiest, (Controls { 1.0f, 1.0f, false, 5.0f }), 1.0f);
QUILLMERE_WINDOW_BENCHMARK (busiest_frozen, (Controls { 1.0f, 1.0f, true, 5.0f }), 1.0f);
QUILLMERE_WINDOW_BENCHMARK (frozen_still, (Controls { 0.0f, 1.0f, true, 0.0f }), 1.0f);
QUILLMERE_WINDOW_BENCHMARK (defaults_scale2, Controls {}, 2.0f);
QUILLMERE_WINDOW_BENCHMARK (busiest_scale2, (Controls { 1.0f, 1.0f, false, 5.0f }), 2.0f);
QUILLMERE_WINDOW_BENCHMARK (busiest_frozen_scale2, (Controls { 1.0f, 1.0f, true, 5.0f }), 2.0f);

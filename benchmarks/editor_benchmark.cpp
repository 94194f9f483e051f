// Cost of painting one frame of the window (740 x 500, JUCE's software
// renderer) and of one animation tick, at the busiest settings: Density 1,
// Entropy 1, the particle field as it stands after a few seconds. At 30
// frames a second a frame's budget is 33.3 ms.

#include "processor_parameters.h"
#include "ui/PluginEditor.h"

#include <benchmark/benchmark.h>

namespace
{
struct Window
{
    Window (float entropy, float density, bool frozen)
    {
        setControls (processor, { entropy, density, false, 2.0f });
        editor = std::make_unique<QuillMereAudioProcessorEditor> (processor, juce::Random (3));
        editor->stopTimer();
        for (int tick = 0; tick < 150; ++tick) // five seconds of animation
            editor->timerCallback();
        setPlain (processor, parameters::freeze, frozen ? 1.0f : 0.0f);
    }

    QuillMereAudioProcessor processor;
    std::unique_ptr<QuillMereAudioProcessorEditor> editor;
};

void paintFrame (benchmark::State& state, float entropy, float density, bool frozen)
{
    Window window (entropy, density, frozen);
    juce::Image frame (juce::Image::ARGB, 740, 500, true);
    for (auto _ : state)
    {
        juce::Graphics g (frame);
        window.editor->paintEntireComponent (g, true);
    }
}

void animationTick (benchmark::State& state)
{
    Window window (1.0f, 1.0f, false);
    for (auto _ : state)
        window.editor->timerCallback();
}
} // namespace

BENCHMARK_CAPTURE (paintFrame, worst_density1_entropy1, 1.0f, 1.0f, false)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (paintFrame, frozen_density1, 1.0f, 1.0f, true)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (paintFrame, typical, 0.5f, 0.5f, false)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (animationTick)->Unit (benchmark::kMicrosecond);

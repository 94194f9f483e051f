// Real-time audio is judged by its worst block. Ten minutes of audio through
// the built VST3, hosted as a DAW hosts it, at 48 kHz in 128-sample blocks,
// with all four parameters automated across their ranges and Freeze toggled;
// every block is timed as the audio thread's own CPU time
// (CLOCK_THREAD_CPUTIME_ID), so that other processes on the machine do not
// count while page faults and the plug-in's own work do. Reported in
// microseconds: the median block, the 99.9th percentile, the maximum, and the
// first (and second) block after prepareToPlay, on a freshly loaded plug-in
// and again on one prepared a second time (as a DAW does when the rate or
// block size changes), where the first calls' one-time work is behind the
// plug-in and its host; beside them the same tail
// ratio for fixed arithmetic of the median block's length, which is what the
// machine alone adds. (A VST3 host never sends more samples than
// it prepared for; processor_benchmark times such blocks.)

#include "block_times.h"
#include "controls.h"
#include "plugin_loader.h"
#include "test_audio.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using bench::percentile;
using bench::threadCpuMicroseconds;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
constexpr double minutes = 10.0;

// Where the automation stands at a time: each parameter sweeps its range
// back and forth at its own pace; Freeze toggles every few seconds.
Controls automationAt (double seconds)
{
    const auto triangle = [seconds] (double period) { return (float) std::abs (2.0 * std::fmod (seconds / period, 1.0) - 1.0); };
    return { 1.0f - triangle (7.0), triangle (11.0), std::fmod (seconds, 6.5) > 3.0, 5.0f * triangle (13.0) };
}

void setControls (juce::AudioPluginInstance& plugin, const Controls& c)
{
    using quillmere::host::setPlainValue;
    setPlainValue (plugin, parameters::entropy, c.entropy);
    setPlainValue (plugin, parameters::density, c.density);
    setPlainValue (plugin, parameters::freeze, c.freeze ? 1.0f : 0.0f);
    setPlainValue (plugin, parameters::orbit, c.orbit);
}

// Page faults taken by this thread so far: a first block that touches memory
// for the first time shows up here.
long minorFaults()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// The machine's own floor for the same measurement: a fixed piece of
// arithmetic as long as the median block, timed as often and the same way.
// Whatever tail it shows (timer interrupts and other kernel work charged to
// the running thread) is not the plug-in's.
double fixedWorkTailOverMedian (double medianMicroseconds, std::size_t count)
{
    volatile double sink = 0.0;
    const auto work = [&sink] (int steps)
    {
        double x = 1.0;
        for (int i = 0; i < steps; ++i)
            x = x * 0.999999 + 1.0e-9;
        sink = x;
    };

    int steps = 1000;
    for (int round = 0; round < 8; ++round) // scale the work to the median block
    {
        const double before = threadCpuMicroseconds();
        for (int i = 0; i < 100; ++i)
            work (steps);
        const double each = (threadCpuMicroseconds() - before) / 100.0;
        steps = std::max (1, (int) std::lround (steps * medianMicroseconds / std::max (each, 1.0e-3)));
    }

    std::vector<double> times;
    times.reserve (count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const double before = threadCpuMicroseconds();
        work (steps);
        times.push_back (threadCpuMicroseconds() - before);
    }
    return percentile (times, 0.999) / percentile (times, 0.5);
}

void everyBlock (benchmark::State& state)
{
    static quillmere::host::PluginLoader loader;
    juce::String error;
    auto plugin = loader.load (juce::File (QUILLMERE_VST3_BUNDLE), sampleRate, blockSize, error);
    if (plugin == nullptr)
    {
        state.SkipWithError ("cannot load the VST3 bundle");
        return;
    }

    const auto input = noise (2, 48000, 5); // a second of noise, looped
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto blocks = (std::int64_t) (minutes * 60.0 * sampleRate) / blockSize;
    std::vector<double> times;
    times.reserve ((size_t) blocks);
    double firstBlock = 0.0, repreparedFirstBlock = 0.0;
    long firstBlockFaults = 0;

    for (auto _ : state)
    {
        setControls (*plugin, automationAt (0.0));
        plugin->prepareToPlay (sampleRate, blockSize);
        times.clear();
        for (std::int64_t b = 0; b < blocks; ++b)
        {
            const auto start = (int) ((b * blockSize) % (input.getNumSamples() - blockSize));
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input, ch, start, blockSize);
            if (b > 0 && b % 8 == 0) // automation, as a host sends it between blocks
                setControls (*plugin, automationAt ((double) b * blockSize / sampleRate));

            const auto faultsBefore = b == 0 ? minorFaults() : 0;
            const double before = threadCpuMicroseconds();
            plugin->processBlock (buffer, midi);
            times.push_back (threadCpuMicroseconds() - before);
            if (b == 0)
                firstBlockFaults = minorFaults() - faultsBefore;
        }
        firstBlock = times.front();
        plugin->releaseResources();

        plugin->prepareToPlay (sampleRate, blockSize);
        const double before = threadCpuMicroseconds();
        plugin->processBlock (buffer, midi);
        repreparedFirstBlock = threadCpuMicroseconds() - before;
        plugin->releaseResources();
    }

    const double median = percentile (times, 0.5);
    state.counters["median_us"] = median;
    state.counters["p99.9_us"] = percentile (times, 0.999);
    state.counters["max_us"] = *std::max_element (times.begin(), times.end());
    state.counters["first_us"] = firstBlock;
    state.counters["p99.9_over_median"] = percentile (times, 0.999) / median;
    state.counters["first_over_median"] = firstBlock / median;
    state.counters["second_us"] = times[1];
    state.counters["reprepared_first_us"] = repreparedFirstBlock;
    state.counters["reprepared_first_over_median"] = repreparedFirstBlock / median;
    state.counters["first_block_faults"] = (double) firstBlockFaults;
    state.counters["fixed_work_p99.9_over_median"] = fixedWorkTailOverMedian (median, times.size());
    state.counters["max_block_index"] = (double) (std::max_element (times.begin(), times.end()) - times.begin());
}
} // namespace

BENCHMARK (everyBlock)->Iterations (1)->Unit (benchmark::kMillisecond);

// The plug-in as a DAW runs it: the built VST3 hosted by JUCE's VST3 hosting,
// against the engine alone on the same audio (taking turns, for their ratio),
// through JUCE's host and at the VST3's own entry point, with that overhead
// split into JUCE's layers and the rest, and with silent, noisy and denormal
// input. The "realtime" counter is seconds of 48 kHz stereo audio per second
// of CPU.

#include "block_runners.h"
#include "plugin_loader.h"
#include "take_turns.h"
#include "vst3_audio_processor.h"

#include <benchmark/benchmark.h>

#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <dirent.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <optional>

namespace
{
using namespace bench;

enum class Input { noise, silence, denormals };

juce::AudioBuffer<float> makeInput (Input kind)
{
    if (kind == Input::noise)
        return noiseBlock();
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, kind == Input::silence ? 0.0f : std::numeric_limits<float>::denorm_min() * (float) (1 + i));
    return buffer;
}

// A JUCE plug-in on Linux runs its own message thread, which wakes every
// millisecond. A DAW's audio thread has its core to itself (and outranks that
// thread), so when this benchmark is pinned to one core, the plug-in's other
// threads are moved to the rest of the machine rather than timed as part of
// processBlock.
void keepOtherThreadsOffThisCore()
{
    cpu_set_t mine, others;
    CPU_ZERO (&others);
    if (sched_getaffinity (0, sizeof (mine), &mine) != 0)
        return;
    const long cores = sysconf (_SC_NPROCESSORS_ONLN);
    for (int core = 0; core < cores && core < CPU_SETSIZE; ++core)
        if (! CPU_ISSET (core, &mine))
            CPU_SET (core, &others);
    if (CPU_COUNT (&others) == 0)
        return;

    const auto self = (pid_t) syscall (SYS_gettid);
    if (auto* tasks = opendir ("/proc/self/task"))
    {
        while (const auto* task = readdir (tasks))
            if (const auto id = (pid_t) std::atoi (task->d_name); id > 0 && id != self)
                sched_setaffinity (id, sizeof (others), &others);
        closedir (tasks);
    }
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const Controls& s)
{
    static quillmere::host::PluginLoader loader;
    juce::String error;
    auto plugin = loader.load (juce::File (QUILLMERE_VST3_BUNDLE), sampleRate, blockSize, error);
    if (plugin == nullptr)
        return nullptr;
    using quillmere::host::setPlainValue;
    setPlainValue (*plugin, parameters::entropy, s.entropy);
    setPlainValue (*plugin, parameters::density, s.density);
    setPlainValue (*plugin, parameters::freeze, s.freeze ? 1.0f : 0.0f);
    setPlainValue (*plugin, parameters::orbit, s.orbit);
    plugin->prepareToPlay (sampleRate, blockSize);
    keepOtherThreadsOffThisCore();
    return plugin;
}

void reportRealtime (benchmark::State& state)
{
    state.counters["realtime"] = benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

struct HostedRunner
{
    explicit HostedRunner (const Controls& s, juce::AudioBuffer<float> timedInput = noiseBlock())
        : plugin (loadPlugin ({ s.entropy, s.density, false, s.orbit })), timed (std::move (timedInput))
    {
        if (plugin == nullptr)
            return;
        const auto input = noiseBlock();
        for (int i = 0; i < warmUpBlocks; ++i)
        {
            buffer.makeCopyOf (input, true);
            plugin->processBlock (buffer, midi);
        }
        quillmere::host::setPlainValue (*plugin, parameters::freeze, s.freeze ? 1.0f : 0.0f);
    }

    ~HostedRunner()
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    bool ready() const { return plugin != nullptr; }

    void block()
    {
        buffer.makeCopyOf (timed, true);
        plugin->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    const juce::AudioBuffer<float> timed;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

// JUCE's VST3 layers alone, host and plug-in side: the wrapper's own bypass
// skips processBlock, so this is the fixed cost per block that any JUCE
// plug-in pays on top of its processing.
struct BypassedRunner : HostedRunner
{
    explicit BypassedRunner (const Controls& s, juce::AudioBuffer<float> timedInput = noiseBlock())
        : HostedRunner (s, std::move (timedInput))
    {
        if (plugin != nullptr)
            if (auto* bypass = quillmere::host::findParameter (*plugin, "Bypass"))
                bypass->setValueNotifyingHost (1.0f);
    }
};

// The VST3's own entry point called as a DAW's audio thread calls it: the
// bundle's IAudioProcessor::process with the host's buffers, and no work of
// JUCE's host side (its bus mapping, parameter queues and MIDI lists are the
// host's cost, which any DAW pays in its own way). Set up, and parameters
// delivered, through JUCE's hosting first.
struct EntryPointRunner : HostedRunner
{
    explicit EntryPointRunner (const Controls& s, juce::AudioBuffer<float> timedInput = noiseBlock())
        : HostedRunner (s, std::move (timedInput))
    {
        if (plugin == nullptr)
            return;
        plugin->processBlock (buffer, midi); // delivers the last parameter change
        processor = quillmere::host::vst3AudioProcessor (*plugin);
        if (processor == nullptr)
            return;
        inputBus.numChannels = outputBus.numChannels = 2;
        inputBus.channelBuffers32 = const_cast<float**> (timedCopy.getArrayOfWritePointers());
        outputBus.channelBuffers32 = const_cast<float**> (buffer.getArrayOfWritePointers());
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        context.sampleRate = sampleRate;
        data.processContext = &context;
        if (processor->process (data) != Steinberg::kResultTrue)
        {
            processor->release();
            processor = nullptr;
        }
    }

    ~EntryPointRunner()
    {
        if (processor != nullptr)
            processor->release();
    }

    bool ready() const { return processor != nullptr; }

    void block()
    {
        timedCopy.makeCopyOf (timed, true);
        processor->process (data);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    juce::AudioBuffer<float> timedCopy { 2, blockSize };
    Steinberg::Vst::AudioBusBuffers inputBus, outputBus;
    Steinberg::Vst::ProcessContext context {};
    Steinberg::Vst::ProcessData data;
};

// Whether every runner has its plug-in; if not, the benchmark is skipped.
template <typename... Runners>
bool loaded (benchmark::State& state, const Runners&... runners)
{
    if ((runners.ready() && ...))
        return true;
    state.SkipWithError ("cannot load the VST3 bundle");
    return false;
}

template <typename Runner>
void run (benchmark::State& state, Controls s, Input kind)
{
    Runner runner (s, makeInput (kind));
    if (! loaded (state, runner))
        return;
    for (auto _ : state)
        runner.block();
    reportRealtime (state);
}

// What every runner above does besides processing: refilling the block with
// its input. It is part of each figure, so it is subtracted from the
// bypassed one to leave JUCE's layers alone.
void inputCopy (benchmark::State& state)
{
    const auto timed = noiseBlock();
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (auto _ : state)
    {
        buffer.makeCopyOf (timed, true);
        benchmark::DoNotOptimize (buffer.getWritePointer (0));
        benchmark::ClobberMemory();
    }
}

void engineAlone (benchmark::State& state, Controls s, Input kind) { run<EngineRunner> (state, s, kind); }
void hostedVst3 (benchmark::State& state, Controls s, Input kind) { run<HostedRunner> (state, s, kind); }
void hostedBypassed (benchmark::State& state, Controls s, Input kind) { run<BypassedRunner> (state, s, kind); }

// The engine alone and `Subject` taking turns; nothing if the subject has no
// plug-in.
template <typename Subject>
std::optional<TurnSeconds> againstEngineAlone (benchmark::State& state, const Controls& s)
{
    EngineRunner engine (s);
    Subject subject (s);
    if (! loaded (state, subject))
        return std::nullopt;
    return takeTurns (state, engine, subject, blockSize / sampleRate);
}

// "overhead" is the hosted plug-in's extra time in per cent.
template <typename Hosted>
void overheadOf (benchmark::State& state, Controls s)
{
    if (const auto t = againstEngineAlone<Hosted> (state, s))
    {
        state.counters["engine_realtime"] = t->audio / t->first;
        state.counters["hosted_realtime"] = t->audio / t->second;
        state.counters["overhead_percent"] = t->secondExtraPercent();
    }
}

// Through JUCE's hosting, host side included.
void overhead (benchmark::State& state, Controls s) { overheadOf<HostedRunner> (state, s); }

// At the VST3's entry point: the plug-in's own cost, with no host's around it.
void entryPointOverhead (benchmark::State& state, Controls s) { overheadOf<EntryPointRunner> (state, s); }

// JUCE's VST3 layers as they cost beside the engine: the engine alone against
// the engine alone plus a bypassed hosted block (which passes the block through
// in place, so it needs no refill). Their code and data take cache from the
// engine, so this is more than the bypassed block timed on its own.
struct EngineAfterBypassedLayers
{
    EngineAfterBypassedLayers (const Controls& s) : engine (s), layers (s) {}

    bool ready() const { return layers.ready(); }

    void block()
    {
        layers.plugin->processBlock (layers.buffer, layers.midi);
        engine.block();
    }

    EngineRunner engine;
    BypassedRunner layers;
};

void layersBesideEngine (benchmark::State& state, Controls s)
{
    if (const auto t = againstEngineAlone<EngineAfterBypassedLayers> (state, s))
        state.counters["layers_percent"] = t->secondExtraPercent();
}

// Silent or denormal input against noise, hosted, taking turns: a denormal
// slow-down would show as a cost above the noise's.
void inputAgainstNoise (benchmark::State& state, Input kind)
{
    HostedRunner onNoise (typical);
    HostedRunner other (typical, makeInput (kind));
    if (! loaded (state, onNoise, other))
        return;
    const auto t = takeTurns (state, onNoise, other, blockSize / sampleRate);
    state.counters["extra_percent"] = t.secondExtraPercent();
}

// The method's own bias: the same subject on both sides of the turns.
void sameSubjectTwice (benchmark::State& state)
{
    EngineRunner first (typical);
    EngineRunner second (typical);
    const auto t = takeTurns (state, first, second, blockSize / sampleRate);
    state.counters["overhead_percent"] = t.secondExtraPercent();
}
} // namespace

// Five runs each, for the median: one run's ratio moves by a per cent or so
// with the load of a shared machine.
BENCHMARK_CAPTURE (overhead, typical, typical)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (overhead, frozen_dense, frozenDense)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (entryPointOverhead, typical, typical)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (entryPointOverhead, frozen_dense, frozenDense)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (layersBesideEngine, typical, typical)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK (sameSubjectTwice)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (hostedBypassed, typical, typical, Input::noise);
BENCHMARK (inputCopy);

BENCHMARK_CAPTURE (engineAlone, typical, typical, Input::noise);
BENCHMARK_CAPTURE (hostedVst3, typical, typical, Input::noise);
BENCHMARK_CAPTURE (engineAlone, frozen_dense, frozenDense, Input::noise);
BENCHMARK_CAPTURE (hostedVst3, frozen_dense, frozenDense, Input::noise);

BENCHMARK_CAPTURE (inputAgainstNoise, silence, Input::silence)->Repetitions (5)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (inputAgainstNoise, denormals, Input::denormals)->Repetitions (5)->ReportAggregatesOnly (true);

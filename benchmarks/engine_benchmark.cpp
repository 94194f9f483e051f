// Cost of the granular engine on 48 kHz stereo audio in 512-sample blocks.
// The "realtime" counter is seconds of audio processed per second of CPU.
// GranularEngine is timed on its widest instruction set and on each one this
// CPU runs, beside the literal reference engine; the speedup cases let the
// two take turns, so their ratio is measured under the same load.

#include "engine_probe.h"
#include "reference_engine.h"
#include "take_turns.h"
#include "test_audio.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct Setting
{
    float entropy;
    float density;
    bool freeze;
    float orbit;
    bool fullPool; // every voice kept busy
};

const Setting defaults { 0.0f, 0.5f, false, 0.0f, false };
const Setting typical { 0.5f, 0.5f, false, 1.0f, false };
const Setting freezeDensity1 { 0.5f, 1.0f, true, 0.0f, false };
const Setting worst { 1.0f, 1.0f, true, 2.0f, true };

// The same state access for both engines.
struct Fast
{
    Fast() = default;
    explicit Fast (InstructionSet set) { GranularEngineProbe::useInstructionSet (engine, set); }

    GranularEngine engine;
    GrainVoice voice (int i) const { return GranularEngineProbe::voice (engine, i); }
    void setVoice (int i, const GrainVoice& v) { GranularEngineProbe::setVoice (engine, i, v); }
    int bufferLength() const { return GranularEngineProbe::bufferLength (engine); }
    int activeVoices() const { return GranularEngineProbe::activeVoices (engine); }
};

struct Reference
{
    ReferenceGranularEngine engine;
    GrainVoice voice (int i) const { return engine.voice (i); }
    void setVoice (int i, const GrainVoice& v) { engine.setVoice (i, v); }
    int bufferLength() const { return engine.captureLength(); }
    int activeVoices() const { return engine.activeVoices(); }
};

// Every voice busy, each with its own position, pitch, pan and side offset;
// a voice that has finished is started again before the next block.
template <typename Subject>
void keepPoolFull (Subject& s)
{
    const int bufferLength = s.bufferLength();
    for (int i = 0; i < GranularEngine::numVoices; ++i)
    {
        if (s.voice (i).active)
            continue;
        const float spread = (float) i / (float) (GranularEngine::numVoices - 1);
        GrainVoice v;
        v.start ((i * 1777) % bufferLength, 960 + 60 * i, 0.25f + 1.5f * spread, spread * 2.0f - 1.0f,
                 (i % 2) * 14 * i, ((i + 1) % 2) * 14 * i, sampleRate);
        s.setVoice (i, v);
    }
}

// An engine two seconds into a run, so the capture buffer is full and grains are playing.
template <typename Subject>
struct Runner
{
    template <typename... SubjectArgs>
    explicit Runner (const Setting& s, SubjectArgs... args)
        : setting (s), subject (args...), input (noise (2, blockSize, 7)), buffer (2, blockSize)
    {
        subject.engine.prepare (sampleRate, blockSize);
        subject.engine.setRandomSeed (42);
        for (int i = 0; i < (int) (2.0 * sampleRate) / blockSize; ++i)
        {
            buffer.makeCopyOf (input, true);
            subject.engine.process (buffer, buffer, s.entropy, s.density, false, s.orbit);
        }
    }

    void block()
    {
        if (setting.fullPool)
            keepPoolFull (subject);
        buffer.makeCopyOf (input, true);
        subject.engine.process (buffer, buffer, setting.entropy, setting.density, setting.freeze, setting.orbit);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    Setting setting;
    Subject subject;
    const juce::AudioBuffer<float> input;
    juce::AudioBuffer<float> buffer;
};

void setRealtime (benchmark::State& state)
{
    state.counters["realtime"] = benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

template <typename Subject, typename... SubjectArgs>
void runEngine (benchmark::State& state, Setting s, SubjectArgs... args)
{
    Runner<Subject> runner (s, args...);
    for (auto _ : state)
        runner.block();
    setRealtime (state);
    state.counters["voices"] = runner.subject.activeVoices();
}

void engine (benchmark::State& state, Setting s) { runEngine<Fast> (state, s); }
void engineOn (benchmark::State& state, Setting s, InstructionSet set) { runEngine<Fast> (state, s, set); }
void reference (benchmark::State& state, Setting s) { runEngine<Reference> (state, s); }

// Both engines on the same setting, taking turns.
void speedup (benchmark::State& state, Setting s)
{
    Runner<Fast> fast (s);
    Runner<Reference> reference (s);
    const auto t = takeTurns (state, fast, reference, blockSize / sampleRate);
    state.counters["engine_realtime"] = t.audio / t.first;
    state.counters["reference_realtime"] = t.audio / t.second;
    state.counters["speedup"] = t.second / t.first;
}
} // namespace

BENCHMARK_CAPTURE (engine, defaults, defaults);
BENCHMARK_CAPTURE (engine, typical, typical);
BENCHMARK_CAPTURE (engine, freeze_density1, freezeDensity1);
BENCHMARK_CAPTURE (engine, worst_50_voices_orbit, worst);

BENCHMARK_CAPTURE (reference, typical, typical);
BENCHMARK_CAPTURE (reference, worst_50_voices_orbit, worst);

BENCHMARK_CAPTURE (speedup, typical, typical);
BENCHMARK_CAPTURE (speedup, worst_50_voices_orbit, worst);

// Each instruction set this CPU runs, on the two settings that matter most.
int main (int argc, char** argv)
{
    for (const auto set : { InstructionSet::portable, InstructionSet::sse2, InstructionSet::avx2 })
    {
        if (! isSupported (set))
            continue;
        const std::string name = std::string ("engine_") + nameOf (set);
        benchmark::RegisterBenchmark ((name + "/typical").c_str(), engineOn, typical, set);
        benchmark::RegisterBenchmark ((name + "/worst_50_voices_orbit").c_str(), engineOn, worst, set);
    }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

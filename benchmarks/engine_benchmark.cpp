// Cost of the granular engine on 48 kHz stereo audio in 512-sample blocks.
// The "realtime" counter is seconds of audio processed per second of CPU.
// GranularEngine is timed on its widest instruction set and on each one this
// CPU runs, beside the literal reference engine; the speedup cases let the
// two take turns, so their ratio is measured under the same load.

#include "block_runners.h"
#include "engine_probe.h"
#include "reference_engine.h"
#include "take_turns.h"

#include <benchmark/benchmark.h>

#include <iterator>
#include <string>
#include <utility>

namespace
{
using namespace bench;

struct Case
{
    Controls controls;
    bool fullPool; // every voice kept busy
};

const Case defaults { {}, false };
const Case typicalCase { typical, false };
const Case freezeDensity1 { { 0.5f, 1.0f, true, 0.0f }, false };
const Case worst { { 1.0f, 1.0f, true, 2.0f }, true };

// The same voice access for both engines.
GrainVoice voiceOf (const GranularEngine& e, int i) { return GranularEngineProbe::voice (e, i); }
GrainVoice voiceOf (const ReferenceGranularEngine& e, int i) { return e.voice (i); }
void setVoice (GranularEngine& e, int i, const GrainVoice& v) { GranularEngineProbe::setVoice (e, i, v); }
void setVoice (ReferenceGranularEngine& e, int i, const GrainVoice& v) { e.setVoice (i, v); }
int bufferLengthOf (const GranularEngine& e) { return GranularEngineProbe::bufferLength (e); }
int bufferLengthOf (const ReferenceGranularEngine& e) { return e.captureLength(); }
int activeVoicesOf (const GranularEngine& e) { return GranularEngineProbe::activeVoices (e); }
int activeVoicesOf (const ReferenceGranularEngine& e) { return e.activeVoices(); }

// Every voice busy, each with its own position, pitch, pan and side offset;
// a voice that has finished is started again before the next block.
template <typename Engine>
void keepPoolFull (Engine& engine)
{
    const int bufferLength = bufferLengthOf (engine);
    for (int i = 0; i < GranularEngine::numVoices; ++i)
    {
        if (voiceOf (engine, i).active)
            continue;
        const float spread = (float) i / (float) (GranularEngine::numVoices - 1);
        GrainVoice v;
        v.start ((i * 1777) % bufferLength, 960 + 60 * i, 0.25f + 1.5f * spread, spread * 2.0f - 1.0f,
                 (i % 2) * 14 * i, ((i + 1) % 2) * 14 * i, sampleRate);
        setVoice (engine, i, v);
    }
}

// An engine two seconds into a run, so the capture buffer is full and grains are playing.
template <typename Engine>
struct Runner : EngineRunnerOf<Engine>
{
    explicit Runner (const Case& c) : EngineRunnerOf<Engine> (c.controls), fullPool (c.fullPool) {}

    void block()
    {
        if (fullPool)
            keepPoolFull (this->engine);
        EngineRunnerOf<Engine>::block();
        benchmark::ClobberMemory();
    }

    bool fullPool;
};

void setRealtime (benchmark::State& state)
{
    state.counters["realtime"] = benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

template <typename Engine>
void timeBlocks (benchmark::State& state, Runner<Engine>& runner)
{
    for (auto _ : state)
        runner.block();
    setRealtime (state);
    state.counters["voices"] = activeVoicesOf (runner.engine);
}

void engine (benchmark::State& state, Case c)
{
    Runner<GranularEngine> runner (c);
    timeBlocks (state, runner);
}

void engineOn (benchmark::State& state, Case c, InstructionSet set)
{
    Runner<GranularEngine> runner (c);
    GranularEngineProbe::useInstructionSet (runner.engine, set);
    timeBlocks (state, runner);
}

void reference (benchmark::State& state, Case c)
{
    Runner<ReferenceGranularEngine> runner (c);
    timeBlocks (state, runner);
}

// Both engines on the same setting, taking turns.
void speedup (benchmark::State& state, Case c)
{
    Runner<GranularEngine> fast (c);
    Runner<ReferenceGranularEngine> reference (c);
    const auto t = takeTurns (state, fast, reference, blockSize / sampleRate);
    state.counters["engine_realtime"] = t.audio / t.first;
    state.counters["reference_realtime"] = t.audio / t.second;
    state.counters["speedup"] = t.second / t.first;
}
} // namespace

BENCHMARK_CAPTURE (engine, defaults, defaults);
BENCHMARK_CAPTURE (engine, typical, typicalCase);
BENCHMARK_CAPTURE (engine, freeze_density1, freezeDensity1);
BENCHMARK_CAPTURE (engine, worst_50_voices_orbit, worst);

BENCHMARK_CAPTURE (reference, typical, typicalCase);
BENCHMARK_CAPTURE (reference, worst_50_voices_orbit, worst);

BENCHMARK_CAPTURE (speedup, typical, typicalCase);
BENCHMARK_CAPTURE (speedup, worst_50_voices_orbit, worst);

// The widest set against the next narrower one, taking turns, for their ratio.
void widerSpeedup (benchmark::State& state, Case c, InstructionSet narrower, InstructionSet wider)
{
    Runner<GranularEngine> narrow (c);
    Runner<GranularEngine> wide (c);
    GranularEngineProbe::useInstructionSet (narrow.engine, narrower);
    GranularEngineProbe::useInstructionSet (wide.engine, wider);
    const auto t = takeTurns (state, narrow, wide, blockSize / sampleRate);
    state.counters["narrower_realtime"] = t.audio / t.first;
    state.counters["wider_realtime"] = t.audio / t.second;
    state.counters["speedup"] = t.first / t.second;
}

// Each instruction set this CPU runs, on the two settings that matter most.
int main (int argc, char** argv)
{
    const InstructionSet sets[] = { InstructionSet::portable, InstructionSet::sse2, InstructionSet::avx2, InstructionSet::avx512,
                                    InstructionSet::neon };
    for (const auto set : sets)
    {
        if (! isSupported (set))
            continue;
        const std::string name = std::string ("engine_") + nameOf (set);
        benchmark::RegisterBenchmark ((name + "/typical").c_str(), engineOn, typicalCase, set);
        benchmark::RegisterBenchmark ((name + "/freeze_density1").c_str(), engineOn, freezeDensity1, set);
        benchmark::RegisterBenchmark ((name + "/worst_50_voices_orbit").c_str(), engineOn, worst, set);
    }

    // Each set this CPU runs against the next narrower one it runs.
    InstructionSet narrower = InstructionSet::portable;
    for (size_t i = 1; i < std::size (sets); ++i)
    {
        if (! isSupported (sets[i]))
            continue;
        const std::string name = std::string (nameOf (sets[i])) + "_over_" + nameOf (narrower);
        for (const auto& [setting, c] : { std::pair { "typical", typicalCase }, std::pair { "worst_50_voices_orbit", worst } })
            benchmark::RegisterBenchmark ((name + "/" + setting).c_str(), widerSpeedup, c, narrower, sets[i])->Repetitions (5)->ReportAggregatesOnly (true);
        narrower = sets[i];
    }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

// Two subjects processing blocks in turns, a few at a time, so that they share
// the machine's load (and their ratio holds even when the load changes)
// without evicting each other's capture buffer from the cache on every block.
struct TurnSeconds
{
    double audio; // seconds of audio each subject processed
    double first, second; // seconds each subject took

    // How much longer the second took than the first, in per cent.
    double secondExtraPercent() const { return 100.0 * (second / first - 1.0); }
};

template <typename First, typename Second>
TurnSeconds takeTurns (benchmark::State& state, First& first, Second& second, double secondsPerBlock)
{
    constexpr int blocksPerTurn = 8;
    using Clock = std::chrono::steady_clock;
    Clock::duration firstTime {}, secondTime {};

    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        for (int i = 0; i < blocksPerTurn; ++i)
            first.block();
        const auto t1 = Clock::now();
        for (int i = 0; i < blocksPerTurn; ++i)
            second.block();
        const auto t2 = Clock::now();
        firstTime += t1 - t0;
        secondTime += t2 - t1;
    }

    const auto seconds = [] (Clock::duration d) { return std::chrono::duration<double> (d).count(); };
    return { (double) state.iterations() * blocksPerTurn * secondsPerBlock, seconds (firstTime), seconds (secondTime) };
}

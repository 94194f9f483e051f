#pragma once

#include <cmath>

// The engine's fixed quantities, and the two small rules built on them, shared
// by the engine, its kernels and the literal reference engine it is checked
// against.
namespace engine_constants
{
constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;

constexpr double captureSeconds = 2.0;
constexpr double lookBackSeconds = 0.1;        // unfrozen grains start this far behind the newest sample
constexpr double longestIntervalSeconds = 0.1; // spawn interval at Density 0
constexpr double shortestIntervalSeconds = 0.01;
constexpr double longestGrainSeconds = 0.08;   // grain length at Entropy 0
constexpr double shortestGrainSeconds = 0.02;
constexpr double frozenStillGrainSeconds = 0.1;
constexpr double maxSideOffsetSeconds = 0.015;

constexpr float gateThreshold = 0.01f; // Entropy above this (or Freeze) lets grains run
constexpr float orbitThreshold = 0.01f;
constexpr float pitchThreshold = 0.3f;

// A NaN or infinity captured once would be replayed by every grain for as long
// as the buffer holds it, so it is recorded as silence.
inline float capturable (float sample) noexcept
{
    return std::isfinite (sample) ? sample : 0.0f;
}

// Equal-power pan law shared by the grains and the orbit panner (whose
// kernels apply the same law to the orbit's sine).
inline void equalPowerGains (float pan, float& left, float& right) noexcept
{
    const float angle = (pan + 1.0f) * 0.25f * pi;
    left = std::cos (angle);
    right = std::sin (angle);
}
} // namespace engine_constants

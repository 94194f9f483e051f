// The engine's per-sample kernels, written once against the small vector
// interface V that each kernel source defines for its instruction set:
//   Float, Int (32-bit lanes), Mask, width, fusedMultiplyAdd;
//   broadcast, broadcastInt, zero, load, store, loadUnaligned, storeUnaligned,
//   loadInt, loadActive, storeActive, toFloat, truncate, roundToInt, abs,
//   mulAdd, less, lessOrEqual, greaterOrEqual, equalInt, both, andNot, any,
//   all, select, ifElseZero, plusInt, decrementWhere, lowBitSet,
//   negateWhereBit1, gatherPairs (channel[i] and channel[i + 1], where the
//   mask is set; other lanes may read anything or nothing), sum;
//   Narrow, a narrower interface for the last voices, and widen, which
//   turns its Float into this one's with the extra lanes zero.
// Float supports + - * directly. Included inside the instruction-set region
// after vector_trig.h; everything here has internal linkage. The kernels are
// flattened ([[gnu::flatten]]): their helpers take and return vectors, which
// a call would pass through the stack.

namespace
{
namespace kernels
{
// The reference's fold, repeated additions and all; a position so far out
// that adding a buffer length no longer moves it is reduced exactly instead.
inline float foldIntoBufferSlowly (float position, float length) noexcept
{
    if (! std::isfinite (position))
        return 0.0f;
    if (std::abs (position) > 16777216.0f)
        position = std::fmod (position, length);
    while (position < 0.0f)
        position += length;
    while (position >= length)
        position -= length;
    return position;
}

// One step each way gives exactly what the reference's loops give for any
// position within a buffer length of the range, which covers every grain the
// scheduler starts; lanes beyond that take the loops.
template <typename V>
typename V::Float foldIntoBuffer (typename V::Float position, float length) noexcept
{
    const auto zero = V::zero();
    const auto lengthV = V::broadcast (length);
    auto folded = position + V::ifElseZero (V::less (position, zero), lengthV);
    folded = folded - V::ifElseZero (V::greaterOrEqual (folded, lengthV), lengthV);

    if (V::all (V::both (V::greaterOrEqual (folded, zero), V::less (folded, lengthV))))
        return folded;

    alignas (64) float lanes[V::width];
    V::store (lanes, position);
    for (int lane = 0; lane < V::width; ++lane)
        lanes[lane] = foldIntoBufferSlowly (lanes[lane], length);
    return V::load (lanes);
}

// Positions in [0, bufferLength - 1): no fold, and index i0 + 1 needs no wrap.
template <typename V>
typename V::Mask insideBuffer (typename V::Float position, typename V::Float lastIndex) noexcept
{
    return V::both (V::greaterOrEqual (position, V::zero()), V::less (position, lastIndex));
}

template <typename V>
typename V::Float interpolate (typename V::Float first, typename V::Float second, typename V::Float frac) noexcept
{
    return first * (V::broadcast (1.0f) - frac) + second * frac;
}

template <typename V>
typename V::Float readInside (const float* channel, typename V::Float position, typename V::Mask active) noexcept
{
    const auto i0 = V::truncate (position);
    typename V::Float first, second;
    V::gatherPairs (channel, i0, active, first, second);
    return interpolate<V> (first, second, position - V::toFloat (i0));
}

// Any position in [0, bufferLength): at the last index the pair read is the
// one before it, whose second sample comes first, followed by index 0.
template <typename V>
typename V::Float readWrapping (const float* channel, typename V::Float position, typename V::Int lastIndex, typename V::Mask active) noexcept
{
    const auto i0 = V::truncate (position);
    const auto atEnd = V::equalInt (i0, lastIndex);
    typename V::Float first, second;
    V::gatherPairs (channel, V::decrementWhere (i0, atEnd), active, first, second);
    return interpolate<V> (V::select (atEnd, second, first), V::select (atEnd, V::broadcast (channel[0]), second),
                           position - V::toFloat (i0));
}

// One group of voices, its fields loaded into registers, over a span of
// samples: only phase and active change.
template <typename V>
struct VoiceGroup
{
    using Float = typename V::Float;

    typename V::Mask active;
    Float phase;
    Float phaseIncrement;
    Float grainLength;
    Float startPosition;
    Float leftOffset;
    Float rightOffset;
    Float leftGain;
    Float rightGain;
};

// How a group's voices behave over a span, decided once for the span.
struct SpanShape
{
    // Every phase stays within [0, 2] (so the window's cosine needs no range
    // check) and every read position, which only grows with the phase, stays
    // inside [0, bufferLength - 1) (so reads need neither fold nor wrap).
    bool staysInside;
    // No voice reaches phase 1 during the span, so none ends.
    bool noneEnds;
};

// The last phase allows for the rounding of each of the span's additions.
template <typename V>
SpanShape shapeOfSpan (const VoiceGroup<V>& g, int numSamples, typename V::Float lastIndex) noexcept
{
    using Float = typename V::Float;
    const Float zero = V::zero();
    const Float lastPhase = g.phase + V::broadcast ((float) numSamples) * g.phaseIncrement + V::broadcast (1.0e-5f);
    auto inside = V::both (V::both (V::greaterOrEqual (g.phase, zero), V::greaterOrEqual (g.phaseIncrement, zero)),
                           V::both (V::lessOrEqual (lastPhase, V::broadcast (2.0f)), V::greaterOrEqual (g.grainLength, zero)));
    const Float firstRead = g.startPosition + g.phase * g.grainLength;
    const Float lastRead = g.startPosition + lastPhase * g.grainLength;
    for (const Float offset : { g.leftOffset, g.rightOffset })
        inside = V::both (inside, V::both (V::greaterOrEqual (firstRead - offset, zero), V::less (lastRead - offset, lastIndex)));

    const bool staysInside = V::all (inside);
    return { staysInside, staysInside && V::all (V::less (lastPhase, V::broadcast (1.0f))) };
}

template <typename S, typename G>
typename S::Float widen (typename G::Float v) noexcept
{
    if constexpr (std::is_same_v<S, G>)
        return v;
    else
        return S::widen (v);
}

// Plays group g over the span, adding its lanes into sums of vector type S.
// Unchecked spans stay inside the buffer; in spans where no voice ends the
// active lanes stay as they are (idle ones have no phase increment).
template <typename V, typename S, bool checked, bool mayEnd>
void playGroup (VoiceGroup<V>& g, const float* captureLeft, const float* captureRight, int bufferLength,
                typename S::Float* sumsLeft, typename S::Float* sumsRight, int numSamples) noexcept
{
    using Float = typename V::Float;
    const Float one = V::broadcast (1.0f);
    const Float lastIndex = V::broadcast ((float) (bufferLength - 1));

    for (int i = 0; i < numSamples; ++i)
    {
        const Float x = V::broadcast (engine_constants::twoPi) * g.phase;
        const Float window = V::broadcast (0.5f) * (one - (checked ? trig::cos<V> (x) : trig::evaluate<V> (x, trig::cosineQuadrant)));

        const Float readPosition = g.startPosition + g.phase * g.grainLength;
        Float leftPosition = readPosition - g.leftOffset;
        Float rightPosition = readPosition - g.rightOffset;

        Float leftSample, rightSample;
        if (! checked || V::all (V::both (insideBuffer<V> (leftPosition, lastIndex), insideBuffer<V> (rightPosition, lastIndex))))
        {
            leftSample = readInside<V> (captureLeft, leftPosition, g.active);
            rightSample = readInside<V> (captureRight, rightPosition, g.active);
        }
        else
        {
            const auto lastIndexInt = V::broadcastInt (bufferLength - 1);
            leftPosition = foldIntoBuffer<V> (leftPosition, (float) bufferLength);
            rightPosition = foldIntoBuffer<V> (rightPosition, (float) bufferLength);
            leftSample = readWrapping<V> (captureLeft, leftPosition, lastIndexInt, g.active);
            rightSample = readWrapping<V> (captureRight, rightPosition, lastIndexInt, g.active);
        }

        sumsLeft[i] = sumsLeft[i] + widen<S, V> (V::ifElseZero (g.active, (leftSample * window) * g.leftGain));
        sumsRight[i] = sumsRight[i] + widen<S, V> (V::ifElseZero (g.active, (rightSample * window) * g.rightGain));

        const Float advanced = g.phase + g.phaseIncrement;
        if constexpr (mayEnd)
        {
            g.phase = V::select (g.active, advanced, g.phase);
            g.active = V::andNot (g.active, V::greaterOrEqual (advanced, one));
            if (! V::any (g.active))
                break;
        }
        else
        {
            g.phase = advanced;
        }
    }
}

// The voices from `first` on, one group of V's width.
template <typename V, typename S>
void playVoices (GrainVoicePool& voices, int first, const float* captureLeft, const float* captureRight, int bufferLength,
                 typename S::Float* sumsLeft, typename S::Float* sumsRight, int numSamples) noexcept
{
    using Float = typename V::Float;
    const auto active = V::loadActive (voices.active + first);
    if (! V::any (active))
        return;

    // Idle lanes play at phase 0 from index 0 with nothing moving and their
    // output dropped, so whatever their fields hold cannot send a read
    // astray; their stored phase is left as it was.
    const Float storedPhase = V::load (voices.phase + first);
    VoiceGroup<V> g {
        active,
        V::ifElseZero (active, storedPhase),
        V::ifElseZero (active, V::load (voices.phaseIncrement + first)),
        V::ifElseZero (active, V::toFloat (V::loadInt (voices.grainLength + first))),
        V::ifElseZero (active, V::toFloat (V::loadInt (voices.startPosition + first))),
        V::ifElseZero (active, V::toFloat (V::loadInt (voices.leftOffset + first))),
        V::ifElseZero (active, V::toFloat (V::loadInt (voices.rightOffset + first))),
        V::load (voices.leftGain + first),
        V::load (voices.rightGain + first),
    };

    const auto shape = shapeOfSpan<V> (g, numSamples, V::broadcast ((float) (bufferLength - 1)));
    if (shape.noneEnds)
        playGroup<V, S, false, false> (g, captureLeft, captureRight, bufferLength, sumsLeft, sumsRight, numSamples);
    else if (shape.staysInside)
        playGroup<V, S, false, true> (g, captureLeft, captureRight, bufferLength, sumsLeft, sumsRight, numSamples);
    else
        playGroup<V, S, true, true> (g, captureLeft, captureRight, bufferLength, sumsLeft, sumsRight, numSamples);

    V::store (voices.phase + first, V::select (active, g.phase, storedPhase));
    V::storeActive (voices.active + first, g.active);
}

// The vectors that play the pool's last voices after `wholeGroups`: those V
// names, or else the narrowest that still hold them.
template <typename V, int wholeGroups, typename = void>
struct TailOf
{
    using Narrowest = typename V::Narrow::Narrow;
    using type = std::conditional_t<wholeGroups + Narrowest::width >= GrainVoicePool::numVoices, Narrowest, typename V::Narrow>;
};

template <typename V, int wholeGroups>
struct TailOf<V, wholeGroups, std::void_t<typename V::Tail>>
{
    using type = typename V::Tail;
};

// Each sample's lanes added up. Sixteen lanes are added for sixteen samples
// at once, as a transposition, which costs far less than one by one.
template <typename V>
void addUpLanes (const typename V::Float* sums, float* out, int numSamples) noexcept
{
    if constexpr (V::width == 16)
    {
        for (int first = 0; first < numSamples; first += 16)
            V::storePart (out + first, V::sumsOfSixteen (sums + first), std::min (16, numSamples - first));
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            out[i] = V::sum (sums[i]);
    }
}

template <typename V>
[[gnu::flatten]] void renderVoices (GrainVoicePool& voices, const float* captureLeft, const float* captureRight,
                                    int bufferLength, float* wetLeft, float* wetRight, int numSamples) noexcept
{
    using Float = typename V::Float;
    using Narrow = typename V::Narrow;

    // While no group needs its upper half (a few grains, which take the
    // first free voices), the narrower vectors do the same work more cheaply:
    // their sums are narrower to keep and to add up.
    if constexpr (Narrow::width * 2 == V::width)
    {
        bool upperHalvesIdle = true;
        for (int first = Narrow::width; first < GrainVoicePool::numVoices && upperHalvesIdle; first += V::width)
            upperHalvesIdle = ! Narrow::any (Narrow::loadActive (voices.active + first));
        if (upperHalvesIdle)
            return renderVoices<Narrow> (voices, captureLeft, captureRight, bufferLength, wetLeft, wetRight, numSamples);
    }

    // Each sample's wet sums, lane by lane; the lanes are added up at the end.
    Float sumsLeft[EngineKernels::maxSamplesPerCall];
    Float sumsRight[EngineKernels::maxSamplesPerCall];
    const int numSums = (numSamples + V::width - 1) / V::width * V::width; // whole vectors of them
    for (int i = 0; i < numSums; ++i)
        sumsLeft[i] = sumsRight[i] = V::zero();

    // Whole groups, then the voices left over in a narrower group (the pool
    // is padded for it), so a few last voices do not cost a whole group.
    // A group whose active voices all sit in its first lanes (as when only a
    // few grains play, since they take the first free voices) is played with
    // the narrower vectors; each lane computes the same either way.
    constexpr int wholeGroups = GrainVoicePool::numVoices / V::width * V::width;
    for (int first = 0; first < wholeGroups; first += V::width)
    {
        if constexpr (Narrow::width * 2 == V::width)
        {
            if (! Narrow::any (Narrow::loadActive (voices.active + first + Narrow::width)))
            {
                playVoices<Narrow, V> (voices, first, captureLeft, captureRight, bufferLength, sumsLeft, sumsRight, numSamples);
                continue;
            }
        }
        playVoices<V, V> (voices, first, captureLeft, captureRight, bufferLength, sumsLeft, sumsRight, numSamples);
    }

    if constexpr (wholeGroups < GrainVoicePool::numVoices)
    {
        using Tail = typename TailOf<V, wholeGroups>::type;
        static_assert (wholeGroups + Tail::width >= GrainVoicePool::numVoices
                       && wholeGroups + Tail::width <= GrainVoicePool::capacity);
        playVoices<Tail, V> (voices, wholeGroups, captureLeft, captureRight, bufferLength, sumsLeft, sumsRight, numSamples);
    }

    addUpLanes<V> (sumsLeft, wetLeft, numSamples);
    addUpLanes<V> (sumsRight, wetRight, numSamples);
}

// `count` elements as whole vectors, the last one padded with zeros.
template <typename V, typename Body>
void forEachVector (int count, Body&& body) noexcept
{
    int i = 0;
    for (; i + V::width <= count; i += V::width)
        body (i, V::width);
    if (i < count)
        body (i, count - i);
}

template <typename V>
typename V::Float loadPart (const float* source, int n) noexcept
{
    if (n == V::width)
        return V::loadUnaligned (source);
    alignas (64) float lanes[V::width] = {};
    for (int k = 0; k < n; ++k)
        lanes[k] = source[k];
    return V::load (lanes);
}

template <typename V>
void storePart (float* destination, typename V::Float value, int n) noexcept
{
    if (n == V::width)
        return V::storeUnaligned (destination, value);
    alignas (64) float lanes[V::width];
    V::store (lanes, value);
    for (int k = 0; k < n; ++k)
        destination[k] = lanes[k];
}

template <typename V>
[[gnu::flatten]] void applyOrbit (const float* orbitPhases, float* wetLeft, float* wetRight, int numSamples) noexcept
{
    using Float = typename V::Float;
    const Float one = V::broadcast (1.0f);

    forEachVector<V> (numSamples, [&] (int i, int n)
    {
        const Float phase = loadPart<V> (orbitPhases + i, n);

        // The equal-power pan law, with the sine of the orbit phase as the pan.
        const Float angle = ((trig::sin<V> (phase) + one) * V::broadcast (0.25f)) * V::broadcast (engine_constants::pi);
        const Float leftGain = trig::cos<V> (angle);
        const Float rightGain = trig::sin<V> (angle);

        const Float orbitCos = trig::cos<V> (phase);
        const Float rearFactor = V::select (V::less (orbitCos, V::zero()),
                                            V::broadcast (0.4f) * (one + orbitCos) + V::broadcast (0.6f), one);

        storePart<V> (wetLeft + i, (loadPart<V> (wetLeft + i, n) * leftGain) * rearFactor, n);
        storePart<V> (wetRight + i, (loadPart<V> (wetRight + i, n) * rightGain) * rearFactor, n);
    });
}

template <typename V>
[[gnu::flatten]] void sines (const float* x, float* result, int count) noexcept
{
    forEachVector<V> (count, [&] (int i, int n) { storePart<V> (result + i, trig::sin<V> (loadPart<V> (x + i, n)), n); });
}

template <typename V>
[[gnu::flatten]] void cosines (const float* x, float* result, int count) noexcept
{
    forEachVector<V> (count, [&] (int i, int n) { storePart<V> (result + i, trig::cos<V> (loadPart<V> (x + i, n)), n); });
}

template <typename V>
constexpr EngineKernels makeKernels (InstructionSet set) noexcept
{
    return { set, renderVoices<V>, applyOrbit<V>, sines<V>, cosines<V> };
}

} // namespace kernels
} // namespace

// Sine and cosine for the kernels, in single precision. Included by each
// kernel source inside its instruction-set region, after the standard
// headers; everything here has internal linkage, so each instruction set
// gets its own copy.
//
// x is reduced by the nearest multiple n of pi/2 (with pi/2 split into parts
// whose products with n are exact, so the remainder r keeps its relative
// accuracy next to the zeros), then sin r or cos r on [-pi/4, pi/4] is picked
// and signed by the quadrant n mod 4. Over [0, 2 pi] (checked for every
// float) the cosine is within 1 ulp of the true value and the sine within 1
// ulp with fused multiply-adds, 2 without; about 99.5% are correctly rounded.

namespace
{
namespace trig
{
constexpr float twoOverPi = 0x1.45f306p-1f;

// pi/2 in three parts for fused multiply-adds, in four for plain ones.
constexpr float fusedHalfPi[] = { 0x1.921fb6p+0f, -0x1.777a5cp-25f, -0x1.ee59dap-50f };
constexpr float plainHalfPi[] = { 0x1.92p+0f, 0x1.fbp-12f, 0x1.5110b4p-22f, 0x1.84698ap-48f };

// Minimax on |r| <= pi/4: sin r ~ r + r^3 S(r^2) (relative error 4e-9) and
// cos r ~ 1 + r^2 C(r^2) (6e-11).
constexpr float sineCoefficients[] = { -0x1.555546p-3f, 0x1.11073ap-7f, -0x1.994370p-13f };
constexpr float cosineCoefficients[] = { -0x1p-1f, 0x1.55553cp-5f, -0x1.6c07f0p-10f, 0x1.99162ap-16f };

// Beyond this the reduction loses accuracy; such arguments (which the engine
// never produces) are left to the C library, as are infinities and NaNs.
constexpr float reducedRange = 8192.0f;

constexpr int cosineQuadrant = 0;
constexpr int sineQuadrant = 3; // sin x = cos (x - pi/2)

template <typename V>
typename V::Float evaluate (typename V::Float x, int quadrantOffset) noexcept
{
    using Float = typename V::Float;
    const auto n = V::roundToInt (x * V::broadcast (twoOverPi));
    const Float multiple = V::toFloat (n);

    Float r;
    if constexpr (V::fusedMultiplyAdd)
    {
        r = V::mulAdd (multiple, V::broadcast (-fusedHalfPi[0]), x);
        r = V::mulAdd (multiple, V::broadcast (-fusedHalfPi[1]), r);
        r = V::mulAdd (multiple, V::broadcast (-fusedHalfPi[2]), r);
    }
    else
    {
        r = x - multiple * V::broadcast (plainHalfPi[0]);
        r = r - multiple * V::broadcast (plainHalfPi[1]);
        r = r - multiple * V::broadcast (plainHalfPi[2]);
        r = r - multiple * V::broadcast (plainHalfPi[3]);
    }

    const Float rr = r * r;
    Float s = V::broadcast (sineCoefficients[2]);
    s = V::mulAdd (s, rr, V::broadcast (sineCoefficients[1]));
    s = V::mulAdd (s, rr, V::broadcast (sineCoefficients[0]));
    s = V::mulAdd (r * rr, s, r);

    Float c = V::broadcast (cosineCoefficients[3]);
    c = V::mulAdd (c, rr, V::broadcast (cosineCoefficients[2]));
    c = V::mulAdd (c, rr, V::broadcast (cosineCoefficients[1]));
    c = V::mulAdd (c, rr, V::broadcast (cosineCoefficients[0]));
    c = V::mulAdd (c, rr, V::broadcast (1.0f));

    // cos x by quadrant: cos r, -sin r, -cos r, sin r.
    const auto quadrant = V::plusInt (n, quadrantOffset);
    return V::negateWhereBit1 (V::select (V::lowBitSet (quadrant), s, c), V::plusInt (quadrant, 1));
}

template <typename V>
typename V::Float sineOrCosine (typename V::Float x, int quadrantOffset) noexcept
{
    const auto result = evaluate<V> (x, quadrantOffset);
    if (V::all (V::lessOrEqual (V::abs (x), V::broadcast (reducedRange))))
        return result;

    alignas (64) float arguments[V::width];
    alignas (64) float values[V::width];
    V::store (arguments, x);
    V::store (values, result);
    for (int lane = 0; lane < V::width; ++lane)
        if (! (std::abs (arguments[lane]) <= reducedRange))
            values[lane] = quadrantOffset == cosineQuadrant ? std::cos (arguments[lane]) : std::sin (arguments[lane]);
    return V::load (values);
}

template <typename V>
typename V::Float sin (typename V::Float x) noexcept { return sineOrCosine<V> (x, sineQuadrant); }

template <typename V>
typename V::Float cos (typename V::Float x) noexcept { return sineOrCosine<V> (x, cosineQuadrant); }
} // namespace trig
} // namespace

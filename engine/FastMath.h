#pragma once

#include <cstdint>
#include <cstring>

// Branch-free, call-free approximations for the effects' per-sample curves:
// loops over them vectorise, where std::pow and std::tanh are library calls
// per sample. Limits and signs are integer arithmetic on the bit patterns
// (non-negative floats order like integers): compilers turn floating-point
// selects that feed more arithmetic back into branches, and then do not
// vectorise.

inline std::int32_t bitsOf (float value) noexcept
{
    std::int32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

inline float floatOf (std::int32_t bits) noexcept
{
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

inline std::int32_t integerMax (std::int32_t a, std::int32_t b) noexcept
{
    const auto difference = a - b; // no overflow for the values used here
    return a - (difference & (difference >> 31));
}

inline std::int32_t integerMin (std::int32_t a, std::int32_t b) noexcept
{
    const auto difference = a - b;
    return b + (difference & (difference >> 31));
}

// 2^x for x <= 0 (the sign is ignored), within 3e-7 relative; 0 below 2^-125.
inline float fastExp2 (float x) noexcept
{
    // Far below 2^-125 all is 0: the limit keeps the integer conversion in range.
    constexpr std::int32_t bitsOf126 = 0x42fc0000;
    x = -floatOf (integerMin (bitsOf (x) & 0x7fffffff, bitsOf126));

    // x = n + f with n the nearest integer and |f| <= 0.5.
    const auto n = (std::int32_t) (x - 0.5f);
    const auto f = x - (float) n;
    // A fit at Chebyshev nodes that keeps 2^0 at exactly 1.
    const auto power = 1.0f + f * (0.6931471806f + f * (0.2402234904f + f * (0.0555038101f
                           + f * (0.0096663685f + f * 0.0013381303f))));

    // Below 2^-125 the scaled bits would leave the normal range: that is 0.
    const auto scaled = bitsOf (power) + n * (1 << 23);
    return floatOf (scaled & ~((n + 125) >> 31));
}

// log2 (x) for x > 0, within a few units in the last place; values below
// 1e-30 (and 0) count as 1e-30.
inline float fastLog2 (float x) noexcept
{
    constexpr std::int32_t bitsOfTiny = 0x0da24260; // 1.0e-30f
    const auto bits = integerMax (bitsOf (x), bitsOfTiny);

    // The binary exponent plus an odd polynomial (fitted at Chebyshev nodes)
    // in t = (m - 1) / (m + 1) for the mantissa m, taken into [sqrt 0.5, sqrt 2).
    constexpr std::int32_t bitsOfSqrtHalf = 0x3f3504f3;
    const auto binaryExponent = (bits - bitsOfSqrtHalf) >> 23;
    const auto mantissa = floatOf (bits - binaryExponent * (1 << 23));

    const auto t = (mantissa - 1.0f) / (mantissa + 1.0f);
    const auto t2 = t * t;
    return (float) binaryExponent + t * (2.8853900798f + t2 * (0.9617988388f + t2 * (0.5767151861f
                                         + t2 * 0.4317176958f)));
}

// base^exponent for a base of 0 or in [1e-30, 1] and an exponent of 1 or
// more, within 3e-7 of the exact value (a few units in the last place at 1).
inline float fastPower (float base, float exponent) noexcept
{
    return fastExp2 (exponent * fastLog2 (base));
}

// tanh (x) within 3e-7 absolute; exactly 0 at 0 and +-1 far out.
inline float fastTanh (float x) noexcept
{
    const auto bits = bitsOf (x);
    const auto magnitude = floatOf (bits & 0x7fffffff);

    // tanh |x| = (1 - q) / (1 + q) with q = e^(-2 |x|) = 2^(-2 |x| / ln 2).
    const auto q = fastExp2 (magnitude * -2.8853900818f);
    const auto result = (1.0f - q) / (1.0f + q);
    return floatOf (bitsOf (result) | (bits & (std::int32_t) 0x80000000));
}

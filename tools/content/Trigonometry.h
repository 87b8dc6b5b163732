#pragma once

#include <cstdint>

namespace content
{
struct SineCosine
{
    double sine = 0.0;
    double cosine = 1.0;
};

// The sine and cosine of the angle numerator / denominator of a full turn (denominator > 0).
// Computed from the basic floating-point operations only, not with the C library's sin and
// cos, whose last bit may differ between library versions: the generated files must be the
// same everywhere. Exact at multiples of a quarter turn; otherwise within about 1e-16.
SineCosine SineCosineOfTurn(std::int64_t numerator, std::int64_t denominator);
} // namespace content

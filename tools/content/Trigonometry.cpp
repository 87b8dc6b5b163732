#include "Trigonometry.h"

namespace content
{
namespace
{
constexpr double kHalfPi = 1.57079632679489661923;
// Enough terms for |angle| <= pi/4: the first one left out is below 1e-20.
constexpr int kSeriesTerms = 10;

// Taylor series around 0, for |angle| <= pi/4.
SineCosine SeriesSineCosine(double angle)
{
    const double square = angle * angle;
    double sineTerm = angle;
    double cosineTerm = 1.0;
    SineCosine result{angle, 1.0};
    for (int n = 1; n < kSeriesTerms; ++n)
    {
        const double twoN = 2.0 * n;
        sineTerm *= -square / (twoN * (twoN + 1.0));
        cosineTerm *= -square / ((twoN - 1.0) * twoN);
        result.sine += sineTerm;
        result.cosine += cosineTerm;
    }
    return result;
}
} // namespace

SineCosine SineCosineOfTurn(std::int64_t numerator, std::int64_t denominator)
{
    // Reduce exactly, in integers: the angle is quadrant quarter turns plus a remainder of at
    // most an eighth of a turn either way.
    std::int64_t turn = numerator % denominator;
    if (turn < 0)
    {
        turn += denominator;
    }
    const std::int64_t quadrant = (8 * turn + denominator) / (2 * denominator); // nearest to 4 * turn / denominator
    const std::int64_t remainder = 4 * turn - quadrant * denominator;           // in quarter turns times denominator
    const double angle = (static_cast<double>(remainder) / static_cast<double>(denominator)) * kHalfPi;

    const SineCosine s = SeriesSineCosine(angle);
    switch (quadrant % 4)
    {
    case 1:
        return {s.cosine, -s.sine};
    case 2:
        return {-s.sine, -s.cosine};
    case 3:
        return {-s.cosine, s.sine};
    default:
        return s;
    }
}
} // namespace content

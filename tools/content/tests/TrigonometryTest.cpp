/*
 * Checks SineCosineOfTurn, which takes an angle as a fraction of a turn, in two ways. A table of
 * quarter-turn multiples demands exact sines and cosines, and a sweep over several denominators
 * compares results with long double references.
 */
#include "Trigonometry.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

namespace
{
using content::SineCosineOfTurn;

struct ExactCase
{
    const char* name;
    std::int64_t numerator;
    std::int64_t denominator;
    double sine;
    double cosine;
};

// GoogleTest finds this by argument-dependent lookup when it prints a failed case, so it must stay
// in the namespace of ExactCase.
void PrintTo(const ExactCase& c, std::ostream* out)
{
    *out << c.numerator << "/" << c.denominator << " of a turn";
}

class SineCosineAtQuarterTurns : public ::testing::TestWithParam<ExactCase>
{
};

TEST_P(SineCosineAtQuarterTurns, IsExact)
{
    const ExactCase& c = GetParam();
    const content::SineCosine result = SineCosineOfTurn(c.numerator, c.denominator);
    // EXPECT_EQ compares without tolerance, though -0.0 and 0.0 still count as equal.
    EXPECT_EQ(result.sine, c.sine);
    EXPECT_EQ(result.cosine, c.cosine);
}

// The fractions include unreduced, negative and larger-than-one turns: 450/360 is one turn and
// 90/360, so it must equal 1/4.
INSTANTIATE_TEST_SUITE_P(
    Trigonometry, SineCosineAtQuarterTurns,
    ::testing::Values(ExactCase{"NoTurn", 0, 1, 0.0, 1.0}, ExactCase{"Quarter", 1, 4, 1.0, 0.0},
                      ExactCase{"Half", 2, 4, 0.0, -1.0}, ExactCase{"ThreeQuarters", 48, 64, -1.0, 0.0},
                      ExactCase{"WholeTurn", 64, 64, 0.0, 1.0}, ExactCase{"MinusAQuarter", -90, 360, -1.0, 0.0},
                      ExactCase{"ATurnAndAQuarter", 450, 360, 1.0, 0.0}),
    [](const ::testing::TestParamInfo<ExactCase>& testInfo) { return std::string(testInfo.param.name); });

TEST(Trigonometry, IsWithinAFewUlpsEitherWay)
{
    // The reference is the library's extended precision, so that the rounding of the angle
    // itself does not count against the result.
    constexpr long double kTwoPi = 6.283185307179586476925286766559L;
    for (const std::int64_t denominator : {3, 7, 12, 32, 64, 360, 1000})
    {
        for (std::int64_t numerator = -denominator; numerator <= 2 * denominator; ++numerator)
        {
            const long double angle =
                kTwoPi * static_cast<long double>(numerator) / static_cast<long double>(denominator);
            const content::SineCosine result = SineCosineOfTurn(numerator, denominator);
            // The tolerance is absolute: just under four ulps near 1, where an ulp is about
            // 1.1e-16.
            EXPECT_NEAR(result.sine, static_cast<double>(std::sin(angle)), 4e-16) << numerator << "/" << denominator;
            EXPECT_NEAR(result.cosine, static_cast<double>(std::cos(angle)), 4e-16) << numerator << "/" << denominator;
        }
    }
}
} // namespace

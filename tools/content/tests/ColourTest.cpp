/*
 * Checks the colour arithmetic behind the generated vertices: hue to RGB, component to byte, and
 * the shading that is baked into a colour. The hue cases run as one parameterised test over a
 * table, while the shading tests share a fixture whose light has easily computed angles. Expected
 * values are worked out by hand from the inputs, so a changed formula shows up as a changed
 * number.
 */
#include "Colour.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

namespace
{
using content::ColourRgb;

// The name becomes part of the test's name, so it must be unique in the table and made of letters
// and digits.
struct HueCase
{
    const char* name;
    double hue;
    ColourRgb expected;
};

// GoogleTest finds this by argument-dependent lookup and uses it in place of a dump of the
// struct's bytes.
void PrintTo(const HueCase& c, std::ostream* out)
{
    *out << "hue " << c.hue;
}

class HueColourAtFullSaturation : public ::testing::TestWithParam<HueCase>
{
};

TEST_P(HueColourAtFullSaturation, GivesTheHuesColour)
{
    const ColourRgb colour = content::HueColour(GetParam().hue, 1.0, 1.0);
    EXPECT_NEAR(colour.r, GetParam().expected.r, 1e-12);
    EXPECT_NEAR(colour.g, GetParam().expected.g, 1e-12);
    EXPECT_NEAR(colour.b, GetParam().expected.b, 1e-12);
}

// The last three cases cover wrapping. 1.25 counts as 0.25, which is 1.5 sixths of a turn: halfway
// from yellow (1/6) to green (2/6), hence red 0.5 and green 1.
INSTANTIATE_TEST_SUITE_P(Colour, HueColourAtFullSaturation,
                         ::testing::Values(HueCase{"Red", 0.0, {1, 0, 0}}, HueCase{"Yellow", 1.0 / 6, {1, 1, 0}},
                                           HueCase{"Green", 1.0 / 3, {0, 1, 0}}, HueCase{"Cyan", 0.5, {0, 1, 1}},
                                           HueCase{"Blue", 2.0 / 3, {0, 0, 1}}, HueCase{"Magenta", 5.0 / 6, {1, 0, 1}},
                                           HueCase{"WholeTurn", 1.0, {1, 0, 0}},
                                           HueCase{"PastAWholeTurn", 1.25, {0.5, 1, 0}},
                                           // rounds up to a whole turn inside: still red, not magenta
                                           HueCase{"JustBelowAWholeTurn", std::nextafter(1.0, 0.0), {1, 0, 0}}),
                         [](const ::testing::TestParamInfo<HueCase>& testInfo)
                         { return std::string(testInfo.param.name); });

TEST(Colour, ScalesTowardsGreyAndBlack)
{
    // The value sets the largest component, 0.8; the saturation of 0.5 lifts the other two from 0
    // to 0.8 * (1 - 0.5) = 0.4.
    const ColourRgb colour = content::HueColour(0.0, 0.5, 0.8);
    EXPECT_DOUBLE_EQ(colour.r, 0.8);
    EXPECT_DOUBLE_EQ(colour.g, 0.4);
    EXPECT_DOUBLE_EQ(colour.b, 0.4);
}

TEST(Colour, BytesAreClampedAndRounded)
{
    // Out-of-range components clamp to 0 or 255. Between them the nearest byte wins: 0.35 * 255 =
    // 89.25 gives 89, and the half in 0.5 * 255 = 127.5 goes up to 128.
    const struct
    {
        double component;
        std::uint8_t expected;
    } cases[] = {{-0.5, 0}, {0.0, 0}, {0.6 / 255, 1}, {0.4 / 255, 0}, {0.35, 89}, {0.5, 128}, {1.0, 255}, {7.0, 255}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(content::ColourByte(c.component), c.expected) << c.component;
    }
}

// The directions to the light and to the viewer are at right angles, so the halfway direction lies
// 45 degrees from both.
class ShadeTest : public ::testing::Test
{
protected:
    ShadeTest()
    {
        light.towardsLight = {0.0, 1.0, 0.0};
        light.towardsViewer = {0.0, 0.0, 1.0};
        light.ambient = 0.2;
        light.diffuse = 0.6;
        light.highlight = 0.5;
        light.shininess = 4;
    }

    content::BakedLight light;
    const ColourRgb base{1.0, 0.5, 0.25};
};

// The even shininess would turn the negative n.h = -1 / sqrt 2 into a highlight of 0.125, so this
// also checks that a side turned away gets none.
TEST_F(ShadeTest, FacingAwayGetsAmbientOnly)
{
    const ColourRgb colour = content::Shade(base, {0.0, -1.0, 0.0}, light);
    EXPECT_DOUBLE_EQ(colour.r, 0.2);
    EXPECT_DOUBLE_EQ(colour.g, 0.1);
    EXPECT_DOUBLE_EQ(colour.b, 0.05);
}

TEST_F(ShadeTest, SideOnGetsDiffuseAndSomeHighlight)
{
    // halfway = (0, 1, 1) / sqrt 2, so n.h = 1 / sqrt 2 and the highlight is 0.5 * (1/2)^2.
    const ColourRgb colour = content::Shade(base, {0.0, 1.0, 0.0}, light);
    // Ambient and diffuse scale the base colour, 0.2 + 0.6 = 0.8 of it, while the highlight adds
    // the same 0.125 to each component.
    EXPECT_NEAR(colour.r, 0.8 + 0.125, 1e-12);
    EXPECT_NEAR(colour.g, 0.4 + 0.125, 1e-12);
    EXPECT_NEAR(colour.b, 0.2 + 0.125, 1e-12);
}

TEST_F(ShadeTest, HalfwayGetsTheWholeHighlight)
{
    const double s = std::sqrt(0.5);
    const ColourRgb colour = content::Shade(base, {0.0, s, s}, light);
    // Red comes to about 1.12: Shade does not clamp, which is left to ColourByte.
    EXPECT_NEAR(colour.r, 1.0 * (0.2 + 0.6 * s) + 0.5, 1e-12);
    EXPECT_NEAR(colour.g, 0.5 * (0.2 + 0.6 * s) + 0.5, 1e-12);
    EXPECT_NEAR(colour.b, 0.25 * (0.2 + 0.6 * s) + 0.5, 1e-12);
}
} // namespace

/*
 * Computes colours in floating point: a hue becomes red, green and blue, a surface colour is lit
 * by one light, and a component is rounded to a byte. The functions share no state. Shade leaves
 * its sums unclamped, so they can pass 1 until ColourByte limits them.
 */
#include "Colour.h"

#include <algorithm>
#include <cmath>

namespace content
{
namespace
{
double IntegerPower(double base, unsigned exponent)
{
    // Squares the base once per exponent bit: 5 (binary 101) multiplies base and base^4. Exponent
    // 0 gives 1, even for base 0.
    double result = 1.0;
    for (; exponent != 0; exponent >>= 1)
    {
        if ((exponent & 1u) != 0)
        {
            result *= base;
        }
        base *= base;
    }
    return result;
}
} // namespace

ColourRgb HueColour(double hueTurns, double saturation, double value)
{
    double sectors = 6.0 * (hueTurns - std::floor(hueTurns));
    if (sectors >= 6.0)
    {
        sectors = 0.0; // a hue just below a whole turn can round up to it: that is red again
    }
    const double sector = std::floor(sectors);
    const double within = sectors - sector;
    const double lowest = value * (1.0 - saturation);
    const double falling = value * (1.0 - saturation * within);
    const double rising = value * (1.0 - saturation * (1.0 - within));
    // Hue 0.25 at full saturation and value gives sectors 1.5, so case 1 with falling 0.5: {0.5,
    // 1, 0}.
    switch (static_cast<int>(sector))
    {
    case 0:
        return {value, rising, lowest};
    case 1:
        return {falling, value, lowest};
    case 2:
        return {lowest, value, rising};
    case 3:
        return {lowest, falling, value};
    case 4:
        return {rising, lowest, value};
    default:
        return {value, lowest, falling};
    }
}

std::uint8_t ColourByte(double component)
{
    // With this argument order a NaN compares false and becomes 0, which keeps the cast defined.
    const double clamped = std::min(1.0, std::max(0.0, component));
    return static_cast<std::uint8_t>(std::floor(clamped * 255.0 + 0.5));
}

ColourRgb Shade(ColourRgb base, Vector3d normal, const BakedLight& light)
{
    const double lambert = std::max(0.0, Dot(normal, light.towardsLight));
    const Vector3d halfway = Normalised(light.towardsLight + light.towardsViewer);
    // The highlight is added equally to all channels, untinted by the base; it does not depend on
    // lambert.
    const double shine = light.highlight * IntegerPower(std::max(0.0, Dot(normal, halfway)), light.shininess);
    const double brightness = light.ambient + light.diffuse * lambert;
    return {base.r * brightness + shine, base.g * brightness + shine, base.b * brightness + shine};
}
} // namespace content

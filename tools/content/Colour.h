#pragma once

#include "Vector3d.h"

#include <cstdint>

namespace content
{
// Linear colour components, 0 to 1 (values outside are clamped when stored).
struct ColourRgb
{
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

constexpr ColourRgb operator*(double s, ColourRgb c)
{
    return {s * c.r, s * c.g, s * c.b};
}

// Hue in turns (0 red, 1/3 green, 2/3 blue, 1 red again), saturation and value from 0 to 1.
ColourRgb HueColour(double hueTurns, double saturation, double value);

// A colour component as a vertex colour byte: clamped to 0..1, scaled to 0..255, rounded.
std::uint8_t ColourByte(double component);

// The shaders do no lighting, so the meshes carry it in their vertex colours: one directional
// light with ambient, diffuse and a white Blinn-Phong highlight seen from a fixed direction.
struct BakedLight
{
    Vector3d towardsLight;  // unit vector from the surface towards the light
    Vector3d towardsViewer; // unit vector from the surface towards the viewer
    double ambient = 0.0;
    double diffuse = 0.0;
    double highlight = 0.0;
    unsigned shininess = 1; // an integer exponent, so that no pow() is needed
};

// The colour of a surface of colour base with unit normal at one vertex.
ColourRgb Shade(ColourRgb base, Vector3d normal, const BakedLight& light);
} // namespace content

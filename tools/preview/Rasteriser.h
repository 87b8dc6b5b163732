#pragma once

// From the tools folder, as krvmesh draws with this too.
#include "content/Vector3d.h"

#include "formats/MeshData.h"

#include <array>
#include <cstdint>
#include <vector>

namespace preview
{
// How a fragment darkens with its distance in front of the camera, as the opaque mesh effect's
// fragment shader does: full brightness up to nearDistance, falling linearly to farBrightness at
// farDistance and beyond. The default darkens nothing.
struct DepthCue
{
    double nearDistance = 0.0;
    double farDistance = 1.0;
    double farBrightness = 1.0;
};

// A colour and depth buffer, drawn into the way the program's OpenGL frame does: the same
// projection (60 degrees vertically, width over height 1.33, depths 0.1 to 100),
// counter-clockwise front faces, less-or-equal depth test, source-alpha blending.
class Image
{
public:
    Image(int width, int height);

    // How a triangle's colours are drawn: as they are (the program's shaders do no lighting),
    // or darkened by how far its front turns away from a light from the upper left in front of
    // the camera, so that the shape of a mesh of one colour shows.
    enum class Shading
    {
        None,
        Lit
    };

    // Opaque `background` (black unless given), depth 1 everywhere.
    void Clear(const std::array<double, 3>& background = {0.0, 0.0, 0.0});

    // Draws mesh moved by position, seen from a camera at cameraPosition looking along -z,
    // with the render states of an effect file.
    void Draw(const MeshData& mesh, content::Vector3d position, content::Vector3d cameraPosition,
              std::uint8_t renderStates, Shading shading = Shading::None, DepthCue depthCue = {});

    int Width() const { return width; }
    int Height() const { return height; }

    // The colours as bytes, r, g, b per pixel, top row first.
    std::vector<std::uint8_t> Rgb() const;

private:
    struct ScreenVertex;
    // The four render states of an effect file, as switches.
    struct States
    {
        bool blending;
        bool depthTesting;
        bool depthWriting;
        bool culling;
        DepthCue depthCue;
    };
    void DrawClippedTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, States states);
    void Shade(int x, int y, double depth, const double* rgba, States states);

    int width;
    int height;
    std::vector<double> colours; // r, g, b per pixel, bottom row first as in OpenGL
    std::vector<double> depths;
};
} // namespace preview

#pragma once

#include "MeshData.h"
#include "Vector3d.h"

#include <cstdint>
#include <string>
#include <vector>

namespace preview
{
// A colour and depth buffer, drawn into the way the program's OpenGL frame does: the same
// projection (60 degrees vertically, width over height 1.33, depths 0.1 to 100),
// counter-clockwise front faces, less-or-equal depth test, source-alpha blending.
class Image
{
public:
    Image(int width, int height);

    // Opaque black, depth 1 everywhere.
    void Clear();

    // Draws mesh moved by position, seen from a camera at cameraPosition looking along -z,
    // with the render states of an effect file.
    void Draw(const content::MeshData& mesh, content::Vector3d position, content::Vector3d cameraPosition,
              std::uint8_t renderStates);

    // Binary PPM (P6), top row first.
    bool WritePpm(const std::string& path, std::string& error) const;

private:
    struct ScreenVertex;
    // The four render states of an effect file, as switches.
    struct States
    {
        bool blending;
        bool depthTesting;
        bool depthWriting;
        bool culling;
    };
    void DrawClippedTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, States states);
    void Shade(int x, int y, double depth, const double* rgba, States states);

    int width;
    int height;
    std::vector<double> colours; // r, g, b per pixel, bottom row first as in OpenGL
    std::vector<double> depths;
};
} // namespace preview

#pragma once

// From the tools folder, as krvmesh draws with this too.
#include "content/Vector3d.h"

#include "formats/MeshData.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace preview
{
// A corner of a triangle in view space (the camera at the origin, looking along -z) with its
// colour, 0 to 1 per channel.
struct ViewCorner
{
    content::Vector3d position;
    std::array<double, 4> rgba{};
};

// A pixel centre that a triangle covers: its column and row (row 0 at the bottom, as in OpenGL),
// its depth (0 at the near plane, 1 at the far one), its distance in front of the camera
// (interpolated as OpenGL interpolates a varying, from 1/w) and the colour there.
struct Fragment
{
    int x;
    int y;
    double depth;
    double distance;
    std::array<double, 4> rgba;
};

// Takes the fragments of a triangle as RasteriseTriangle finds them.
class FragmentSink
{
public:
    virtual void Take(const Fragment& fragment) = 0;

protected:
    ~FragmentSink() = default;
};

// Rasterises a triangle for a width x height image as the program's OpenGL frame does: the
// program's own projection (MakeViewToScreen in scene/Transforms.h: 60 degrees vertically, width
// over height 1.33, depths 0.1 to 100), counter-clockwise front faces, a pixel centre covered when
// it lies inside or on the edges. A triangle with a corner that is not a finite number is left
// out whole; the rest is clipped in floating point before any pixel is tested, so that every
// fragment lies inside the image with a depth from 0 to 1, a finite distance greater than 0 and a
// finite colour. Hands each fragment to sink, unless sink is null (then it
// only counts), and returns the pixels it tests: the area of the triangle's bounding box inside the image, 0 for a
// triangle that is culled or misses the image.
std::uint64_t RasteriseTriangle(const std::array<ViewCorner, 3>& corners, int width, int height, bool cullBackFaces,
                                FragmentSink* sink);

// The pixels that drawing mesh into a width x height image (Image::Draw) tests, without drawing.
std::uint64_t CountPixelTests(const MeshData& mesh, content::Vector3d position, content::Vector3d cameraPosition,
                              std::uint8_t renderStates, int width, int height);

struct ImageSize
{
    int width;
    int height;
};

// The same for several image sizes at once, triangle by triangle, each clipped once: hands take
// the index of each triangle and the pixels it tests at each size, in the order of sizes.
void CountPixelTestsAtSizes(const MeshData& mesh, content::Vector3d position, content::Vector3d cameraPosition,
                            std::uint8_t renderStates, const std::vector<ImageSize>& sizes,
                            const std::function<void(std::size_t, const std::vector<std::uint64_t>&)>& take);

// Which triangles of a mesh Image::Draw draws: those whose index, counted on from `first` (the
// triangles of a scene that come before the mesh), is a multiple of `stride` (at least 1).
struct TriangleSample
{
    std::uint64_t stride = 1;
    std::uint64_t first = 0;
};

// How a fragment darkens with its distance in front of the camera, as the opaque mesh effect's
// fragment shader does: full brightness up to nearDistance, falling linearly to farBrightness at
// farDistance and beyond. The default darkens nothing.
struct DepthCue
{
    double nearDistance = 0.0;
    double farDistance = 1.0;
    double farBrightness = 1.0;
};

// A colour and depth buffer, drawn into the way the program's OpenGL frame does (RasteriseTriangle),
// with less-or-equal depth test and source-alpha blending.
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

    // Draws the sample's triangles of mesh (all unless given) moved by position, seen from a
    // camera at cameraPosition looking along -z, with the render states of an effect file,
    // darkened with distance by depthCue; returns the pixels tested. The mesh goes through the
    // program's own transforms (MakeLocalToWorld, MakeWorldToView), with both positions held in
    // floats as the program holds them.
    std::uint64_t Draw(const MeshData& mesh, content::Vector3d position, content::Vector3d cameraPosition,
                       std::uint8_t renderStates, Shading shading = Shading::None, DepthCue depthCue = {},
                       TriangleSample sample = {});

    // The image `factor` times as wide and high, each pixel repeated, cut to width x height from
    // the lower left.
    Image ScaledUp(int factor, int scaledWidth, int scaledHeight) const;

    int Width() const { return width; }
    int Height() const { return height; }

    // The depth buffer at a pixel (row 0 at the bottom).
    double DepthAt(int x, int y) const { return depths[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }

    // The colours as bytes, r, g, b per pixel, top row first.
    std::vector<std::uint8_t> Rgb() const;

private:
    class Shader;

    int width;
    int height;
    std::vector<double> colours; // r, g, b per pixel, bottom row first as in OpenGL
    std::vector<double> depths;
};
} // namespace preview

// Fuzzes the preview's rasteriser (tools/preview/Rasteriser.cpp, SceneDrawing.cpp) with meshes
// whose coordinates are any float bits (NaN, infinities, the largest and the subnormal ones) seen
// from any camera, into a small image. UndefinedBehaviorSanitizer catches a coordinate converted
// to int out of range; besides:
// - every fragment lies inside the image, with a depth from 0 to 1, a finite distance in front of
//   the camera and a colour between its corners' (0 to 1), and a triangle tests no fewer pixels
//   than it covers, as many as counted;
// - after drawing, every depth in the image is a number from 0 to 1;
// - a scene is drawn at fewer pixels only past the budget, with fewer triangles only past it at
//   the last reduction, never with more pixel tests than it allows, and then says so.
#include "FuzzContract.h"

#include "graphics/EffectFile.h"
#include "preview/Rasteriser.h"
#include "preview/SceneDrawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Enough triangles to go past the budget of a small image, few enough to keep each input fast.
constexpr std::size_t kMostTriangles = 128;

// What an input asks for: byte 0 the width (1 to 32), byte 1 the height (1 to 24), byte 2 the
// render states, byte 3 the shading (Lit when bit 0 is set) and the depth cue (the opaque mesh
// effect's when bit 1 is set); 3 doubles, the camera, bit for bit; a byte,
// the vertex count; 16 bytes per vertex, as in a .mesh file; then a triangle per 3 bytes, each
// a vertex index modulo the count.
struct Input
{
    int width = 1;
    int height = 1;
    std::uint8_t renderStates = 0;
    preview::Image::Shading shading = preview::Image::Shading::None;
    preview::DepthCue depthCue;
    content::Vector3d camera;
    MeshData mesh;
};

constexpr std::size_t kHeaderSize = 4 + 3 * sizeof(double) + 1;

Input InputOfBytes(const std::uint8_t* data, std::size_t size)
{
    Input input;
    if (size < kHeaderSize)
    {
        return input;
    }
    input.width = 1 + data[0] % 32;
    input.height = 1 + data[1] % 24;
    input.renderStates = data[2];
    input.shading = (data[3] & 1) != 0 ? preview::Image::Shading::Lit : preview::Image::Shading::None;
    if ((data[3] & 2) != 0)
    {
        input.depthCue = {5.0, 40.0, 0.6};
    }
    std::memcpy(&input.camera.x, data + 4, sizeof(double));
    std::memcpy(&input.camera.y, data + 12, sizeof(double));
    std::memcpy(&input.camera.z, data + 20, sizeof(double));
    const std::size_t wanted = data[28];
    std::size_t at = kHeaderSize;
    for (std::size_t vertex = 0; vertex < wanted && at + sizeof(Vertex) <= size; ++vertex, at += sizeof(Vertex))
    {
        Vertex decoded;
        std::memcpy(&decoded, data + at, sizeof(Vertex));
        input.mesh.vertices.push_back(decoded);
    }
    const std::size_t count = input.mesh.vertices.size();
    for (; count > 0 && at + 3 <= size && input.mesh.TriangleCount() < kMostTriangles; at += 3)
    {
        for (std::size_t i = 0; i < 3; ++i)
        {
            input.mesh.indices.push_back(static_cast<std::uint32_t>(data[at + i] % count));
        }
    }
    return input;
}

class CheckingSink final : public preview::FragmentSink
{
public:
    CheckingSink(int imageWidth, int imageHeight) : width(imageWidth), height(imageHeight) {}

    void Take(const preview::Fragment& fragment) override
    {
        Require(fragment.x >= 0 && fragment.x < width && fragment.y >= 0 && fragment.y < height,
                "a fragment lies inside the image");
        Require(fragment.depth >= 0.0 && fragment.depth <= 1.0, "a fragment's depth is a number from 0 to 1");
        Require(std::isfinite(fragment.distance) && fragment.distance > 0.0,
                "a fragment's distance is a finite number in front of the camera");
        for (const double channel : fragment.rgba)
        {
            // The colour is a weighted mean of the corners', to the rounding of the weights.
            Require(channel >= -1e-9 && channel <= 1.0 + 1e-9, "a fragment's colour lies between its corners'");
        }
        ++fragments;
    }

    std::uint64_t fragments = 0;

private:
    int width;
    int height;
};

void RequireFragmentsInside(const Input& input)
{
    for (std::size_t triangle = 0; triangle < input.mesh.TriangleCount(); ++triangle)
    {
        std::array<preview::ViewCorner, 3> corners;
        for (std::size_t i = 0; i < 3; ++i)
        {
            const Vertex& vertex = input.mesh.vertices[input.mesh.indices[3 * triangle + i]];
            corners[i].position = content::Vector3d{vertex.x, vertex.y, vertex.z} - input.camera;
            corners[i].rgba = {vertex.r / 255.0, vertex.g / 255.0, vertex.b / 255.0, vertex.a / 255.0};
        }
        const bool culling = (input.renderStates & FaceCulling) != 0;
        CheckingSink sink(input.width, input.height);
        const std::uint64_t tests = preview::RasteriseTriangle(corners, input.width, input.height, culling, &sink);
        Require(sink.fragments <= tests, "a triangle tests at least the pixels it covers");
        Require(tests == preview::RasteriseTriangle(corners, input.width, input.height, culling, nullptr),
                "counting the pixel tests counts the ones drawing takes");
    }
}

void RequireSceneWithinBudget(const Input& input)
{
    const preview::DrawnScene scene =
        preview::DrawScene({{&input.mesh, {0.0, 0.0, 0.0}, input.renderStates, input.shading, input.depthCue}},
                           input.camera, input.width, input.height, {0.25, 0.5, 0.75});
    Require(scene.image.Width() == input.width && scene.image.Height() == input.height &&
                scene.image.Rgb().size() == std::size_t(3) * std::size_t(input.width) * std::size_t(input.height),
            "the scene comes at the size asked for");
    for (int y = 0; y < input.height; ++y)
    {
        for (int x = 0; x < input.width; ++x)
        {
            const double depth = scene.image.DepthAt(x, y);
            Require(depth >= 0.0 && depth <= 1.0, "every depth written is a number from 0 to 1");
        }
    }
    Require(scene.fullSizePixelTests == preview::CountPixelTests(input.mesh, {0.0, 0.0, 0.0}, input.camera,
                                                                 input.renderStates, input.width, input.height),
            "the scene's pixel tests are its triangles'");
    Require(std::find(preview::kReductions.begin(), preview::kReductions.end(), scene.reduction) !=
                preview::kReductions.end(),
            "a scene is drawn at one of the reductions");
    Require((scene.reduction > 1) == (scene.fullSizePixelTests > scene.budget),
            "a scene is drawn at fewer pixels exactly when the full size is over the budget");
    Require((scene.stride > 1) == (scene.reducedPixelTests > scene.budget),
            "a scene is drawn with fewer triangles exactly when the last reduction is over the budget");
    Require(scene.stride == 1 || scene.reduction == preview::kReductions.back(),
            "triangles are left out only at the last reduction");
    Require((scene.stride & (scene.stride - 1)) == 0, "one in a power of 2 of the triangles is drawn");
    Require(scene.drawnPixelTests <= scene.budget, "a drawing never takes more pixel tests than the budget");
    Require(preview::ReductionNote(scene).empty() == (scene.reduction == 1), "a reduction is noted");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Input input = InputOfBytes(data, size);
    RequireFragmentsInside(input);
    RequireSceneWithinBudget(input);
    return 0;
}

#pragma once

#include "Rasteriser.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace preview
{
// One mesh of a scene, where it stands and how it is drawn.
struct SceneObject
{
    const MeshData* mesh;
    content::Vector3d position;
    std::uint8_t renderStates;
    Image::Shading shading;
    DepthCue depthCue = {};
};

// The pixel tests that drawing a scene may take, per pixel of the image: the work is bounded by
// this, not by the triangles' sizes, so that a few kilobytes of large triangles cannot keep a
// tool busy for minutes. The program's start view takes 1.6 per pixel, close views of the content
// up to about 5.
constexpr std::uint64_t kPixelTestsPerPixel = 64;

// The fewer pixels a scene is drawn at, one of these times fewer across and up, before it is
// scaled up.
constexpr std::array<int, 4> kReductions = {1, 2, 4, 8};

struct DrawnScene
{
    Image image;
    // How many times fewer pixels across and up the scene was drawn at: 1, or past the budget
    // one of kReductions.
    int reduction = 1;
    // One in `stride` of the scene's triangles was drawn, a power of 2: 1 unless even the last of
    // kReductions is past the budget.
    std::uint64_t stride = 1;
    // The scene's triangles, and those of them drawn (handed to the rasteriser).
    std::uint64_t triangles = 0;
    std::uint64_t drawnTriangles = 0;
    // The pixel tests that all the triangles take at the full size and at the size drawn, those
    // that the drawing took (never more than the budget), and the most allowed.
    std::uint64_t fullSizePixelTests = 0;
    std::uint64_t reducedPixelTests = 0;
    std::uint64_t drawnPixelTests = 0;
    std::uint64_t budget = 0;
};

// Draws the objects in their order, seen from cameraPosition, into a width x height image cleared
// to background. When that takes more than kPixelTestsPerPixel pixel tests per pixel, the scene is
// drawn at the first of kReductions within the budget and each pixel scaled up; when even the last
// is past it, at the last, with one in 2^k of the triangles, k the least that keeps it within.
// Each triangle is clipped at most three times (once to count at the full size, once to count at
// the reductions, once to draw), so that the work is bounded by the triangles and the budget.
DrawnScene DrawScene(const std::vector<SceneObject>& objects, content::Vector3d cameraPosition, int width, int height,
                     const std::array<double, 3>& background);

// What the tools say when a scene was drawn at fewer pixels or with fewer triangles; empty when
// it was drawn whole.
std::string ReductionNote(const DrawnScene& scene);
} // namespace preview

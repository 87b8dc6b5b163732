#pragma once

#include "Colour.h"
#include "Vector3d.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace content
{
// Where the cameras can be, relative to a shape's place in the scene, and how closely its
// facets must follow the smooth, lit surface seen from there. A shape's even grid of segments
// is refined, each segment halved up to `halvings` times, wherever some camera of the box,
// looking along -z as the program's camera does, has the surface in view and sees its front, and
// the colour that the renderer interpolates between the vertices strays more than colourLevels
// (of 255) from the surface's own, or a facet strays from the surface by more than outlinePixels
// at the distance of the nearest camera that sees it edge-on (its outline). What no camera sees
// keeps the even grid.
struct Refinement
{
    std::uint32_t halvings = 0; // 0: the even grid
    Vector3d camerasFrom;       // the corner of the cameras' box with the lowest coordinates
    Vector3d camerasTo;         // and the one with the highest
    // The cameras' view: how far it reaches to either side and up and down at a depth of 1, and
    // how many pixels one unit across covers there.
    double viewWidthPerDepth = 1.0;
    double viewHeightPerDepth = 1.0;
    double pixelsPerUnitAtDepthOne = 1.0;
    double colourLevels = 1.0;
    double outlinePixels = 1.0;
};

// A point of a smooth surface: where it is, which way it faces, and its lit colour (0 to 1).
struct SurfaceSample
{
    Vector3d position;
    Vector3d normal;
    ColourRgb colour;
};

// Judges the straight interpolation between two samples of a surface against the surface.
class SurfaceSight
{
public:
    explicit SurfaceSight(const Refinement& refinement);

    // Whether the interpolation at fraction t of the way from a to b, where the surface has
    // between, strays beyond the refinement's limits for some camera of the box.
    bool Strays(const SurfaceSample& a, const SurfaceSample& b, double t, const SurfaceSample& between) const;

private:
    // How squarely the cameras of the box up to farthestZ that have the sample in view face
    // its surface: the least and the most of the normal's dot product with the way to a camera.
    struct Facing
    {
        bool seen = false;
        double least = 0.0;
        double most = 0.0;
    };
    Facing FacingUpTo(const SurfaceSample& sample, double farthestZ) const;

    const Refinement& refinement;
};

// The steps kept of a fine grid from first to last, both included, that starts with a step
// every `coarseStep` fine steps: an interval is halved wherever tooCoarse(from, to) says so,
// down to single fine steps. In ascending order.
std::vector<std::int64_t> KeptSteps(std::int64_t first, std::int64_t last, std::int64_t coarseStep,
                                    const std::function<bool(std::int64_t, std::int64_t)>& tooCoarse);
} // namespace content

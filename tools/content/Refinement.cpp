#include "Refinement.h"

#include "ProgramView.h"

#include <algorithm>
#include <cmath>

namespace content
{
namespace
{
// The program's near plane: nothing nearer is drawn.
const double kNearestDepth = NearestDepth();

double Clamped(double component)
{
    return std::min(1.0, std::max(0.0, component));
}

// The most that one colour channel, as the file stores it (clamped to 0..1), differs, in levels.
double ColourLevelsApart(ColourRgb a, ColourRgb b)
{
    return 255.0 * std::max({std::abs(Clamped(a.r) - Clamped(b.r)), std::abs(Clamped(a.g) - Clamped(b.g)),
                             std::abs(Clamped(a.b) - Clamped(b.b))});
}

ColourRgb Between(ColourRgb a, ColourRgb b, double t)
{
    return {a.r + t * (b.r - a.r), a.g + t * (b.g - a.g), a.b + t * (b.b - a.b)};
}

void Halve(std::int64_t from, std::int64_t to, const std::function<bool(std::int64_t, std::int64_t)>& tooCoarse,
           std::vector<std::int64_t>& kept)
{
    if (to - from > 1 && tooCoarse(from, to))
    {
        const std::int64_t middle = from + (to - from) / 2;
        Halve(from, middle, tooCoarse, kept);
        Halve(middle, to, tooCoarse, kept);
        return;
    }
    kept.push_back(to);
}
} // namespace

SurfaceSight::SurfaceSight(const Refinement& refinementToJudge) : refinement(refinementToJudge)
{
}

SurfaceSight::Facing SurfaceSight::FacingUpTo(const SurfaceSample& sample, double farthestZ) const
{
    // The cameras at one z that have the point in view fill a rectangle of the box, whose sides
    // move linearly with z between the depths where a side of the view passes the point or meets
    // a side of the box. How squarely a camera faces the surface is linear in its position, so
    // its extremes lie at corners of the rectangles at those depths.
    const Vector3d& from = refinement.camerasFrom;
    const Vector3d& to = refinement.camerasTo;
    const Vector3d& p = sample.position;
    const double last = std::min(to.z, farthestZ);
    std::vector<double> depths{from.z, last, p.z + kNearestDepth};
    for (const double x : {from.x, to.x})
    {
        depths.push_back(p.z + std::abs(p.x - x) / refinement.viewWidthPerDepth);
    }
    for (const double y : {from.y, to.y})
    {
        depths.push_back(p.z + std::abs(p.y - y) / refinement.viewHeightPerDepth);
    }

    Facing facing;
    for (const double z : depths)
    {
        const double depth = z - p.z;
        if (z < from.z || z > last || depth < kNearestDepth)
        {
            continue;
        }
        const double left = std::max(from.x, p.x - refinement.viewWidthPerDepth * depth);
        const double right = std::min(to.x, p.x + refinement.viewWidthPerDepth * depth);
        const double bottom = std::max(from.y, p.y - refinement.viewHeightPerDepth * depth);
        const double top = std::min(to.y, p.y + refinement.viewHeightPerDepth * depth);
        if (left > right || bottom > top)
        {
            continue;
        }
        for (const Vector3d camera :
             {Vector3d{left, bottom, z}, Vector3d{left, top, z}, Vector3d{right, bottom, z}, Vector3d{right, top, z}})
        {
            const double squarely = Dot(sample.normal, camera - p);
            facing.least = facing.seen ? std::min(facing.least, squarely) : squarely;
            facing.most = facing.seen ? std::max(facing.most, squarely) : squarely;
            facing.seen = true;
        }
    }
    return facing;
}

bool SurfaceSight::Strays(const SurfaceSample& a, const SurfaceSample& b, double t, const SurfaceSample& between) const
{
    const Facing facing = FacingUpTo(between, refinement.camerasTo.z);
    if (!facing.seen || facing.most <= 0.0)
    {
        return false; // no camera has its front in view
    }
    if (ColourLevelsApart(Between(a.colour, b.colour, t), between.colour) > refinement.colourLevels)
    {
        return true;
    }
    // Straying by `off` shows more than outlinePixels on the outline of a camera nearer than
    // `within` that sees the surface edge-on.
    const Vector3d straight = a.position + t * (b.position - a.position);
    const double off = std::abs(Dot(between.normal, straight - between.position));
    const double within = off * refinement.pixelsPerUnitAtDepthOne / refinement.outlinePixels;
    const Facing near = FacingUpTo(between, between.position.z + within);
    return near.seen && near.least <= 0.0 && near.most >= 0.0;
}

std::vector<std::int64_t> KeptSteps(std::int64_t first, std::int64_t last, std::int64_t coarseStep,
                                    const std::function<bool(std::int64_t, std::int64_t)>& tooCoarse)
{
    std::vector<std::int64_t> kept{first};
    for (std::int64_t from = first; from < last; from += coarseStep)
    {
        Halve(from, std::min(last, from + coarseStep), tooCoarse, kept);
    }
    return kept;
}
} // namespace content

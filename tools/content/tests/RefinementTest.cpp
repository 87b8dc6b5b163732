#include "Refinement.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
using content::KeptSteps;
using content::Refinement;
using content::SurfaceSample;
using content::SurfaceSight;
using content::Vector3d;
using Steps = std::vector<std::int64_t>;

TEST(KeptSteps, KeepTheCoarseStepsWhereNothingIsTooCoarse)
{
    EXPECT_EQ(KeptSteps(0, 16, 4, [](std::int64_t, std::int64_t) { return false; }), (Steps{0, 4, 8, 12, 16}));
}

TEST(KeptSteps, HalveDownToSingleStepsWhereEverythingIsTooCoarse)
{
    EXPECT_EQ(KeptSteps(0, 4, 4, [](std::int64_t, std::int64_t) { return true; }), (Steps{0, 1, 2, 3, 4}));
}

TEST(KeptSteps, HalveOnlyTheIntervalsThatAreTooCoarse)
{
    // Only intervals holding fine step 5 inside them are too coarse.
    const auto holdsFive = [](std::int64_t from, std::int64_t to) { return from < 5 && 5 < to; };
    EXPECT_EQ(KeptSteps(0, 16, 8, holdsFive), (Steps{0, 4, 5, 6, 8, 16}));
}

// A camera looking along -z from anywhere in a box, as the program's camera does, judging a
// surface at the origin; 500 pixels across one unit at depth 1.
Refinement CamerasAt(Vector3d from, Vector3d to)
{
    Refinement refinement;
    refinement.halvings = 2;
    refinement.camerasFrom = from;
    refinement.camerasTo = to;
    refinement.viewWidthPerDepth = 0.75;
    refinement.viewHeightPerDepth = 0.5;
    refinement.pixelsPerUnitAtDepthOne = 500.0;
    refinement.colourLevels = 2.0;
    refinement.outlinePixels = 0.25;
    return refinement;
}

SurfaceSample Grey(Vector3d position, Vector3d normal, double grey)
{
    return {position, normal, {grey, grey, grey}};
}

TEST(SurfaceSight, ColourThatStraysFromTheSurfaceSeenFromTheFront)
{
    const Refinement refinement = CamerasAt({-1.0, 0.0, 5.0}, {1.0, 0.0, 10.0});
    const SurfaceSight sight(refinement);
    const Vector3d towardsCameras{0.0, 0.0, 1.0};
    const SurfaceSample first = Grey({-0.1, 0.0, 0.0}, towardsCameras, 0.2);
    const SurfaceSample last = Grey({0.1, 0.0, 0.0}, towardsCameras, 0.4);

    // Halfway the straight interpolation gives 0.3: 3 levels off a surface of 0.3 + 3 / 255.
    EXPECT_TRUE(sight.Strays(first, last, 0.5, Grey({0.0, 0.0, 0.0}, towardsCameras, 0.3 + 3.0 / 255.0)));
    EXPECT_FALSE(sight.Strays(first, last, 0.5, Grey({0.0, 0.0, 0.0}, towardsCameras, 0.3 + 1.0 / 255.0)));
}

TEST(SurfaceSight, NothingStraysWhereNoCameraSeesTheFront)
{
    const Refinement refinement = CamerasAt({-1.0, 0.0, 5.0}, {1.0, 0.0, 10.0});
    const SurfaceSight sight(refinement);
    const Vector3d awayFromCameras{0.0, 0.0, -1.0};
    const SurfaceSample first = Grey({-0.1, 0.0, 0.0}, awayFromCameras, 0.0);
    const SurfaceSample last = Grey({0.1, 0.0, 0.0}, awayFromCameras, 0.0);

    EXPECT_FALSE(sight.Strays(first, last, 0.5, Grey({0.0, 0.0, 0.5}, awayFromCameras, 1.0)));
}

TEST(SurfaceSight, NothingStraysOutsideEveryCamerasView)
{
    // Far to the side of cameras that look along -z, with a view 0.75 wide per unit of depth.
    const Refinement refinement = CamerasAt({-1.0, 0.0, 5.0}, {1.0, 0.0, 10.0});
    const SurfaceSight sight(refinement);
    const Vector3d towardsCameras{0.0, 0.0, 1.0};
    const SurfaceSample first = Grey({-20.1, 0.0, 0.0}, towardsCameras, 0.0);
    const SurfaceSample last = Grey({-19.9, 0.0, 0.0}, towardsCameras, 0.0);

    EXPECT_FALSE(sight.Strays(first, last, 0.5, Grey({-20.0, 0.0, 0.0}, towardsCameras, 1.0)));
}

TEST(SurfaceSight, AnOutlineStraysByItsPixelsFromTheNearestCameraThatSeesItEdgeOn)
{
    // A surface facing +x at the origin, seen edge-on by cameras at x = 0; the chord between its
    // neighbours passes 0.001 inside it. From depth 5 that is 0.1 pixel, from depth 1 half a pixel.
    const Vector3d sideways{1.0, 0.0, 0.0};
    const SurfaceSample first = Grey({-0.001, 0.0, -0.1}, sideways, 0.5);
    const SurfaceSample last = Grey({-0.001, 0.0, 0.1}, sideways, 0.5);
    const SurfaceSample between = Grey({0.0, 0.0, 0.0}, sideways, 0.5);

    const Refinement far = CamerasAt({-1.0, 0.0, 5.0}, {1.0, 0.0, 10.0});
    const Refinement near = CamerasAt({-1.0, 0.0, 1.0}, {1.0, 0.0, 10.0});
    EXPECT_FALSE(SurfaceSight(far).Strays(first, last, 0.5, between));
    EXPECT_TRUE(SurfaceSight(near).Strays(first, last, 0.5, between));
}
} // namespace

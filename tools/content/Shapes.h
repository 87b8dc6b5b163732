#pragma once

#include "Colour.h"
#include "Failure.h"
#include "formats/MeshData.h"
#include "Refinement.h"
#include "Vector3d.h"

#include <cstdint>
#include <string>

namespace content
{
// A ring of radius ringRadius around the y axis with a tube of radius tubeRadius, then turned
// about the x axis by tiltDegrees (positive: the part of the ring on +z goes down, so that a
// viewer on +z looks onto its upper side). The hue runs once around the ring, starting with
// red on +x. The even grid has ringSegments around the ring and tubeSegments around the tube;
// the refinement halves a ring segment all around the tube, and a tube segment only on the rings
// where the surface needs it: each ring has tube steps of its own, and the strips between two
// rings join their steps.
struct TorusParameters
{
    double ringRadius = 1.0;
    double tubeRadius = 0.35;
    std::uint32_t ringSegments = 64;
    std::uint32_t tubeSegments = 32;
    std::int32_t tiltDegrees = 0;
    double saturation = 1.0;
    double value = 1.0;
    Refinement refinement;
    // How many times further than the refinement's outlinePixels the hole's outline may stray:
    // on the tube's half that faces the axis, its tube segments are judged so.
    double holeSideOutlineScale = 1.0;
};

// A square of tilesPerSide x tilesPerSide tiles at y = 0, centred on the origin, its front
// face up (+y). The tiles alternate between two colours and darken with the distance from the
// origin, from fadeStart to fadeEnd, down to fadedBrightness times their colour. With
// mergeFadedTiles, the tiles that lie wholly beyond fadeEnd are drawn in the mean of the two
// colours, each row's run of them as one strip.
struct FloorParameters
{
    std::uint32_t tilesPerSide = 32;
    double tileSize = 1.0;
    ColourRgb firstColour;
    ColourRgb secondColour;
    double fadeStart = 0.0;
    double fadeEnd = 1.0;
    double fadedBrightness = 1.0;
    bool mergeFadedTiles = false;
};

// A box with rounded edges and corners, centred on the origin, its faces outwards: the box of
// halfExtents with every edge and corner rounded off with cornerRadius. Each rounded edge gets
// 2 * arcSegments segments over its quarter circle in the even grid; the flat parts are cut into
// cells of at most flatCellSize. One colour with one alpha. The grid is shared by the faces, so
// that their edges meet: the refinement halves the segments of each end of each axis (the
// rounded parts towards +x, -x, +y, ...) where they stray on any face that they cross.
struct RoundedBoxParameters
{
    Vector3d halfExtents{1.0, 1.0, 1.0};
    double cornerRadius = 0.25;
    std::uint32_t arcSegments = 8;
    double flatCellSize = 0.25;
    ColourRgb colour;
    double alpha = 1.0;
    Refinement refinement;
};

// The parameters of the three meshes of one content folder.
struct ContentShapes
{
    TorusParameters torus;
    FloorParameters floor;
    RoundedBoxParameters transparentObject;
};

// Each generator checks its parameters and fills mesh, or says in `failure` what is wrong with
// them, as ExitCode::Internal, since the parameters that the tool makes content from are compiled
// in. Every triangle is counter-clockwise seen from outside; the colours carry light's shading.
bool MakeTorus(const TorusParameters& parameters, const BakedLight& light, MeshData& mesh, Failure& failure);
bool MakeFloor(const FloorParameters& parameters, MeshData& mesh, Failure& failure);
bool MakeRoundedBox(const RoundedBoxParameters& parameters, const BakedLight& light, MeshData& mesh, Failure& failure);

// The rounded box's signed distance: negative inside, positive outside, 0 on its surface.
double RoundedBoxDistance(const RoundedBoxParameters& parameters, Vector3d point);
} // namespace content

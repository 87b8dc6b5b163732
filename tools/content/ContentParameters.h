#pragma once

#include "Colour.h"
#include "ProgramView.h"
#include "Shapes.h"

namespace content
{
// The parameters of the program's content. Change them here, regenerate the files (README.md)
// and commit them together with the change.

// Where the program puts the floor: the torus and the transparent object sit at the origin,
// the floor 1 below it. The other two stay above it.
constexpr double kFloorHeightInScene = -1.0;

// The light comes from the upper left, in front of the scene; the highlight is the one seen
// by the camera at its start, looking along -z.
inline BakedLight SceneLight(double ambient, double diffuse, double highlight, unsigned shininess)
{
    BakedLight light;
    light.towardsLight = Normalised({-0.45, 0.75, 0.5});
    light.towardsViewer = {0.0, 0.0, 1.0};
    light.ambient = ambient;
    light.diffuse = diffuse;
    light.highlight = highlight;
    light.shininess = shininess;
    return light;
}

// The program's camera: 800 x 600 pixels, looking along -z with the program's own projection
// (ProgramView.h: 60 degrees vertically, width over height 1.33).
inline const double kViewHeightPerDepth = ViewHeightPerDepth();
inline const double kViewWidthPerDepth = ViewWidthPerDepth();
inline const double kPixelsPerUnitAtDepthOne = 400.0 / kViewWidthPerDepth;

// Where the keys take the camera, relative to a shape at the origin, and how closely the facets
// follow the smooth surface seen from there: the camera starts at (0, 0, 10); A and D take it
// sideways, S and W back and forth, from just outside the glass case (its front is at z = 1.6)
// back to 45, beyond which a camera sees less of every facet. The refinement spends triangles
// on what these cameras see (tools/content/README.md).
inline Refinement CameraReach(std::uint32_t halvings, double colourLevels, double outlinePixels)
{
    Refinement refinement;
    refinement.halvings = halvings;
    refinement.camerasFrom = {-5.0, 0.0, 2.6};
    refinement.camerasTo = {5.0, 0.0, 45.0};
    refinement.viewWidthPerDepth = kViewWidthPerDepth;
    refinement.viewHeightPerDepth = kViewHeightPerDepth;
    refinement.pixelsPerUnitAtDepthOne = kPixelsPerUnitAtDepthOne;
    refinement.colourLevels = colourLevels;
    refinement.outlinePixels = outlinePixels;
    return refinement;
}

// A ring tilted 30 degrees towards the camera, so that it is seen slightly from above and
// keeps 0.15 clear of the floor. Every triangle costs the renderer its setup: an even grid of
// 16 x 8 segments, each halved up to 5 times where, seen from the camera's reach, the colours
// stray more than 4.5 levels or the outline more than 1 pixel, the hole's outline more than 1.5
// (seen against the floor through the hole, it passes the views at 1.5 as the outer one does at
// 1; at 1 it took 272 triangles more). The arrow keys move the torus, half a unit up and down
// and one and a half sideways in the views that the content is measured from, out of its case
// too, where no glass dims what strays: its reach has the camera that much further above, below
// and to the sides.
inline TorusParameters TorusContent()
{
    TorusParameters torus;
    torus.ringRadius = 1.0;
    torus.tubeRadius = 0.35;
    torus.ringSegments = 16;
    torus.tubeSegments = 8;
    torus.tiltDegrees = 30;
    torus.saturation = 0.8;
    torus.value = 1.0;
    torus.refinement = CameraReach(5, 4.5, 1.0);
    torus.refinement.camerasFrom.x -= 1.5;
    torus.refinement.camerasTo.x += 1.5;
    torus.refinement.camerasFrom.y = -0.5;
    torus.refinement.camerasTo.y = 0.5;
    torus.holeSideOutlineScale = 1.5;
    return torus;
}

inline BakedLight TorusLight()
{
    return SceneLight(0.3, 0.75, 0.55, 32);
}

// 32 x 32 tiles of 1 x 1, two muted greys that fade into the black background with distance.
// Beyond the fade's end the two greys are 13 and 7 of 255, a few pixels tall near the horizon:
// those tiles are merged into strips of their mean.
inline FloorParameters FloorContent()
{
    FloorParameters floor;
    floor.tilesPerSide = 32;
    floor.tileSize = 1.0;
    floor.firstColour = {0.50, 0.51, 0.55};
    floor.secondColour = {0.29, 0.30, 0.34};
    floor.fadeStart = 3.0;
    floor.fadeEnd = 15.0;
    floor.fadedBrightness = 0.1;
    floor.mergeFadedTiles = true;
    return floor;
}

// A pale blue glass case around the torus, resting just above the floor. The rounded edges have
// 4 segments per quarter circle in the even grid, each halved up to 3 times where the colours
// stray more than 4 levels or the outline more than 1.5 pixels. Its highlights seen from just
// outside it need the colours that close (at 4.5 levels, 188 triangles fewer, the corner's
// highlight shows bands); its outlines, straight runs that may lie up to a pixel off, do not
// need more. The flat parts have one normal and so one colour under the directional light, and
// need no more than one cell each.
inline RoundedBoxParameters TransparentObjectContent()
{
    RoundedBoxParameters box;
    box.halfExtents = {1.6, 0.97, 1.6};
    box.cornerRadius = 0.6;
    box.arcSegments = 2;
    box.flatCellSize = 2.0;
    box.colour = {0.62, 0.86, 1.0};
    box.alpha = 0.38;
    box.refinement = CameraReach(3, 4.0, 1.5);
    return box;
}

inline BakedLight TransparentObjectLight()
{
    return SceneLight(0.7, 0.45, 0.8, 24);
}

// What data/ holds.
inline ContentShapes ShippedContent()
{
    return {TorusContent(), FloorContent(), TransparentObjectContent()};
}

// The same shapes so finely tessellated that more triangles change next to no pixel: the picture
// that the shipped content is measured against from every place the keys take the camera to.
inline ContentShapes ReferenceContent()
{
    ContentShapes shapes = ShippedContent();
    shapes.torus.ringSegments = 576;
    shapes.torus.tubeSegments = 288;
    shapes.torus.refinement = Refinement{};
    shapes.floor.mergeFadedTiles = false;
    shapes.transparentObject.arcSegments = 64;
    shapes.transparentObject.refinement = Refinement{};
    return shapes;
}

// The shipped content with the hole's outline let stray 4 pixels (the facets 2 to either side):
// a straight run two rows off the round edge close up, which the views of the torus moved near
// the camera must see.
inline ContentShapes CoarseHoleContent()
{
    ContentShapes shapes = ShippedContent();
    shapes.torus.holeSideOutlineScale = 4.0;
    return shapes;
}

// The even tessellation that the content had before it was refined for what the cameras see:
// 4 974 triangles, near the reference's picture from the start and from farther away, but far
// from it close up.
inline ContentShapes CoarseContent()
{
    ContentShapes shapes = ShippedContent();
    shapes.torus.ringSegments = 48;
    shapes.torus.tubeSegments = 24;
    shapes.torus.refinement = Refinement{};
    shapes.transparentObject.arcSegments = 4;
    shapes.transparentObject.refinement = Refinement{};
    return shapes;
}
} // namespace content

#pragma once

#include "Colour.h"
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

// A ring tilted 30 degrees towards the camera, so that it is seen slightly from above and
// keeps 0.15 clear of the floor. Every triangle costs the renderer its setup; 48 x 24 segments
// keep the outline within a sixth of a pixel of the round one seen from the start (70 pixels
// across the ring, 18 across the tube) and the highlight in its shape.
inline TorusParameters TorusContent()
{
    TorusParameters torus;
    torus.ringRadius = 1.0;
    torus.tubeRadius = 0.35;
    torus.ringSegments = 48;
    torus.tubeSegments = 24;
    torus.tiltDegrees = 30;
    torus.saturation = 0.8;
    torus.value = 1.0;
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
// 8 segments per quarter circle, within a fifth of a pixel of round seen from the start; the
// flat parts have one normal and so one colour under the directional light, and need no more
// than one cell each.
inline RoundedBoxParameters TransparentObjectContent()
{
    RoundedBoxParameters box;
    box.halfExtents = {1.6, 0.97, 1.6};
    box.cornerRadius = 0.6;
    box.arcSegments = 4;
    box.flatCellSize = 2.0;
    box.colour = {0.62, 0.86, 1.0};
    box.alpha = 0.38;
    return box;
}

inline BakedLight TransparentObjectLight()
{
    return SceneLight(0.7, 0.45, 0.8, 24);
}
} // namespace content

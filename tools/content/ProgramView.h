#pragma once

#include "scene/Transforms.h"

namespace content
{
// The program's view as the tools measure it, in double, from the very elements of its
// projection (MakeViewToScreen): what it hands its shaders decides what it shows.

// How far the view reaches to either side and up and down at a depth of 1.
inline double ViewWidthPerDepth()
{
    return 1.0 / double(MakeViewToScreen().elements[0]);
}

inline double ViewHeightPerDepth()
{
    return 1.0 / double(MakeViewToScreen().elements[5]);
}

// How far in front of the camera the near plane lies, where z = -w in clip coordinates: nothing
// nearer is drawn.
inline double NearestDepth()
{
    const Matrix4 projection = MakeViewToScreen();
    return (double(projection.elements[11]) + double(projection.elements[15])) /
           (double(projection.elements[10]) + double(projection.elements[14]));
}
} // namespace content

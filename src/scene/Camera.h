#pragma once

#include "scene/Transforms.h"

// The one viewpoint of the scene. With the identity orientation it looks along -z.
struct Camera
{
    Quaternion orientation;
    Vector3 position;
};

// The camera, created on the first call at (0, 0, 10) with the identity orientation, looking
// at the world origin; every later call returns the same record, to read and change in place.
Camera& GetCamera();

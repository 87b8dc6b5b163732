#include "scene/Camera.h"

Camera& GetCamera()
{
    // Created once, on first use, and never released.
    static Camera camera{Quaternion{}, Vector3{0.0f, 0.0f, 10.0f}};
    return camera;
}

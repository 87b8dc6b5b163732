#include "controls/KeyboardControls.h"

#include "scene/Camera.h"
#include "scene/SceneObjects.h"
#include "timing/FrameClock.h"

#include <windows.h>

#include <cstdint>

namespace
{
constexpr int kKeyA = 0x41;
constexpr int kKeyD = 0x44;
constexpr int kKeyS = 0x53;
constexpr int kKeyW = 0x57;

constexpr float kObjectSpeed = 2.2f; // units per second
constexpr float kCameraSpeed = 2.0f; // units per second
constexpr float kCameraZStep = 0.3f; // units per frame

constexpr std::uint16_t kPressedSinceLastQuery = 0x0001;

// Two opposite keys driving one accumulator: the first key sets it, the second adds to it, so
// that both held together give 0. The first key is polled first.
struct KeyPair
{
    int firstKey;
    float firstSets;
    int secondKey;
    float secondAdds;
};

constexpr KeyPair kObjectX{VK_LEFT, -kObjectSpeed, VK_RIGHT, kObjectSpeed};
constexpr KeyPair kObjectY{VK_UP, kObjectSpeed, VK_DOWN, -kObjectSpeed};
constexpr KeyPair kCameraX{kKeyA, -kCameraSpeed, kKeyD, kCameraSpeed};
// S moves the camera back (+z), W forward (-z): it looks along -z.
constexpr KeyPair kCameraZ{kKeyS, kCameraZStep, kKeyW, -kCameraZStep};

float Accumulate(const KeyPair& keys)
{
    float accumulator = 0.0f;
    if (IsKeyDown(keys.firstKey))
    {
        accumulator = keys.firstSets;
    }
    if (IsKeyDown(keys.secondKey))
    {
        accumulator += keys.secondAdds;
    }
    return accumulator;
}

// The product is a float before it is added.
float MovedBy(float coordinate, float seconds, float speed)
{
    return coordinate + seconds * speed;
}

void MoveFirstObject()
{
    const float xSpeed = Accumulate(kObjectX);
    const float ySpeed = Accumulate(kObjectY);

    const float seconds = g_frameClock.LastFrameSeconds();
    if (g_renderList.empty())
    {
        return;
    }
    SceneObject& object = *g_renderList.front();
    object.position.x = MovedBy(object.position.x, seconds, xSpeed);
    object.position.y = MovedBy(object.position.y, seconds, ySpeed);
}

void MoveCamera()
{
    const float xSpeed = Accumulate(kCameraX);
    const float zStep = Accumulate(kCameraZ);

    const float seconds = g_frameClock.LastFrameSeconds();
    Camera& camera = GetCamera();
    camera.position.x = MovedBy(camera.position.x, seconds, xSpeed);
    // A step per frame, not scaled by the frame's duration: the more frames are drawn while S
    // or W is held, the further the camera goes.
    camera.position.z += zStep;
}
} // namespace

bool IsKeyDown(int virtualKey)
{
    const auto state = static_cast<std::uint16_t>(GetAsyncKeyState(virtualKey));
    return (state & ~kPressedSinceLastQuery) != 0;
}

bool UpdateControls()
{
    MoveFirstObject();
    MoveCamera();
    return true;
}

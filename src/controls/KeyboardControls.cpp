#include "controls/KeyboardControls.h"

#include "scene/Camera.h"
#include "scene/SceneObjects.h"
#include "timing/FrameClock.h"

#include <windows.h>

#include <cstdint>

namespace
{
HWND g_controlsWindow = nullptr;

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

// NOTE: GetAsyncKeyState reads the keyboard whichever window has the focus, so typing into
// another program would move the scene. Keys count only while the controls' window is in front,
// asked once per frame.
bool KeysCount()
{
    return g_controlsWindow != nullptr && GetForegroundWindow() == g_controlsWindow;
}

// With keys that do not count, both keys are up and nothing is polled.
float Accumulate(const KeyPair& keys, bool keysCount)
{
    float accumulator = 0.0f;
    if (!keysCount)
    {
        return accumulator;
    }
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

void MoveFirstObject(bool keysCount)
{
    const float xSpeed = Accumulate(kObjectX, keysCount);
    const float ySpeed = Accumulate(kObjectY, keysCount);

    const float seconds = g_frameClock.LastFrameSeconds();
    if (g_renderList.empty())
    {
        return;
    }
    SceneObject& object = *g_renderList.front();
    object.position.x = MovedBy(object.position.x, seconds, xSpeed);
    object.position.y = MovedBy(object.position.y, seconds, ySpeed);
}

void MoveCamera(bool keysCount)
{
    const float xSpeed = Accumulate(kCameraX, keysCount);
    const float zStep = Accumulate(kCameraZ, keysCount);

    const float seconds = g_frameClock.LastFrameSeconds();
    Camera& camera = GetCamera();
    camera.position.x = MovedBy(camera.position.x, seconds, xSpeed);
    // A step per frame, not scaled by the frame's duration: the more frames are drawn while S
    // or W is held, the further the camera goes.
    camera.position.z += zStep;
}
} // namespace

void SetControlsWindow(HWND window)
{
    g_controlsWindow = window;
}

bool IsKeyDown(int virtualKey)
{
    const auto state = static_cast<std::uint16_t>(GetAsyncKeyState(virtualKey));
    return (state & ~kPressedSinceLastQuery) != 0;
}

bool UpdateControls()
{
    const bool keysCount = KeysCount();
    MoveFirstObject(keysCount);
    MoveCamera(keysCount);
    return true;
}

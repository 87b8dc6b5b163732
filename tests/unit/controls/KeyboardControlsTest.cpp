/*
 * Checks how UpdateControls turns held keys into movement of the first object in g_renderList and
 * of the camera, with Windows replaced by a fake that records calls and returns planned values.
 * The clock, scene objects, render list, camera and controls window are globals, so the fixture
 * sets them anew before a test and drops the list and the window afterwards. A test plans key
 * states, has the clock measure one frame, and then calls UpdateControls, which uses that measured
 * duration without ticking the clock itself. Comparisons of positions are exact, so the tests also
 * fix the order of the float arithmetic.
 */
#include "controls/KeyboardControls.h"

#include "scene/Camera.h"
#include "scene/SceneObjects.h"
#include "timing/FrameClock.h"

#include "fake/FakePlatform.h"
#include "support/CaseNames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace
{
using test_cases::operator<<;

// 0x8000 is above the largest value of the signed 16-bit SHORT, so the cast is spelled out; the
// result is negative, with only the top bit set.
constexpr SHORT kHeld = static_cast<SHORT>(0x8000);
// Windows defines no VK_ names for letters: their virtual-key codes are the codes of the capital
// letters.
constexpr int kKeyA = 0x41;
constexpr int kKeyD = 0x44;
constexpr int kKeyS = 0x53;
constexpr int kKeyW = 0x57;

// A counter frequency and durations in powers of two keep every product exact, so the
// expected movements are plain multiples of the speeds.
constexpr LONGLONG kTicksPerSecond = 1 << 20;
constexpr LONGLONG kHalfSecond = kTicksPerSecond / 2;

const Vector3 kCameraStart{0.0f, 0.0f, 10.0f};

// Made-up handles: all that matters is that they differ from each other and from null.
const HWND kControlsWindow = reinterpret_cast<HWND>(0x3000);
const HWND kOtherProgramsWindow = reinterpret_cast<HWND>(0x7100);

class KeyboardControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes first, because the lines below it plan values in the fake.
        fake::Reset();
        fake::Windows().counterFrequency = kTicksPerSecond;
        g_frameClock = FrameClock{};
        g_torusObject = SceneObject{};
        g_floorObject = SceneObject{};
        g_transparentObject = SceneObject{};
        // The torus is first in the list, which is why most tests read the object's movement from
        // it.
        g_renderList = {&g_torusObject, &g_floorObject, &g_transparentObject};
        GetCamera() = Camera{Quaternion{}, kCameraStart};
        SetControlsWindow(kControlsWindow);
        // The window handed over is also the one in front, so keys count by default; tests of the
        // background change one of the two.
        fake::Windows().foregroundWindow = kControlsWindow;
    }
    void TearDown() override
    {
        g_renderList.clear();
        SetControlsWindow(nullptr);
    }

    // Two ticks: the second one measures a frame of the given length.
    static void LastFrameLasts(LONGLONG ticks)
    {
        // Three counter readings are planned for the two ticks. The last lies `ticks` after the
        // others, so kHalfSecond gives 524288 / 1048576 = 0.5 seconds.
        fake::Windows().counterValues = {0, 0, ticks};
        g_frameClock.Tick();
        g_frameClock.Tick();
    }

    // Adds to the keys already held. Nothing releases them within a test, so they stay down over
    // several updates.
    static void Hold(std::initializer_list<int> keys)
    {
        for (int key : keys)
        {
            fake::Windows().keyStates[key] = kHeld;
        }
    }
};

struct KeyCombinationCase
{
    const char* name;
    std::vector<int> heldKeys;
    // Movements over a half-second frame.
    float objectX;
    float objectY;
    float cameraX;
    // An offset from kCameraStart.z, not a position; the camera's x starts at 0, so there the two
    // are the same.
    float cameraZ;
};

class KeyCombinationTest : public KeyboardControlsTest, public ::testing::WithParamInterface<KeyCombinationCase>
{
};

TEST_P(KeyCombinationTest, MovesAsTheKeysSay)
{
    const KeyCombinationCase& scenario = GetParam();
    for (int key : scenario.heldKeys)
    {
        // A vector doesn't convert to an initializer_list, so the keys are handed over one by one.
        Hold({key});
    }
    LastFrameLasts(kHalfSecond);

    EXPECT_TRUE(UpdateControls());

    EXPECT_EQ(g_torusObject.position.x, scenario.objectX);
    EXPECT_EQ(g_torusObject.position.y, scenario.objectY);
    EXPECT_EQ(g_torusObject.position.z, 0.0f);
    EXPECT_EQ(GetCamera().position.x, scenario.cameraX);
    EXPECT_EQ(GetCamera().position.y, 0.0f);
    EXPECT_EQ(GetCamera().position.z, kCameraStart.z + scenario.cameraZ);
}

const float kObjectStep = 2.2f / 2; // 2.2 units per second over half a second
const float kCameraStep = 2.0f / 2; // 2.0 units per second over half a second
const float kZStep = 0.3f;          // per frame, whatever its duration

// Opposite keys are tried alone and together, where their steps must sum to exactly zero. The rows
// with four keys move along every axis at once, to show that no key shadows another: RightUpDAndW
// gives 1.1, 1.1, 1.0 and -0.3.
INSTANTIATE_TEST_SUITE_P(
    KeyboardControls, KeyCombinationTest,
    ::testing::Values(
        KeyCombinationCase{"NothingHeld", {}, 0, 0, 0, 0}, KeyCombinationCase{"Left", {VK_LEFT}, -kObjectStep, 0, 0, 0},
        KeyCombinationCase{"Right", {VK_RIGHT}, kObjectStep, 0, 0, 0},
        KeyCombinationCase{"LeftAndRightCancel", {VK_LEFT, VK_RIGHT}, 0, 0, 0, 0},
        KeyCombinationCase{"Up", {VK_UP}, 0, kObjectStep, 0, 0},
        KeyCombinationCase{"Down", {VK_DOWN}, 0, -kObjectStep, 0, 0},
        KeyCombinationCase{"UpAndDownCancel", {VK_UP, VK_DOWN}, 0, 0, 0, 0},
        KeyCombinationCase{"A", {kKeyA}, 0, 0, -kCameraStep, 0}, KeyCombinationCase{"D", {kKeyD}, 0, 0, kCameraStep, 0},
        KeyCombinationCase{"AAndDCancel", {kKeyA, kKeyD}, 0, 0, 0, 0},
        KeyCombinationCase{"SMovesBack", {kKeyS}, 0, 0, 0, kZStep},
        KeyCombinationCase{"WMovesForward", {kKeyW}, 0, 0, 0, -kZStep},
        KeyCombinationCase{"SAndWCancel", {kKeyS, kKeyW}, 0, 0, 0, 0},
        KeyCombinationCase{
            "RightUpDAndW", {VK_RIGHT, VK_UP, kKeyD, kKeyW}, kObjectStep, kObjectStep, kCameraStep, -kZStep},
        KeyCombinationCase{
            "LeftDownAAndS", {VK_LEFT, VK_DOWN, kKeyA, kKeyS}, -kObjectStep, -kObjectStep, -kCameraStep, kZStep},
        KeyCombinationCase{"AllEight", {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, kKeyA, kKeyD, kKeyS, kKeyW}, 0, 0, 0, 0}),
    test_cases::ByName());

TEST_F(KeyboardControlsTest, AsksForegroundThenPollsEightKeys)
{
    LastFrameLasts(kHalfSecond);
    // The ticks make calls of their own, so only calls recorded from here on belong to
    // UpdateControls.
    const std::size_t afterTheTicks = fake::Calls().size();

    UpdateControls();

    std::vector<double> polled;
    for (const fake::Call& call : fake::CallsTo("GetAsyncKeyState"))
    {
        polled.push_back(call.Argument(0));
    }
    EXPECT_THAT(polled, ElementsAre(VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, kKeyA, kKeyD, kKeyS, kKeyW));
    const std::vector<std::string> names = fake::CallNamesFrom(afterTheTicks);
    // An assertion rather than an expectation, since front() below must not be called on an empty
    // vector.
    ASSERT_EQ(names.size(), 9u) << "nothing but one question and the eight polls reaches Windows";
    EXPECT_EQ(names.front(), "GetForegroundWindow");
}

// GetAsyncKeyState reads the keyboard whichever window has the focus: typing into another
// program must not move the scene.
struct WindowInFrontCase
{
    const char* name;
    // Null stands for no window having been handed over.
    HWND controlsWindow;
    HWND inFront;
};

class WindowInFrontTest : public KeyboardControlsTest, public ::testing::WithParamInterface<WindowInFrontCase>
{
};

TEST_P(WindowInFrontTest, KeysAreUpInTheBackground)
{
    SetControlsWindow(GetParam().controlsWindow);
    fake::Windows().foregroundWindow = GetParam().inFront;
    // One key for each direction of movement that the checks below read, so a single key slipping
    // through would show.
    Hold({VK_LEFT, VK_UP, kKeyD, kKeyS});
    LastFrameLasts(kHalfSecond);

    // The result is true even when the keys are ignored, just as when they count.
    EXPECT_TRUE(UpdateControls());

    EXPECT_EQ(g_torusObject.position.x, 0.0f);
    EXPECT_EQ(g_torusObject.position.y, 0.0f);
    EXPECT_EQ(GetCamera().position.x, kCameraStart.x);
    EXPECT_EQ(GetCamera().position.z, kCameraStart.z);
    EXPECT_EQ(fake::CountOf("GetAsyncKeyState"), 0u) << "no key is polled";
}

// In NoWindowHanded both handles are null and therefore equal: a bare comparison would take that
// for the window in front and poll the keys.
INSTANTIATE_TEST_SUITE_P(KeyboardControls, WindowInFrontTest,
                         ::testing::Values(WindowInFrontCase{"AnotherProgramsWindow", kControlsWindow,
                                                             kOtherProgramsWindow},
                                           WindowInFrontCase{"NoWindowAtAll", kControlsWindow, nullptr},
                                           WindowInFrontCase{"NoWindowHanded", nullptr, nullptr}),
                         test_cases::ByName());

TEST_F(KeyboardControlsTest, KeysCountAgainInFront)
{
    Hold({VK_RIGHT, kKeyW});
    // The clock is ticked only here, so both updates below work with the same half second.
    LastFrameLasts(kHalfSecond);

    fake::Windows().foregroundWindow = kOtherProgramsWindow;
    UpdateControls();
    fake::Windows().foregroundWindow = kControlsWindow;
    UpdateControls();

    // One step of 1.1, not two: the update in the background added nothing, and nothing was saved
    // up for later.
    EXPECT_EQ(g_torusObject.position.x, kObjectStep);
    EXPECT_EQ(GetCamera().position.z, kCameraStart.z - kZStep);
    EXPECT_EQ(fake::CountOf("GetForegroundWindow"), 2u) << "one question per frame";
    EXPECT_EQ(fake::CountOf("GetAsyncKeyState"), 8u) << "polled only in the frame in front";
}

// The window in front is compared with the one handed over, whichever that is.
TEST_F(KeyboardControlsTest, HandedWindowGatesTheKeys)
{
    Hold({VK_RIGHT, kKeyW});
    LastFrameLasts(kHalfSecond);

    // SetUp left kControlsWindow in front, so this alone puts the controls in the background.
    SetControlsWindow(kOtherProgramsWindow);
    UpdateControls();
    EXPECT_EQ(g_torusObject.position.x, 0.0f) << "the window handed over before is in front";

    fake::Windows().foregroundWindow = kOtherProgramsWindow;
    UpdateControls();
    EXPECT_EQ(g_torusObject.position.x, kObjectStep) << "the window handed over now is in front";
    EXPECT_EQ(GetCamera().position.z, kCameraStart.z - kZStep);
}

// Before the run sequence hands a window over, and after the window has gone.
TEST_F(KeyboardControlsTest, WithoutWindowNothingIsAsked)
{
    SetControlsWindow(nullptr);
    Hold({VK_LEFT, kKeyS});
    LastFrameLasts(kHalfSecond);
    const std::size_t afterTheTicks = fake::Calls().size();

    EXPECT_TRUE(UpdateControls());

    // Stricter than a count of polls: without a window even GetForegroundWindow is left out.
    EXPECT_THAT(fake::CallNamesFrom(afterTheTicks), ::testing::IsEmpty()) << "no question, no poll";
    EXPECT_EQ(g_torusObject.position.x, 0.0f);
    EXPECT_EQ(GetCamera().position.z, kCameraStart.z);
}

TEST_F(KeyboardControlsTest, OnlyTheFirstObjectMoves)
{
    Hold({VK_RIGHT, VK_UP});
    LastFrameLasts(kHalfSecond);
    // The floor now leads the list and the torus follows, which shows that the place in the list
    // picks the object that moves.
    g_renderList = {&g_floorObject, &g_torusObject};

    UpdateControls();

    EXPECT_EQ(g_floorObject.position.x, kObjectStep);
    EXPECT_EQ(g_floorObject.position.y, kObjectStep);
    EXPECT_EQ(g_floorObject.orientation.w, 1.0f);
    EXPECT_EQ(g_torusObject.position.x, 0.0f);
    EXPECT_EQ(g_transparentObject.position.x, 0.0f);
}

TEST_F(KeyboardControlsTest, EmptyListStillMovesTheCamera)
{
    g_renderList.clear();
    Hold({VK_LEFT, VK_UP, kKeyD, kKeyS});
    LastFrameLasts(kHalfSecond);

    // With no first object to move, the update still succeeds and the camera takes its steps of
    // 1.0 in x and 0.3 in z.
    EXPECT_TRUE(UpdateControls());

    EXPECT_EQ(g_torusObject.position.x, 0.0f);
    EXPECT_EQ(g_torusObject.position.y, 0.0f);
    EXPECT_EQ(GetCamera().position.x, kCameraStep);
    EXPECT_EQ(GetCamera().position.z, kCameraStart.z + kZStep);
}

struct FrameDurationCase
{
    const char* name;
    LONGLONG ticks;
    // Must equal ticks / kTicksPerSecond. The values used are zero or powers of two, so a float
    // holds them exactly.
    float seconds;
};

class FrameDurationTest : public KeyboardControlsTest, public ::testing::WithParamInterface<FrameDurationCase>
{
};

// x and y cover the same distance per second at any frame rate; z moves the same step in
// every frame.
TEST_P(FrameDurationTest, ScalesSpeedsButNotTheZStep)
{
    Hold({VK_RIGHT, kKeyD, kKeyW});
    LastFrameLasts(GetParam().ticks);

    UpdateControls();

    EXPECT_EQ(g_torusObject.position.x, 2.2f * GetParam().seconds);
    EXPECT_EQ(GetCamera().position.x, 2.0f * GetParam().seconds);
    // The same 0.3 for each duration, even for a frame of no length, in which x doesn't move at
    // all.
    EXPECT_EQ(GetCamera().position.z, kCameraStart.z - kZStep);
}

INSTANTIATE_TEST_SUITE_P(KeyboardControls, FrameDurationTest,
                         ::testing::Values(FrameDurationCase{"HalfASecond", kTicksPerSecond / 2, 0.5f},
                                           FrameDurationCase{"AnEighth", kTicksPerSecond / 8, 0.125f},
                                           FrameDurationCase{"FourSeconds", kTicksPerSecond * 4, 4.0f},
                                           FrameDurationCase{"NoTimeAtAll", 0, 0.0f}),
                         test_cases::ByName());

TEST_F(KeyboardControlsTest, MovesAreFloatProducts)
{
    // Three 64ths of a second at 2.2 units per second, added to -0.7: the float product, rounded,
    // then the float sum, rounded, differ from the exact sum rounded once.
    const LONGLONG ticks = 3 * kTicksPerSecond / 64;
    // 3 / 64 = 0.046875 is exact in a float, so rounding enters only with the product and the sum.
    const float seconds = 3.0f / 64;
    const float start = -0.7f;
    const float product = seconds * 2.2f;
    // Makes sure that these numbers tell the two ways of rounding apart; if both gave the same
    // float, the checks below would prove nothing.
    ASSERT_NE(start + product, static_cast<float>(static_cast<double>(start) + static_cast<double>(seconds) * 2.2f));
    g_torusObject.position = Vector3{start, start, 0.0f};
    Hold({VK_RIGHT, VK_UP});
    LastFrameLasts(ticks);

    UpdateControls();

    EXPECT_EQ(g_torusObject.position.x, start + product);
    EXPECT_EQ(g_torusObject.position.y, start + product);
}

TEST_F(KeyboardControlsTest, MovementsAddUp)
{
    Hold({VK_RIGHT, kKeyW});
    LastFrameLasts(kHalfSecond);

    UpdateControls();
    UpdateControls();

    // Doubling 1.1f is exact, so two half-second steps give precisely 2.2f.
    EXPECT_EQ(g_torusObject.position.x, 2.2f);
    // Each subtraction of 0.3 from the camera's z is rounded, so the expected value takes the two
    // steps one after the other instead of subtracting 0.6 once.
    const float afterOneStep = kCameraStart.z - kZStep;
    EXPECT_EQ(GetCamera().position.z, afterOneStep - kZStep);
}

struct KeyStateCase
{
    const char* name;
    SHORT state;
    bool down;
};

class KeyStateTest : public KeyboardControlsTest, public ::testing::WithParamInterface<KeyStateCase>
{
};

TEST_P(KeyStateTest, DownWhenAnyBitButTheLowest)
{
    // Written directly, since Hold can only set the top bit.
    fake::Windows().keyStates[kKeyW] = GetParam().state;

    EXPECT_EQ(IsKeyDown(kKeyW), GetParam().down);
    ASSERT_EQ(fake::CountOf("GetAsyncKeyState"), 1u);
    EXPECT_EQ(fake::CallsTo("GetAsyncKeyState")[0].Argument(0), kKeyW);
}

// The lowest bit is ignored and any other one counts: 0x0001 is up, while 0x8001 and even 0x0002
// are down.
INSTANTIATE_TEST_SUITE_P(
    KeyboardControls, KeyStateTest,
    ::testing::Values(KeyStateCase{"Up", 0x0000, false}, KeyStateCase{"PressedSinceTheLastQueryOnly", 0x0001, false},
                      KeyStateCase{"Held", kHeld, true},
                      KeyStateCase{"HeldAndPressedSinceTheLastQuery", static_cast<SHORT>(0x8001), true},
                      KeyStateCase{"AnyOtherBit", 0x0002, true}),
    test_cases::ByName());

// A tap that is over before the update leaves only the lowest bit set. The window is in front and
// the frame has a length, so nothing but that bit can be the reason for standing still.
TEST_F(KeyboardControlsTest, PressBetweenFramesMovesNothing)
{
    fake::Windows().keyStates[VK_RIGHT] = 0x0001;
    fake::Windows().keyStates[kKeyS] = 0x0001;
    LastFrameLasts(kHalfSecond);

    UpdateControls();

    EXPECT_EQ(g_torusObject.position.x, 0.0f);
    EXPECT_EQ(GetCamera().position.z, kCameraStart.z);
}
} // namespace

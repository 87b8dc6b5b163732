/*
 * Checks the exact calls that RenderFrame makes, using a fake platform that records them in place
 * of OpenGL and the window system. A test fills g_renderList, sometimes moves the camera, renders,
 * and compares the recording with a sequence joined from fragments: the clear, then for each
 * object its program, render states, uploads and draw, and last the swap. The list, camera, device
 * context and function table are globals, so the fixture sets them up afresh for each test. Matrix
 * contents are left out of those sequences and compared separately, through the floats recorded
 * with each upload.
 */
#include "graphics/FrameRendering.h"

#include "graphics/RenderingContext.h"
#include "scene/Camera.h"
#include "scene/SceneObjects.h"
#include "scene/Transforms.h"

#include "fake/FakePlatform.h"
#include "support/CaseNames.h"
#include "support/FakeHandles.h"
#include "support/FakeOpenGlTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
using test_cases::operator<<;

// A call as the fake must have recorded it: its name and its first arguments (later ones,
// such as the address of an uploaded matrix, are not compared).
struct ExpectedCall
{
    std::string function;
    // Doubles hold enums, counts, locations and clear values in one list, and represent 32-bit
    // integers exactly. An empty list means that only the name is compared.
    std::vector<double> arguments;
};
using CallSequence = std::vector<ExpectedCall>;

// Takes the left side by value and appends to that copy, so the shared constants stay unchanged
// when fragments are chained.
CallSequence operator+(CallSequence first, const CallSequence& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Compares in two passes: all names first, so that a missing, extra or misplaced call shows both
// whole lists, then the listed arguments of each call. A fatal failure here returns from this
// function only; a caller that goes on to index the recording must wrap the call in
// ASSERT_NO_FATAL_FAILURE.
void ExpectCalls(const std::vector<fake::Call>& actual, const CallSequence& expected)
{
    std::vector<std::string> actualNames;
    for (const fake::Call& call : actual)
    {
        actualNames.push_back(call.function);
    }
    std::vector<std::string> expectedNames;
    for (const ExpectedCall& call : expected)
    {
        expectedNames.push_back(call.function);
    }
    // Equal name lists also mean equal lengths, which keeps actual[index] in range in the loop
    // below.
    ASSERT_EQ(actualNames, expectedNames);
    for (std::size_t index = 0; index < expected.size(); ++index)
    {
        for (std::size_t argument = 0; argument < expected[index].arguments.size(); ++argument)
        {
            EXPECT_EQ(actual[index].Argument(argument), expected[index].arguments[argument])
                << "call " << index << " (" << expected[index].function << "), argument " << argument;
        }
    }
}

// The depth mask must come before glClear, because OpenGL leaves the depth buffer untouched while
// depth writes are off. DepthWritesAreOnForEveryClear counts on there being four calls here.
const CallSequence kClear{
    {"glClearColor", {0, 0, 0, 1}},
    {"glClearDepth", {1}},
    {"glDepthMask", {GL_TRUE}},
    {"glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}},
};

// A pointer can't be cast straight to double, so the handle goes through an integer; a null device
// context is expected as 0.
CallSequence Present(HDC deviceContext)
{
    return {{"SwapBuffers", {static_cast<double>(reinterpret_cast<std::uintptr_t>(deviceContext))}}};
}

// The blend function, depth function and front face are set only along with the state they belong
// to, which makes seven calls here against four in kAllStatesOff.
const CallSequence kAllStatesOn{
    {"glEnable", {GL_BLEND}},      {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
    {"glEnable", {GL_DEPTH_TEST}}, {"glDepthFunc", {GL_LEQUAL}},
    {"glDepthMask", {GL_TRUE}},    {"glEnable", {GL_CULL_FACE}},
    {"glFrontFace", {GL_CCW}},
};

// Depth writing has no glEnable switch, so turning it off is a glDepthMask call with GL_FALSE.
const CallSequence kAllStatesOff{
    {"glDisable", {GL_BLEND}},
    {"glDisable", {GL_DEPTH_TEST}},
    {"glDepthMask", {GL_FALSE}},
    {"glDisable", {GL_CULL_FACE}},
};

// The three uniform locations 4, 5 and 6 differ so that a matrix sent to another's location would
// show. Position and orientation keep their defaults, which ObjectsShareViewAndProjection relies
// on for its first object.
SceneObject MakeObject(GLuint programId, std::uint8_t renderStates, GLuint vertexArrayId, std::uint32_t triangleCount)
{
    SceneObject object;
    object.mesh = Mesh{3 * triangleCount, triangleCount, vertexArrayId};
    object.effect = Effect{renderStates, programId, 4, 5, 6};
    return object;
}

// What drawing an object does between selecting its program and its render states, and after.
CallSequence UseProgram(const SceneObject& object)
{
    return {{"glUseProgram", {static_cast<double>(object.effect.programId)}}};
}

// The index count is three per triangle, so 400 triangles give 1200. Multiplying by 3.0 yields a
// double, which the braces accept without a narrowing cast.
CallSequence UploadAndDraw(const SceneObject& object)
{
    const Effect& effect = object.effect;
    return {
        {"glUniformMatrix4fv", {static_cast<double>(effect.localToWorldLocation), 1, GL_FALSE}},
        {"glUniformMatrix4fv", {static_cast<double>(effect.worldToViewLocation), 1, GL_FALSE}},
        {"glUniformMatrix4fv", {static_cast<double>(effect.viewToScreenLocation), 1, GL_FALSE}},
        {"glBindVertexArray", {static_cast<double>(object.mesh.vertexArrayId)}},
        {"glDrawElements", {GL_TRIANGLES, 3.0 * object.mesh.triangleCount, GL_UNSIGNED_INT, 0}},
    };
}

// A vector can be compared with the recorded floats in one step. The comparison is exact, without
// tolerance, so the expected matrices have to come from the same Make functions with the same
// inputs.
std::vector<float> Floats(const Matrix4& matrix)
{
    return std::vector<float>(matrix.elements.begin(), matrix.elements.end());
}

class FrameRenderingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fake::Reset();
        LoadFakeOpenGlFunctionTable();
        g_deviceContext = kDeviceContext;
        g_renderList.clear();
        // Tests overwrite this shared camera and TearDown doesn't restore it, so each test has to
        // start by resetting it.
        GetCamera() = Camera{Quaternion{}, Vector3{0.0f, 0.0f, 10.0f}};
    }
    void TearDown() override
    {
        // The list points to objects local to the test body, which are already destroyed by now.
        g_renderList.clear();
        g_deviceContext = nullptr;
        ClearOpenGlFunctionTable();
    }
};

// A frame without objects must still be cleared and swapped: four clear calls, then the swap.
TEST_F(FrameRenderingTest, EmptyListIsClearedBlack)
{
    RenderFrame();

    ExpectCalls(fake::Calls(), kClear + Present(kDeviceContext));
}

// The swap is still attempted with a null device context, and nothing is reported about it in the
// debugger output or in a message box.
TEST_F(FrameRenderingTest, SwapWithoutContextIsQuiet)
{
    g_deviceContext = nullptr;

    RenderFrame();

    ExpectCalls(fake::Calls(), kClear + Present(nullptr));
    EXPECT_TRUE(fake::DebuggerOutput().empty());
    EXPECT_TRUE(fake::MessageBoxes().empty());
}

struct RenderStatesCase
{
    const char* name;
    std::uint8_t renderStates;
    // The complete run of calls expected between glUseProgram and the first matrix upload, in
    // order.
    CallSequence stateCalls;
};

class RenderStatesTest : public FrameRenderingTest, public ::testing::WithParamInterface<RenderStatesCase>
{
};

// Since the whole frame is compared, this also proves that no further state call is made before,
// between or after the expected ones.
TEST_P(RenderStatesTest, SetBetweenProgramAndUploads)
{
    SceneObject object = MakeObject(17, GetParam().renderStates, 9, 400);
    g_renderList = {&object};

    RenderFrame();

    ExpectCalls(fake::Calls(),
                kClear + UseProgram(object) + GetParam().stateCalls + UploadAndDraw(object) + Present(kDeviceContext));
}

// The single-flag cases show that the flags act independently: DepthWriting alone gives
// glDepthMask(GL_TRUE) although the depth test is disabled. 0xF0 sets only the upper four bits and
// must give the same calls as 0x00.
INSTANTIATE_TEST_SUITE_P(FrameRendering, RenderStatesTest,
                         ::testing::Values(RenderStatesCase{"All", 0x0F, kAllStatesOn},
                                           RenderStatesCase{"None", 0x00, kAllStatesOff},
                                           RenderStatesCase{"AlphaTransparencyOnly",
                                                            AlphaTransparency,
                                                            {{"glEnable", {GL_BLEND}},
                                                             {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
                                                             {"glDisable", {GL_DEPTH_TEST}},
                                                             {"glDepthMask", {GL_FALSE}},
                                                             {"glDisable", {GL_CULL_FACE}}}},
                                           RenderStatesCase{"DepthTestingOnly",
                                                            DepthTesting,
                                                            {{"glDisable", {GL_BLEND}},
                                                             {"glEnable", {GL_DEPTH_TEST}},
                                                             {"glDepthFunc", {GL_LEQUAL}},
                                                             {"glDepthMask", {GL_FALSE}},
                                                             {"glDisable", {GL_CULL_FACE}}}},
                                           RenderStatesCase{"DepthWritingOnly",
                                                            DepthWriting,
                                                            {{"glDisable", {GL_BLEND}},
                                                             {"glDisable", {GL_DEPTH_TEST}},
                                                             {"glDepthMask", {GL_TRUE}},
                                                             {"glDisable", {GL_CULL_FACE}}}},
                                           RenderStatesCase{"FaceCullingOnly",
                                                            FaceCulling,
                                                            {{"glDisable", {GL_BLEND}},
                                                             {"glDisable", {GL_DEPTH_TEST}},
                                                             {"glDepthMask", {GL_FALSE}},
                                                             {"glEnable", {GL_CULL_FACE}},
                                                             {"glFrontFace", {GL_CCW}}}},
                                           RenderStatesCase{"OnlyTheMeaninglessHighBits", 0xF0, kAllStatesOff}),
                         test_cases::ByName());

TEST_F(FrameRenderingTest, DrawsInListOrderWithOwnStates)
{
    // A transparent object that leaves depth writes off, then an opaque one: blending goes off
    // again and depth writes follow the opaque object's own states.
    SceneObject transparent = MakeObject(30, AlphaTransparency | DepthTesting | FaceCulling, 3, 12);
    SceneObject opaque = MakeObject(10, DepthTesting | DepthWriting | FaceCulling, 1, 400);
    // Shares its program and render states with the opaque object before it, yet the expected
    // calls select and set them again: nothing is skipped as already current.
    SceneObject floor = MakeObject(10, DepthTesting | DepthWriting | FaceCulling, 2, 2);
    g_renderList = {&transparent, &opaque, &floor};

    RenderFrame();

    const CallSequence opaqueStates{
        {"glDisable", {GL_BLEND}},  {"glEnable", {GL_DEPTH_TEST}}, {"glDepthFunc", {GL_LEQUAL}},
        {"glDepthMask", {GL_TRUE}}, {"glEnable", {GL_CULL_FACE}},  {"glFrontFace", {GL_CCW}},
    };
    const CallSequence transparentStates{
        {"glEnable", {GL_BLEND}},      {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
        {"glEnable", {GL_DEPTH_TEST}}, {"glDepthFunc", {GL_LEQUAL}},
        {"glDepthMask", {GL_FALSE}},   {"glEnable", {GL_CULL_FACE}},
        {"glFrontFace", {GL_CCW}},
    };
    ExpectCalls(fake::Calls(), kClear + UseProgram(transparent) + transparentStates + UploadAndDraw(transparent) +
                                   UseProgram(opaque) + opaqueStates + UploadAndDraw(opaque) + UseProgram(floor) +
                                   opaqueStates + UploadAndDraw(floor) + Present(kDeviceContext));
}

// Drawing an object with no flags leaves glDepthMask at GL_FALSE, and that state carries over into
// the next frame. Without switching it on again, the second glClear would not reset the depth
// buffer.
TEST_F(FrameRenderingTest, DepthWritesAreOnForEveryClear)
{
    SceneObject object = MakeObject(17, 0x00, 9, 1);
    g_renderList = {&object};
    RenderFrame();
    // The recording isn't reset between the frames, so its length now is the index of the second
    // frame's first call.
    const std::size_t secondFrame = fake::Calls().size();
    ASSERT_GE(fake::CountOf("glDepthMask"), 1u);
    ASSERT_EQ(fake::CallsTo("glDepthMask").back().Argument(0), GL_FALSE) << "the first frame ends with them off";

    RenderFrame();

    // Four is the length of kClear; the check keeps the iterators below within the recording.
    ASSERT_GE(fake::Calls().size(), secondFrame + 4);
    const std::vector<fake::Call> calls(fake::Calls().begin() + static_cast<std::ptrdiff_t>(secondFrame),
                                        fake::Calls().begin() + static_cast<std::ptrdiff_t>(secondFrame + 4));
    ExpectCalls(calls, kClear);
}

// An object without triangles isn't skipped: it goes through every step, and glDrawElements gets a
// count of 0, which OpenGL accepts and draws nothing for.
TEST_F(FrameRenderingTest, EmptyObjectDrawsZeroTriangles)
{
    SceneObject object = MakeObject(17, 0x0F, 9, 0);
    g_renderList = {&object};

    RenderFrame();

    // Stops the test on a mismatch, since the next line would otherwise index a list that may be
    // empty.
    ASSERT_NO_FATAL_FAILURE(ExpectCalls(fake::Calls(), kClear + UseProgram(object) + kAllStatesOn +
                                                           UploadAndDraw(object) + Present(kDeviceContext)));
    EXPECT_EQ(fake::CallsTo("glDrawElements")[0].Argument(1), 0);
}

TEST_F(FrameRenderingTest, UploadsTheThreeMatrices)
{
    SceneObject object = MakeObject(17, 0x0F, 9, 3);
    object.position = Vector3{1.5f, -2.0f, 3.0f};
    // A unit quaternion, as 4 × 0.25 = 1.
    object.orientation = Quaternion{0.5f, 0.5f, 0.5f, 0.5f};
    // Missing uniforms (-1) are passed on as they are.
    object.effect.localToWorldLocation = 7;
    // OpenGL silently ignores an upload to location -1, so three uploads are still expected.
    object.effect.worldToViewLocation = -1;
    object.effect.viewToScreenLocation = 2;
    g_renderList = {&object};
    // Only the position changes; the orientation stays the Quaternion{} from SetUp, which the
    // expected view matrix uses too.
    GetCamera().position = Vector3{-1.0f, 0.5f, 8.0f};

    RenderFrame();

    const std::vector<fake::Call> uploads = fake::CallsTo("glUniformMatrix4fv");
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(uploads[0].Argument(0), 7);
    EXPECT_EQ(uploads[0].floats, Floats(MakeLocalToWorld(object.orientation, object.position)));
    EXPECT_EQ(uploads[1].Argument(0), -1);
    EXPECT_EQ(uploads[1].floats, Floats(MakeWorldToView(Quaternion{}, Vector3{-1.0f, 0.5f, 8.0f})));
    EXPECT_EQ(uploads[2].Argument(0), 2);
    EXPECT_EQ(uploads[2].floats, Floats(MakeViewToScreen()));
}

TEST_F(FrameRenderingTest, ViewFollowsTheCamera)
{
    SceneObject object = MakeObject(17, 0x0F, 9, 3);
    g_renderList = {&object};
    // A third of a turn about (1, 1, 1), which moves every axis.
    const Quaternion turned{0.5f, 0.5f, 0.5f, 0.5f};
    const Vector3 position{1.0f, 2.0f, 7.0f};
    // Guards the test itself: if both matrices were equal, it would pass even with the camera's
    // orientation ignored.
    ASSERT_NE(Floats(MakeWorldToView(turned, position)), Floats(MakeWorldToView(Quaternion{}, position)));
    GetCamera() = Camera{turned, position};

    RenderFrame();

    const std::vector<fake::Call> uploads = fake::CallsTo("glUniformMatrix4fv");
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(uploads[1].floats, Floats(MakeWorldToView(turned, position)));
}

TEST_F(FrameRenderingTest, ObjectsShareViewAndProjection)
{
    SceneObject first = MakeObject(17, 0x0F, 9, 3);
    SceneObject second = MakeObject(18, 0x00, 10, 3);
    second.position = Vector3{0.0f, -1.0f, 0.0f};
    g_renderList = {&first, &second};
    GetCamera().position = Vector3{2.0f, 0.0f, 9.7f};

    RenderFrame();

    const std::vector<fake::Call> uploads = fake::CallsTo("glUniformMatrix4fv");
    // Three uploads per object in list order: 0 to 2 belong to the first and 3 to 5 to the second,
    // so 1 and 4 are the views and 2 and 5 the projections.
    ASSERT_EQ(uploads.size(), 6u);
    EXPECT_EQ(uploads[0].floats, Floats(MakeLocalToWorld(Quaternion{}, Vector3{})));
    EXPECT_EQ(uploads[3].floats, Floats(MakeLocalToWorld(Quaternion{}, Vector3{0.0f, -1.0f, 0.0f})));
    EXPECT_EQ(uploads[1].floats, uploads[4].floats);
    EXPECT_EQ(uploads[4].floats, Floats(MakeWorldToView(Quaternion{}, Vector3{2.0f, 0.0f, 9.7f})));
    EXPECT_EQ(uploads[2].floats, uploads[5].floats);
}
} // namespace

/*
 * Tests CreateRenderingContext and ReleaseRenderingContext against a fake platform that records
 * calls. Both work on three globals, the window, the device context and the rendering context; the
 * fixture sets the window and nulls the other two before a test. Creation runs from GetDC to
 * wglMakeCurrent and stops at the first failure with one report, keeping what it already got.
 * Release undoes this in reverse order, goes on after a failure and leaves all three globals null.
 * Tests of a release note the number of calls made so far, so that only later ones are compared.
 */
#include "graphics/RenderingContext.h"

#include "fake/FakePlatform.h"
#include "support/AllocationFailures.h"
#include "support/CallRecords.h"
#include "support/CaseNames.h"
#include "support/FakeHandles.h"
#include "support/SystemTexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
using test_cases::operator<<;

// What a report adds to the calls: the error-text lookup when the text carries the system's
// text, then the debugger output and the box.
const std::vector<std::string> kReportWithSystemText = {"FormatMessageA", "LocalFree", "OutputDebugStringA",
                                                        "MessageBoxA"};
// Used where the failing call leaves no error code to explain: no system text is looked up, so the
// report consists of these two calls alone.
const std::vector<std::string> kReportWithoutSystemText = {"OutputDebugStringA", "MessageBoxA"};

class RenderingContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fake::Reset();
        // Creation takes its window from this global and passes it to GetDC, so it must be set
        // before each test.
        g_renderingWindow = kWindow;
        g_deviceContext = nullptr;
        g_renderingContext = nullptr;
    }
    // The handles are only nulled, not released: they are fake values, and a release here would
    // add calls of its own.
    void TearDown() override
    {
        g_renderingWindow = nullptr;
        g_deviceContext = nullptr;
        g_renderingContext = nullptr;
    }

    // The window counts as held too: a release clears it along with the two contexts.
    static void ExpectNothingHeld()
    {
        EXPECT_EQ(g_renderingWindow, nullptr);
        EXPECT_EQ(g_deviceContext, nullptr);
        EXPECT_EQ(g_renderingContext, nullptr);
    }
};

// Creation

TEST_F(RenderingContextTest, CreatesAndMakesTheContextCurrent)
{
    // An index chosen by the test, so that finding 12 again in SetPixelFormat shows it was passed
    // on and not made up.
    fake::Windows().pixelFormatIndex = 12;

    EXPECT_TRUE(CreateRenderingContext());

    // Stops the test when the sequence differs, because the lines below index the calls by
    // position.
    ASSERT_THAT(fake::CallNames(),
                ElementsAre("GetDC", "ChoosePixelFormat", "SetPixelFormat", "wglCreateContext", "wglMakeCurrent"));
    const std::vector<fake::Call>& calls = fake::Calls();
    EXPECT_EQ(calls[0].Argument(0), Number(kWindow));
    EXPECT_EQ(calls[1].Argument(0), Number(kDeviceContext));
    EXPECT_EQ(calls[2].Argument(0), Number(kDeviceContext));
    EXPECT_EQ(calls[2].Argument(1), 12) << "the format that ChoosePixelFormat chose";
    // Compares the pointers, so both calls must be given the very same descriptor object.
    EXPECT_EQ(calls[2].Argument(2), calls[1].Argument(1)) << "the same descriptor";
    EXPECT_EQ(calls[3].Argument(0), Number(kDeviceContext));
    EXPECT_EQ(calls[4].Argument(0), Number(kDeviceContext));
    EXPECT_EQ(calls[4].Argument(1), Number(kRenderingContext));

    EXPECT_EQ(g_renderingWindow, kWindow);
    EXPECT_EQ(g_deviceContext, kDeviceContext);
    EXPECT_EQ(g_renderingContext, kRenderingContext);
    EXPECT_EQ(fake::Windows().currentContext, kRenderingContext);
    EXPECT_TRUE(fake::MessageBoxes().empty());
}

TEST_F(RenderingContextTest, AsksForDoubleBufferedRgbaDepth)
{
    CreateRenderingContext();

    // Empty if ChoosePixelFormat was never reached; the test must stop then, as the next line
    // dereferences it.
    ASSERT_TRUE(fake::Windows().chosenPixelFormat.has_value());
    const PIXELFORMATDESCRIPTOR& descriptor = *fake::Windows().chosenPixelFormat;
    EXPECT_EQ(descriptor.nSize, 40);
    EXPECT_EQ(descriptor.nVersion, 1);
    // 0x4 + 0x20 + 0x1 = 0x25, so an additional flag would fail the check as well.
    EXPECT_EQ(descriptor.dwFlags, 0x25u) << "PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER";
    EXPECT_EQ(descriptor.iPixelType, PFD_TYPE_RGBA);
    EXPECT_EQ(descriptor.cColorBits, 32);
    EXPECT_EQ(descriptor.cDepthBits, 16);
    EXPECT_EQ(descriptor.iLayerType, PFD_MAIN_PLANE);

    // The descriptor mixes BYTE and DWORD fields. Widening them to unsigned long lets one loop
    // check them all and prints a byte as a number instead of a character.
    const struct
    {
        const char* field;
        unsigned long value;
    } zeroFields[] = {
        {"cRedBits", descriptor.cRedBits},
        {"cRedShift", descriptor.cRedShift},
        {"cGreenBits", descriptor.cGreenBits},
        {"cGreenShift", descriptor.cGreenShift},
        {"cBlueBits", descriptor.cBlueBits},
        {"cBlueShift", descriptor.cBlueShift},
        {"cAlphaBits", descriptor.cAlphaBits},
        {"cAlphaShift", descriptor.cAlphaShift},
        {"cAccumBits", descriptor.cAccumBits},
        {"cAccumRedBits", descriptor.cAccumRedBits},
        {"cAccumGreenBits", descriptor.cAccumGreenBits},
        {"cAccumBlueBits", descriptor.cAccumBlueBits},
        {"cAccumAlphaBits", descriptor.cAccumAlphaBits},
        {"cStencilBits", descriptor.cStencilBits},
        {"cAuxBuffers", descriptor.cAuxBuffers},
        {"bReserved", descriptor.bReserved},
        {"dwLayerMask", descriptor.dwLayerMask},
        {"dwVisibleMask", descriptor.dwVisibleMask},
        {"dwDamageMask", descriptor.dwDamageMask},
    };
    for (const auto& zeroField : zeroFields)
    {
        EXPECT_EQ(zeroField.value, 0u) << zeroField.field;
    }
}

// One step of the creation that fails, with the report it must cause, what is held afterwards and
// what a later release must call.
struct CreationFailureCase
{
    const char* name;
    const char* failingCall;
    // The whole report when withSystemText is false, otherwise what comes before the system's
    // text.
    std::string report;
    // False for a step that sets no error code, such as GetDC.
    bool withSystemText;
    std::vector<std::string> callsUpToTheFailure;
    bool holdsDeviceContext;
    bool holdsRenderingContext;
    // Only the calls made after the failed creation; empty when nothing was obtained.
    std::vector<std::string> releaseCalls;
};

class CreationFailureTest : public RenderingContextTest, public ::testing::WithParamInterface<CreationFailureCase>
{
protected:
    void SetUp() override
    {
        // Has to come first: the base set-up resets the fake, and the failure is scripted on top
        // of that.
        RenderingContextTest::SetUp();
        // Every failing step signals it with 0, FALSE or null.
        fake::On(GetParam().failingCall).Fails(0, ERROR_INVALID_PIXEL_FORMAT);
    }
};

// The expected calls end with those of the report, so no later step is tried. For
// ChoosePixelFormat that is GetDC, ChoosePixelFormat and then the four calls of a report with
// system text.
TEST_P(CreationFailureTest, IsReportedAtOnceAndEnds)
{
    const CreationFailureCase& scenario = GetParam();

    EXPECT_FALSE(CreateRenderingContext());

    EXPECT_EQ(fake::CallNames(),
              Concatenated(scenario.callsUpToTheFailure,
                           scenario.withSystemText ? kReportWithSystemText : kReportWithoutSystemText));
    if (scenario.withSystemText)
    {
        // Argument 2 of FormatMessageA is the message identifier, here the error code being turned
        // into text.
        EXPECT_EQ(fake::CallsTo("FormatMessageA").at(0).Argument(2), ERROR_INVALID_PIXEL_FORMAT)
            << "the error that the failing call left behind";
        ExpectRendererReports({scenario.report + SystemText(ERROR_INVALID_PIXEL_FORMAT)});
    }
    else
    {
        ExpectRendererReports({scenario.report});
    }
}

// A failed creation doesn't clean up after itself; the handles stay in the globals, and giving
// them back is left to ReleaseRenderingContext.
TEST_P(CreationFailureTest, KeepsWhatEarlierStepsGot)
{
    const CreationFailureCase& scenario = GetParam();

    CreateRenderingContext();

    EXPECT_EQ(g_renderingWindow, kWindow);
    EXPECT_EQ(g_deviceContext, scenario.holdsDeviceContext ? kDeviceContext : nullptr);
    EXPECT_EQ(g_renderingContext, scenario.holdsRenderingContext ? kRenderingContext : nullptr);
}

TEST_P(CreationFailureTest, ReleaseGivesBackWhatWasGot)
{
    CreateRenderingContext();
    // Marks where the release's calls begin, so those of the creation and its report are left out.
    const std::size_t from = fake::Calls().size();

    ReleaseRenderingContext();

    EXPECT_EQ(fake::CallNamesFrom(from), GetParam().releaseCalls);
    ExpectReleaseArguments(from);
    EXPECT_EQ(fake::MessageBoxes().size(), 1u) << "only the creation's report";
    ExpectNothingHeld();
}

// The rows follow the order of the steps, and the held handles grow with them. After a failed
// GetDC nothing is held and the release calls nothing; from ChoosePixelFormat on there is a device
// context to give back; only a failed wglMakeCurrent leaves a rendering context as well.
INSTANTIATE_TEST_SUITE_P(
    RenderingContext, CreationFailureTest,
    ::testing::Values(
        // GetDC comes with no error code: the sentence stands alone.
        CreationFailureCase{
            "GetDC", "GetDC", "Windows failed to get the device context", false, {"GetDC"}, false, false, {}},
        CreationFailureCase{"ChoosePixelFormat",
                            "ChoosePixelFormat",
                            "Windows couldn't choose the closest pixel format: ",
                            true,
                            {"GetDC", "ChoosePixelFormat"},
                            true,
                            false,
                            {"ReleaseDC"}},
        CreationFailureCase{"SetPixelFormat",
                            "SetPixelFormat",
                            "Windows couldn't set the desired pixel format: ",
                            true,
                            {"GetDC", "ChoosePixelFormat", "SetPixelFormat"},
                            true,
                            false,
                            {"ReleaseDC"}},
        CreationFailureCase{"wglCreateContext",
                            "wglCreateContext",
                            "Windows failed to create an OpenGL rendering context: ",
                            true,
                            {"GetDC", "ChoosePixelFormat", "SetPixelFormat", "wglCreateContext"},
                            true,
                            false,
                            {"ReleaseDC"}},
        // The context exists but is not current: the release still makes no context current
        // before deleting it.
        CreationFailureCase{"wglMakeCurrent",
                            "wglMakeCurrent",
                            "Windows failed to set the current OpenGL rendering context: ",
                            true,
                            {"GetDC", "ChoosePixelFormat", "SetPixelFormat", "wglCreateContext", "wglMakeCurrent"},
                            true,
                            true,
                            {"wglMakeCurrent", "wglDeleteContext", "ReleaseDC"}}),
    test_cases::ByName());

// Release

TEST_F(RenderingContextTest, ReleaseWithNothingHeldCallsNothing)
{
    // The fixture has set the window but neither context, so the release only has to null that
    // global, which takes no system call.
    ReleaseRenderingContext();

    EXPECT_THAT(fake::Calls(), IsEmpty());
    ExpectNothingHeld();
}

// The order matters: the context is made non-current before it is deleted, and the device context
// it was created on goes last.
TEST_F(RenderingContextTest, ReleaseUnsetsDeletesGivesBack)
{
    ASSERT_TRUE(CreateRenderingContext());
    const std::size_t from = fake::Calls().size();

    ReleaseRenderingContext();

    EXPECT_THAT(fake::CallNamesFrom(from), ElementsAre("wglMakeCurrent", "wglDeleteContext", "ReleaseDC"));
    ExpectReleaseArguments(from);
    EXPECT_EQ(fake::Windows().currentContext, nullptr);
    EXPECT_TRUE(fake::MessageBoxes().empty());
    ExpectNothingHeld();
}

// The first release nulls the globals, and those nulls keep the second from giving the same
// handles back twice.
TEST_F(RenderingContextTest, SecondReleaseDoesNothing)
{
    ASSERT_TRUE(CreateRenderingContext());
    ReleaseRenderingContext();
    const std::size_t from = fake::Calls().size();

    ReleaseRenderingContext();

    EXPECT_THAT(fake::CallNamesFrom(from), IsEmpty());
    ExpectNothingHeld();
}

// One release call that fails, with the calls still expected, those of the report included.
struct ReleaseFailureCase
{
    const char* name;
    const char* failingCall;
    // Empty when the failure is not reported; otherwise what comes before the system's text.
    std::string report;
    std::vector<std::string> calls;
};

class ReleaseFailureTest : public RenderingContextTest, public ::testing::WithParamInterface<ReleaseFailureCase>
{
};

TEST_P(ReleaseFailureTest, DoesNotStopTheRelease)
{
    const ReleaseFailureCase& scenario = GetParam();
    ASSERT_TRUE(CreateRenderingContext());
    // Scripted only after the creation, which calls wglMakeCurrent itself and would otherwise fail
    // in the "Unset" case.
    fake::On(scenario.failingCall).Fails(0, ERROR_INVALID_HANDLE);
    const std::size_t from = fake::Calls().size();

    ReleaseRenderingContext();

    EXPECT_EQ(fake::CallNamesFrom(from), scenario.calls);
    ExpectReleaseArguments(from);
    // A failed ReleaseDC is silent: neither a box nor debugger output may appear.
    if (scenario.report.empty())
    {
        EXPECT_TRUE(fake::MessageBoxes().empty());
        EXPECT_TRUE(fake::DebuggerOutput().empty());
    }
    else
    {
        EXPECT_EQ(fake::CallsTo("FormatMessageA").at(0).Argument(2), ERROR_INVALID_HANDLE);
        ExpectRendererReports({scenario.report + SystemText(ERROR_INVALID_HANDLE)});
    }
    ExpectNothingHeld();

    const std::size_t afterRelease = fake::Calls().size();
    // The globals are cleared even when a call failed, so the failed step is not tried again.
    ReleaseRenderingContext();
    EXPECT_THAT(fake::CallNamesFrom(afterRelease), IsEmpty()) << "a second release finds nothing held";
}

// In "Unset" the report comes straight after wglMakeCurrent and ReleaseDC follows it, with no
// wglDeleteContext. In "Delete" both context calls are made, then the report, then ReleaseDC. The
// failing ReleaseDC is the last call, so nothing follows it.
INSTANTIATE_TEST_SUITE_P(
    RenderingContext, ReleaseFailureTest,
    ::testing::Values(
        // The context may still be current, so it is not deleted; its handle is cleared all
        // the same and the device context is still given back.
        ReleaseFailureCase{"Unset", "wglMakeCurrent", "Windows failed to unset the current OpenGL rendering context: ",
                           Concatenated({"wglMakeCurrent"}, Concatenated(kReportWithSystemText, {"ReleaseDC"}))},
        ReleaseFailureCase{
            "Delete", "wglDeleteContext", "Windows failed to delete the OpenGL rendering context: ",
            Concatenated({"wglMakeCurrent", "wglDeleteContext"}, Concatenated(kReportWithSystemText, {"ReleaseDC"}))},
        ReleaseFailureCase{"ReleaseDC", "ReleaseDC", "", {"wglMakeCurrent", "wglDeleteContext", "ReleaseDC"}}),
    test_cases::ByName());

// Out of memory

struct OutOfMemoryCase
{
    const char* name;
    const char* failingCall;
    // Tells which function is under test. The name of the failing call isn't enough, because
    // wglMakeCurrent is used by creation and release alike.
    bool atRelease;
    const char* sentence;
};

class OutOfMemoryReportTest : public RenderingContextTest, public ::testing::WithParamInterface<OutOfMemoryCase>
{
};

// When the full text can't be composed, the report falls back to the bare sentence, without the
// colon and the system's text, and no exception leaves the function.
TEST_P(OutOfMemoryReportTest, StillReportsTheSentence)
{
    const OutOfMemoryCase& scenario = GetParam();
    if (scenario.atRelease)
    {
        // Creation must succeed before the failure is scripted, otherwise there would be no
        // context to unset.
        ASSERT_TRUE(CreateRenderingContext());
    }
    // The report's text is the first thing allocated after the failing call.
    fake::On(scenario.failingCall).Fails(0, ERROR_NOT_ENOUGH_MEMORY).ThenRuns(FailNextAllocation);

    if (scenario.atRelease)
    {
        EXPECT_NO_THROW(ReleaseRenderingContext());
        // The release goes on after the failed report and still gives the device context back,
        // exactly once.
        EXPECT_EQ(fake::CountOf("ReleaseDC"), 1u);
        ExpectNothingHeld();
    }
    else
    {
        // Starts as true, so the false checked below must come from the call.
        bool created = true;
        EXPECT_NO_THROW(created = CreateRenderingContext());
        EXPECT_FALSE(created);
    }

    EXPECT_FALSE(AllocationFailureIsPending()) << "an allocation did fail";
    ExpectRendererReports({scenario.sentence});
}

// These sentences have no trailing colon, unlike the ones in the creation and release cases that
// are followed by system text. GetDC has the same sentence in both places, as it never carries
// such text.
INSTANTIATE_TEST_SUITE_P(
    RenderingContext, OutOfMemoryReportTest,
    ::testing::Values(OutOfMemoryCase{"GetDC", "GetDC", false, "Windows failed to get the device context"},
                      OutOfMemoryCase{"SetPixelFormat", "SetPixelFormat", false,
                                      "Windows couldn't set the desired pixel format"},
                      OutOfMemoryCase{"Unset", "wglMakeCurrent", true,
                                      "Windows failed to unset the current OpenGL rendering context"}),
    test_cases::ByName());
} // namespace

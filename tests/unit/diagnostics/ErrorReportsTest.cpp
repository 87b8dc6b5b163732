/*
 * Checks the error-report helpers by the calls they make to a fake Windows and OpenGL, and by the
 * texts those calls carry. Renderer reports go to the debugger output and then to a plain message
 * box; main-window reports show only a box with an error icon and an optional caption; the
 * Describe helpers write into the caller's string and show nothing. Further tests make one chosen
 * allocation fail and expect the reports to shrink to their bare sentence and the descriptions to
 * leave the old text alone. The record of calls and the last-error code are shared state, so the
 * fake is reset before each test and the code is set shortly before the helper that reads it.
 */
#include "diagnostics/ErrorReports.h"

#include "fake/FakePlatform.h"
#include "support/AllocationFailures.h"
#include "support/CallRecords.h"
#include "support/CaseNames.h"
#include "support/SystemTexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace
{
using test_cases::operator<<;

class ErrorReportsTest : public ::testing::Test
{
protected:
    // The tests compare the whole record of calls and index it from 0, so it has to start empty.
    void SetUp() override { fake::Reset(); }
};

TEST_F(ErrorReportsTest, ReportErrorWritesDebuggerThenBox)
{
    ReportError("OpenGL failed to bind the vertex array: invalid operation");

    EXPECT_THAT(fake::CallNames(), ElementsAre("OutputDebugStringA", "MessageBoxA"));
    EXPECT_THAT(fake::DebuggerOutput(), ElementsAre("OpenGL failed to bind the vertex array: invalid operation"));
    // at(0) throws when no box was shown, so the test fails there instead of reading past the end.
    const fake::MessageBoxCall box = fake::MessageBoxes().at(0);
    EXPECT_EQ(box.owner, 0);
    EXPECT_EQ(box.text, "OpenGL failed to bind the vertex array: invalid operation");
    // No value means that a null caption was passed, which is different from an empty one.
    EXPECT_FALSE(box.caption.has_value());
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
}

TEST_F(ErrorReportsTest, ReportWindowErrorShowsCaptionedBox)
{
    ReportWindowError("Windows failed to create the main window: x\r\n", "No Main Window");

    // The whole record is a single box: unlike ReportError, this form writes nothing to the
    // debugger output.
    EXPECT_THAT(fake::CallNames(), ElementsAre("MessageBoxA"));
    const fake::MessageBoxCall box = fake::MessageBoxes().at(0);
    EXPECT_EQ(box.owner, 0);
    // The line break at the end reaches the box untrimmed.
    EXPECT_EQ(box.text, "Windows failed to create the main window: x\r\n");
    EXPECT_EQ(box.caption, std::optional<std::string>("No Main Window"));
    EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONERROR));
}

TEST_F(ErrorReportsTest, NullCaptionLeavesTitleToWindows)
{
    ReportWindowError("Windows failed to resize the main window: x", nullptr);

    EXPECT_FALSE(fake::MessageBoxes().at(0).caption.has_value());
}

TEST_F(ErrorReportsTest, WindowsErrorTextIsSystemTextWhole)
{
    const std::string text = WindowsErrorText(ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(text, SystemText(ERROR_FILE_NOT_FOUND));
    // For a text shorter than two characters, size() - 2 below would wrap around to a huge
    // position and substr would throw.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST_F(ErrorReportsTest, WindowsErrorTextFreesSystemBuffer)
{
    // The text is dropped, since this test looks only at the calls behind it.
    WindowsErrorText(ERROR_ACCESS_DENIED);

    // Asserted, because the lines below index both calls.
    ASSERT_THAT(fake::CallNames(), ElementsAre("FormatMessageA", "LocalFree"));
    const fake::Call format = fake::Calls()[0];
    // With ALLOCATE_BUFFER Windows allocates the text itself, and the caller has to release it
    // with LocalFree. IGNORE_INSERTS leaves placeholders such as %1 as they are, which is needed
    // because no inserts are passed.
    EXPECT_EQ(format.Argument(0),
              FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER);
    EXPECT_EQ(format.Argument(1), 0);                   // no message source
    EXPECT_EQ(format.Argument(2), ERROR_ACCESS_DENIED); // the code
    EXPECT_EQ(format.Argument(3), 0);                   // the system's language search order
    EXPECT_EQ(format.Argument(5), 1);                   // minimum size
    EXPECT_EQ(format.Argument(6), 0);                   // no inserts
    EXPECT_NE(fake::Calls()[1].Argument(0), 0) << "the system's buffer is given back";
}

TEST_F(ErrorReportsTest, CodeWithoutTextIsUnknownError)
{
    const DWORD codeWithoutText = 0x2000ABCD;
    // Checks the premise: if the system had a text for this code, the fallback would not be put to
    // the test.
    ASSERT_EQ(SystemMessage(codeWithoutText), "");

    EXPECT_EQ(WindowsErrorText(codeWithoutText), "Unknown Windows Error");
    ASSERT_THAT(fake::CallNames(), ElementsAre("FormatMessageA", "LocalFree"));
    // LocalFree does nothing with a null pointer, so the same clean-up can run after success and
    // after failure.
    EXPECT_EQ(fake::Calls()[1].Argument(0), 0) << "after a failure the buffer pointer is still null";
}

TEST_F(ErrorReportsTest, FailedFormatMessageIsUnknownError)
{
    // FormatMessageA returns 0 on failure. The code asked for below does have a text, so the
    // fallback here follows from the failed call and not from an unknown code.
    fake::On("FormatMessageA").Returns({0});

    EXPECT_EQ(WindowsErrorText(ERROR_FILE_NOT_FOUND), "Unknown Windows Error");
}

TEST_F(ErrorReportsTest, SystemBufferFreedWhenCopyFails)
{
    // The failure is planned once FormatMessageA has run, so it hits the next allocation, the copy
    // of the system's text into a string, at a moment when the system's buffer is already held.
    fake::On("FormatMessageA").ThenRuns(FailNextAllocation);

    // This function lets bad_alloc out; the reporting and describing helpers tested further down
    // must not.
    EXPECT_THROW(WindowsErrorText(ERROR_FILE_NOT_FOUND), std::bad_alloc);

    EXPECT_FALSE(AllocationFailureIsPending()) << "the copy was the allocation that failed";
    ASSERT_THAT(fake::CallNames(), ElementsAre("FormatMessageA", "LocalFree"));
    EXPECT_NE(fake::Calls()[1].Argument(0), 0) << "the system's buffer is given back";
}

TEST_F(ErrorReportsTest, LastErrorTextTakesEvenCodeZero)
{
    // Code 0 means success to Windows, yet it is looked up like any other code instead of giving
    // an empty text. The braces give both elements the type DWORD, which the list needs.
    for (DWORD code : {DWORD{ERROR_INVALID_WINDOW_HANDLE}, DWORD{0}})
    {
        SetLastError(code);
        EXPECT_EQ(LastWindowsErrorText(), SystemText(code)) << "code " << code;
    }
}

TEST_F(ErrorReportsTest, OpenGlErrorTextIsGlusText)
{
    for (GLenum code :
         {GLenum{GL_INVALID_ENUM}, GLenum{GL_INVALID_VALUE}, GLenum{GL_INVALID_OPERATION}, GLenum{GL_OUT_OF_MEMORY}})
    {
        EXPECT_EQ(OpenGlErrorText(code), GlErrorText(code)) << "code " << code;
    }
}

// The helpers that compose and report, in the renderer form.

const std::string kLinkLog = "error: vertex output v_colour not read by the fragment shader";
// The longest number an allocation report can have to print: 20 digits where size_t has 64 bits.
constexpr std::size_t kLargestSize = std::numeric_limits<std::size_t>::max();

const std::vector<std::string> kReportCalls = {"OutputDebugStringA", "MessageBoxA"};
// The system's text is fetched and its buffer released before anything is shown.
const std::vector<std::string> kReportWithSystemTextCalls = {"FormatMessageA", "LocalFree", "OutputDebugStringA",
                                                             "MessageBoxA"};

// A row holds functions rather than finished values, so that its planning and reporting run inside
// the test, after SetUp has reset the fake.
struct RendererReportCase
{
    const char* name;
    std::function<void()> report;
    // Built when the test runs, since the system's texts are asked for then.
    std::function<std::string()> expectedText;
    // The complete record of calls in order, so an extra call fails the row as well as a missing
    // one.
    std::vector<std::string> expectedCalls;
};

class RendererReportTest : public ::testing::TestWithParam<RendererReportCase>
{
protected:
    void SetUp() override { fake::Reset(); }
};

TEST_P(RendererReportTest, GoesToDebuggerThenPlainBox)
{
    GetParam().report();

    EXPECT_THAT(fake::CallNames(), ElementsAreArray(GetParam().expectedCalls));
    ExpectRendererReports({GetParam().expectedText()});
}

INSTANTIATE_TEST_SUITE_P(
    ErrorReports, RendererReportTest,
    ::testing::Values(
        RendererReportCase{"FailureWithoutCode",
                           [] { ReportErrorSentence("Windows failed to get the device context"); },
                           [] { return std::string("Windows failed to get the device context"); }, kReportCalls},
        RendererReportCase{
            "WindowsFailure",
            []
            {
                // Set directly before the helper, since other calls to Windows in between could
                // replace the code.
                SetLastError(ERROR_INVALID_HANDLE);
                ReportErrorWithLastWindowsError("Windows couldn't set the desired pixel format");
            },
            [] { return "Windows couldn't set the desired pixel format: " + SystemText(ERROR_INVALID_HANDLE); },
            kReportWithSystemTextCalls},
        // A failing call that set no error code is reported with the system's text for code 0.
        RendererReportCase{"WindowsFailureThatSetNoCode",
                           []
                           {
                               SetLastError(0);
                               ReportErrorWithLastWindowsError("Windows failed to delete the OpenGL rendering context");
                           },
                           [] { return "Windows failed to delete the OpenGL rendering context: " + SystemText(0); },
                           kReportWithSystemTextCalls},
        // glGetError is asked once, right away, and its code's text follows the sentence.
        RendererReportCase{"OpenGlFailure",
                           []
                           {
                               fake::On("glGetError").Returns({GL_INVALID_OPERATION});
                               // The result tells the caller that there was an error and that it
                               // has been reported.
                               EXPECT_TRUE(ReportErrorIfOpenGlFailed("OpenGL failed to bind the vertex array"));
                           },
                           []
                           { return "OpenGL failed to bind the vertex array: " + GlErrorText(GL_INVALID_OPERATION); },
                           {"glGetError", "OutputDebugStringA", "MessageBoxA"}},
        RendererReportCase{"FailureWithLog", [] { ReportErrorWithLog("The program failed to link", kLinkLog); },
                           [] { return "The program failed to link:\n" + kLinkLog; }, kReportCalls},
        // An empty log still gets its line feed.
        RendererReportCase{"FailureWithEmptyLog", [] { ReportErrorWithLog("The vertex shader failed to compile", ""); },
                           [] { return std::string("The vertex shader failed to compile:\n"); }, kReportCalls},
        RendererReportCase{"ComposedFailure",
                           []
                           {
                               // The first argument is only the fallback for when composing fails;
                               // here the composed text replaces it entirely.
                               ReportErrorComposed(
                                   "A mesh file couldn't be opened for reading",
                                   [] { return std::string("The mesh file \"a.mesh\" couldn't be opened"); });
                           },
                           [] { return std::string("The mesh file \"a.mesh\" couldn't be opened"); }, kReportCalls},
        RendererReportCase{
            "DescribedFailure",
            [] { ReportErrorDescribed("Failed to open the effect file e.effect", "An effect file couldn't be used"); },
            [] { return std::string("Failed to open the effect file e.effect"); }, kReportCalls},
        // An operation that failed always describes why: an empty text is one that could not be
        // composed.
        RendererReportCase{"UndescribedFailure",
                           [] { ReportErrorDescribed("", "A shader source file couldn't be read"); },
                           [] { return std::string("A shader source file couldn't be read"); }, kReportCalls},
        RendererReportCase{
            "AllocationFailure", [] { ReportErrorAllocationFailed(19, "for the link info of the program"); },
            [] { return std::string("Failed to allocate 19 bytes for the link info of the program"); }, kReportCalls},
        RendererReportCase{
            "AllocationFailureOfTheLargestSize",
            [] { ReportErrorAllocationFailed(kLargestSize, "for the compilation info"); },
            [] { return "Failed to allocate " + std::to_string(kLargestSize) + " bytes for the compilation info"; },
            kReportCalls}),
    test_cases::ByName());

TEST_F(ErrorReportsTest, OverlongPurposeIsCutShort)
{
    const std::string purpose(400, 'x');

    ReportErrorAllocationFailed(7, purpose.c_str());

    // "Failed to allocate 7 bytes " has 27 characters, so of the 400 letters of the purpose 228
    // are left in a text of 255.
    const std::string expected = ("Failed to allocate 7 bytes " + purpose).substr(0, 255);
    EXPECT_THAT(fake::DebuggerOutput(), ElementsAre(expected));
}

// The main window's reports: an error-icon box with its caption, and nothing on the debugger
// output.
void ExpectWindowManagementReport(const std::string& text, const char* caption)
{
    EXPECT_THAT(fake::DebuggerOutput(), ::testing::IsEmpty());
    const std::vector<fake::MessageBoxCall> boxes = fake::MessageBoxes();
    // On failure this leaves only the helper, not the test that called it, but it does keep
    // boxes[0] from being read when there is no box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, 0);
    EXPECT_EQ(boxes[0].text, text);
    // The null caption is handled apart because a std::string can't be built from a null pointer.
    EXPECT_EQ(boxes[0].caption, caption == nullptr ? std::nullopt : std::optional<std::string>(caption));
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONERROR));
}

TEST_F(ErrorReportsTest, WindowErrorWithLastErrorText)
{
    // Without the cast the list would mix const char* with the type of nullptr, and its element
    // type could not be deduced.
    for (const char* caption : {"No Main Window", static_cast<const char*>(nullptr)})
    {
        SCOPED_TRACE(caption == nullptr ? "no caption" : caption);
        // Each pass expects exactly one box, so the record of the pass before has to go.
        fake::Reset();
        SetLastError(ERROR_INVALID_HANDLE);

        ReportWindowErrorWithLastWindowsError("Windows failed to create the main window", caption);

        EXPECT_THAT(fake::CallNames(), ElementsAre("FormatMessageA", "LocalFree", "MessageBoxA"));
        ExpectWindowManagementReport("Windows failed to create the main window: " + SystemText(ERROR_INVALID_HANDLE),
                                     caption);
    }
}

TEST_F(ErrorReportsTest, WindowErrorKeepsTheSentence)
{
    // capacity() of an empty string is what a string holds without allocating. A system text no
    // longer than that would be copied without an allocation, and the planned failure would hit
    // something else.
    ASSERT_GT(SystemText(ERROR_FILE_NOT_FOUND).size(), std::string().capacity());
    // The copy of the system's text, then the composition of the report.
    for (const char* failingAfter : {"FormatMessageA", "LocalFree"})
    {
        SCOPED_TRACE(failingAfter);
        fake::Reset();
        // After FormatMessageA the failure hits the copy of the system's text; after LocalFree
        // that copy exists, and joining it to the sentence fails.
        fake::On(failingAfter).ThenRuns(FailNextAllocation);
        SetLastError(ERROR_FILE_NOT_FOUND);

        EXPECT_NO_THROW(ReportWindowErrorWithLastWindowsError("Windows failed to resize the main window", nullptr));

        EXPECT_FALSE(AllocationFailureIsPending()) << "the planned allocation did fail";
        // The sentence stands without the colon and the system's text, and the box keeps its error
        // icon.
        ExpectWindowManagementReport("Windows failed to resize the main window", nullptr);
    }
}

TEST_F(ErrorReportsTest, OpenGlSuccessIsNotReported)
{
    EXPECT_FALSE(ReportErrorIfOpenGlFailed("OpenGL failed to bind the vertex array"));

    // glGetError is asked once, and a result without an error leads to no further call.
    EXPECT_THAT(fake::CallNames(), ElementsAre("glGetError"));
}

// Whichever allocation of a report fails, the sentence alone is shown in the same form, and no
// exception leaves the helper.
struct OutOfMemoryCase
{
    const char* name;
    // Plans the failure of the allocation named in `name`.
    std::function<void()> planFailure;
    // Run after planFailure, so its first allocation, or the first after the fake call named in
    // the plan, is the one that fails.
    std::function<void()> report;
    const char* sentence;
};

// The code must have a system text too long to be held inline, which the test asserts before using
// it.
const DWORD kLongTextCode = ERROR_FILE_NOT_FOUND;

class ReportOutOfMemoryTest : public ::testing::TestWithParam<OutOfMemoryCase>
{
protected:
    void SetUp() override { fake::Reset(); }
    // A planned failure that was never used up would otherwise strike an allocation in a later
    // test.
    void TearDown() override { StopFailingAllocations(); }
};

TEST_P(ReportOutOfMemoryTest, ShowsSentenceAlone)
{
    // The copy of the system's text allocates only when it is longer than a string holds inline.
    ASSERT_GT(SystemText(kLongTextCode).size(), std::string().capacity());
    SetLastError(kLongTextCode);
    // Planned last, because an allocation between this line and the report would use the failure
    // up.
    GetParam().planFailure();

    EXPECT_NO_THROW(GetParam().report());

    // Without this check a row would also pass if the report had never made the allocation it is
    // meant to survive.
    EXPECT_FALSE(AllocationFailureIsPending()) << "the planned allocation did fail";
    ExpectRendererReports({GetParam().sentence});
}

const char* const kWindowsSentence = "Windows failed to create an OpenGL rendering context";

// A row picks its allocation by when the failure is planned: at once for a helper whose first
// allocation is the target, or after FormatMessageA, glGetError or LocalFree to let the earlier
// steps succeed.
INSTANTIATE_TEST_SUITE_P(
    ErrorReports, ReportOutOfMemoryTest,
    ::testing::Values(
        OutOfMemoryCase{"FailureTextCopy", FailNextAllocation,
                        [] { ReportErrorSentence("There is not enough memory for the render list"); },
                        "There is not enough memory for the render list"},
        OutOfMemoryCase{"WindowsSystemTextCopy", [] { fake::On("FormatMessageA").ThenRuns(FailNextAllocation); },
                        [] { ReportErrorWithLastWindowsError(kWindowsSentence); }, kWindowsSentence},
        // Once the system's text has been given back, the next allocation composes the report.
        OutOfMemoryCase{"WindowsTextComposition", [] { fake::On("LocalFree").ThenRuns(FailNextAllocation); },
                        [] { ReportErrorWithLastWindowsError(kWindowsSentence); }, kWindowsSentence},
        OutOfMemoryCase{"OpenGlErrorTextCopy",
                        [] { fake::On("glGetError").Returns({GL_INVALID_OPERATION}).ThenRuns(FailNextAllocation); },
                        [] { EXPECT_TRUE(ReportErrorIfOpenGlFailed("OpenGL failed to delete the program")); },
                        "OpenGL failed to delete the program"},
        OutOfMemoryCase{"ComposedText", FailNextAllocation,
                        []
                        {
                            // With its 40 letters the text has 63 characters, more than a string
                            // holds inline, so composing it has to allocate.
                            ReportErrorComposed("A mesh file breaks the rules of the mesh format",
                                                [] { return "The mesh file " + std::string(40, 'm') + " is empty"; });
                        },
                        "A mesh file breaks the rules of the mesh format"},
        OutOfMemoryCase{"LogTextComposition", FailNextAllocation,
                        [] { ReportErrorWithLog("The program failed to link", kLinkLog); },
                        "The program failed to link"},
        // The allocation text needs no memory of its own, so it is shown whole.
        OutOfMemoryCase{"AllocationFailureTextCopy", FailNextAllocation,
                        [] { ReportErrorAllocationFailed(19, "for the link info of the program"); },
                        "Failed to allocate 19 bytes for the link info of the program"}),
    test_cases::ByName());

// The texts handed back instead of reported.

TEST_F(ErrorReportsTest, DescribeComposesOnlyWhenWanted)
{
    int compositions = 0;
    // Counts its runs, so the test can tell a text that was never composed from one that was
    // composed and thrown away.
    const auto compose = [&compositions]
    {
        ++compositions;
        return std::string("the file is empty");
    };
    std::string problem = "earlier text";

    // A null target means that the caller doesn't want the reason, so the work of composing it is
    // saved.
    Describe(nullptr, compose);
    EXPECT_EQ(compositions, 0);

    Describe(&problem, compose);
    EXPECT_EQ(compositions, 1);
    // The new text replaces the earlier one; it isn't appended.
    EXPECT_EQ(problem, "the file is empty");
}

TEST_F(ErrorReportsTest, DescribeOutOfMemoryKeepsOldText)
{
    std::string problem = "earlier text";
    // Planned after `problem` has been built, so that the failure is left for the composition.
    FailNextAllocation();

    // The text has 32 characters, too many to be held inline, so composing it must allocate. The
    // exception stays inside Describe.
    EXPECT_NO_THROW(Describe(&problem, [] { return std::string("the render-state byte is missing"); }));

    EXPECT_FALSE(AllocationFailureIsPending()) << "the composition was the allocation that failed";
    EXPECT_EQ(problem, "earlier text");
}

TEST_F(ErrorReportsTest, DescribeWithLastErrorAddsText)
{
    std::string errorMessage;
    SetLastError(ERROR_FILE_NOT_FOUND);

    // Joins sentence and system text with a colon, as the reports do, but hands the result to the
    // caller.
    DescribeWithLastWindowsError(&errorMessage, "Windows failed to open the shader file");

    EXPECT_EQ(errorMessage, "Windows failed to open the shader file: " + SystemText(ERROR_FILE_NOT_FOUND));
    EXPECT_THAT(fake::CallNames(), ElementsAre("FormatMessageA", "LocalFree")) << "nothing is reported";
}

TEST_F(ErrorReportsTest, UnwantedDescriptionAsksNothing)
{
    DescribeWithLastWindowsError(nullptr, "Windows failed to open the shader file");

    // With a null target not even the system's text is fetched.
    EXPECT_THAT(fake::CallNames(), ::testing::IsEmpty());
}

TEST_F(ErrorReportsTest, DescribeWithLastErrorKeepsOldText)
{
    ASSERT_GT(SystemText(ERROR_FILE_NOT_FOUND).size(), std::string().capacity());
    for (const char* failingAfter : {"FormatMessageA", "LocalFree"})
    {
        SCOPED_TRACE(failingAfter);
        fake::Reset();
        // Built anew in each pass, and before the failure is planned, so it neither carries over a
        // text nor uses the failure up.
        std::string errorMessage = "earlier text";
        fake::On(failingAfter).ThenRuns(FailNextAllocation);
        SetLastError(ERROR_FILE_NOT_FOUND);

        EXPECT_NO_THROW(DescribeWithLastWindowsError(&errorMessage, "Windows failed to read the contents of shader"));

        EXPECT_FALSE(AllocationFailureIsPending()) << "the planned allocation did fail";
        // The reports fall back to their sentence, but a description that can't be completed
        // changes nothing: the sentence isn't stored either, whichever of the two allocations
        // fails.
        EXPECT_EQ(errorMessage, "earlier text");
    }
}
} // namespace

/*
 * Runs the whole application, or its main loop alone, against the fake Windows and OpenGL layers
 * and checks the order of start-up, loop and shut-down through the recorded calls. A test queues
 * messages, and the loop ends when it takes WM_QUIT, whose code becomes the exit code. The base
 * fixture makes graphics start-up fail at once, so its runs report one message box before the
 * loop; the derived fixture writes real content files so that the graphics start. Window,
 * controls, clock and render list are globals, so the fixtures reset what their tests touch.
 */
#include "app/RunSequence.h"

#include "app/MainWindow.h"
#include "controls/KeyboardControls.h"
#include "formats/EffectData.h"
#include "graphics/GraphicsLifecycle.h"
#include "graphics/RenderingContext.h"
#include "scene/SceneObjects.h"
#include "timing/FrameClock.h"

#include "fake/FakePlatform.h"
#include "support/FakeHandles.h"
#include "support/FakeOpenGlTable.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(0x400000);

// Builds a message for the main window; the fields not set here, lParam among them, stay zero.
MSG Message(UINT message, WPARAM wParam = 0)
{
    MSG record{};
    record.hwnd = kWindow;
    record.message = message;
    record.wParam = wParam;
    return record;
}

class RunSequenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fake::Reset();
        g_mainWindow = nullptr;
        SetControlsWindow(nullptr);
        // A fresh clock reads its frequency and start count on the first tick. The tests count
        // those reads, so a clock left running by an earlier test would change the numbers.
        g_frameClock = FrameClock{};
        // Graphics start-up fails at its first step, with one report: these tests are about the
        // window and the loop, which run all the same.
        fake::On("GetDC").Returns({0});
    }
    void TearDown() override
    {
        g_mainWindow = nullptr;
        SetControlsWindow(nullptr);
    }

    // Adds to the end of the queue, so messages are taken in the order given, and those posted
    // during the run come after them.
    static void Queue(std::initializer_list<MSG> messages)
    {
        fake::Windows().messageQueue.insert(fake::Windows().messageQueue.end(), messages);
    }

    // Dispatching hands the message to the window procedure, as DispatchMessageA does.
    static void DispatchToTheWindowProcedure()
    {
        // Used where a test needs the window procedure's reaction, as when Esc leads to the
        // question and the quit.
        fake::Windows().onDispatch = [](const MSG& message)
        { MainWindowProc(message.hwnd, message.message, message.wParam, message.lParam); };
    }

    static std::size_t CountIn(const std::vector<std::string>& names, const std::string& name)
    {
        return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
    }
};

TEST_F(RunSequenceTest, FailedRegistrationEndsAtOnce)
{
    fake::On("RegisterClassExA").Fails(0, ERROR_NOT_ENOUGH_MEMORY);

    // -1 stands for a start that failed before the loop; the codes posted by the window procedure
    // are 0 and 1.
    EXPECT_EQ(RunApplication(kInstance, SW_SHOW), -1);

    EXPECT_EQ(fake::CountOf("CreateWindowExA"), 0u);
    // Nothing was registered, so there is nothing to undo.
    EXPECT_EQ(fake::CountOf("UnregisterClassA"), 0u);
    EXPECT_EQ(fake::CountOf("PeekMessageA"), 0u);
}

TEST_F(RunSequenceTest, FailedCreationUnregistersTheClass)
{
    fake::On("CreateWindowExA").Fails(0, ERROR_NOT_ENOUGH_MEMORY);

    EXPECT_EQ(RunApplication(kInstance, SW_SHOW), -1);

    // The class was registered before creation failed, so it must still be undone.
    EXPECT_EQ(fake::CountOf("UnregisterClassA"), 1u);
    EXPECT_EQ(fake::CountOf("PeekMessageA"), 0u) << "the main loop never runs";
    EXPECT_EQ(g_mainWindow, nullptr);
}

TEST_F(RunSequenceTest, UnsizedWindowEndsWithoutTheLoop)
{
    // Fails in the middle of CreateMainWindow, when the window already exists but hasn't been
    // sized.
    fake::On("GetClientRect").Fails(0, ERROR_INVALID_WINDOW_HANDLE);

    EXPECT_EQ(RunApplication(kInstance, SW_SHOW), -1);

    // Destroying the unsized window posted quit code 0, which nobody takes.
    EXPECT_EQ(fake::CountOf("DestroyWindow"), 1u);
    EXPECT_EQ(fake::CountOf("PostQuitMessage"), 1u);
    EXPECT_EQ(fake::CountOf("PeekMessageA"), 0u);
    EXPECT_EQ(fake::CountOf("UnregisterClassA"), 1u);
}

TEST_F(RunSequenceTest, IterationTicksMovesRendersPeeks)
{
    // RunMainLoop is called directly, without the start-up that would set these two.
    g_mainWindow = kWindow;
    SetControlsWindow(kWindow);
    Queue({Message(WM_PAINT), Message(WM_QUIT, 1)});
    // A value no message carries, so a loop that left the exit code unset would show.
    int exitCode = -99;

    EXPECT_TRUE(RunMainLoop(exitCode));

    EXPECT_EQ(exitCode, 1);
    const std::vector<std::string> names = fake::CallNames();
    // The clock's first tick also reads its frequency and start count; from its own counter
    // read on, both iterations are alike. With no scene the frame is a clear and a swap, and
    // each taken message, WM_QUIT included, is translated and dispatched.
    const std::vector<std::string> loop(std::find(names.begin(), names.end(), "GetForegroundWindow") - 1, names.end());
    // The slice above starts one call before the first GetForegroundWindow, at the counter read of
    // the first iteration, which drops the clock's frequency and start reads. One iteration asks
    // for the foreground window once, polls eight keys, draws and swaps, and only then looks for a
    // message.
    const std::vector<std::string> iteration{
        "QueryPerformanceCounter",
        "GetForegroundWindow",
        "GetAsyncKeyState",
        "GetAsyncKeyState",
        "GetAsyncKeyState",
        "GetAsyncKeyState",
        "GetAsyncKeyState",
        "GetAsyncKeyState",
        "GetAsyncKeyState",
        "GetAsyncKeyState",
        "glClearColor",
        "glClearDepth",
        "glDepthMask",
        "glClear",
        "SwapBuffers",
        "PeekMessageA",
        "TranslateMessage",
        "DispatchMessageA",
    };
    std::vector<std::string> twoIterations = iteration;
    twoIterations.insert(twoIterations.end(), iteration.begin(), iteration.end());
    // Comparing the complete rest of the calls also shows that the loop stops right after
    // dispatching WM_QUIT.
    ASSERT_EQ(loop, twoIterations);
    const fake::Call peek = fake::CallsTo("PeekMessageA")[0];
    EXPECT_EQ(peek.Argument(1), 0) << "any window of the thread";
    EXPECT_EQ(peek.Argument(2), 0);
    EXPECT_EQ(peek.Argument(3), 0);
    // Without PM_REMOVE the message would stay in the queue and be found again in the next
    // iteration.
    EXPECT_EQ(peek.Argument(4), PM_REMOVE);
}

// The keys count while the main window is in front: the controls are handed it once it exists,
// and it takes it back when it goes.
TEST_F(RunSequenceTest, HandsTheWindowToTheControls)
{
    // Puts the main window in front, without which the controls would poll no keys.
    fake::Windows().foregroundWindow = kWindow;
    Queue({Message(WM_PAINT), Message(WM_QUIT, 0)});

    EXPECT_EQ(RunApplication(kInstance, SW_SHOW), 0);

    EXPECT_EQ(fake::CountOf("GetForegroundWindow"), 2u) << "once in each iteration";
    // Eight keys in each of two iterations.
    EXPECT_EQ(fake::CountOf("GetAsyncKeyState"), 16u) << "the keys count with the main window in front";
    // Marks the end of the run, so that only calls from the extra update below are examined.
    const std::size_t afterTheRun = fake::Calls().size();
    UpdateControls();
    EXPECT_THAT(fake::CallNamesFrom(afterTheRun), ::testing::IsEmpty()) << "the window is gone, and the keys with it";
}

TEST_F(RunSequenceTest, EmptyQueueDoesNotEndTheLoop)
{
    // Three scripted results for an empty queue; the fourth call runs out of them and takes
    // WM_QUIT from the queue.
    fake::On("PeekMessageA").Returns({0, 0, 0});
    Queue({Message(WM_QUIT, 0)});
    int exitCode = -99;

    RunMainLoop(exitCode);

    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(fake::CountOf("PeekMessageA"), 4u);
    EXPECT_EQ(fake::CountOf("DispatchMessageA"), 1u) << "only the iteration that took a message dispatches";
    // Four iterations and one start count make 5.
    EXPECT_EQ(fake::CountOf("QueryPerformanceCounter"), 5u) << "one start count, then one read per iteration";
}

TEST_F(RunSequenceTest, BurstIsTakenOnePerIteration)
{
    Queue({Message(WM_MOUSEMOVE), Message(WM_MOUSEMOVE), Message(WM_MOUSEMOVE), Message(WM_QUIT, 0)});
    int exitCode = -99;

    RunMainLoop(exitCode);

    // Each iteration takes at most one message, so three mouse moves and the quit need four
    // iterations, with a frame drawn in each.
    EXPECT_EQ(fake::CountOf("PeekMessageA"), 4u);
    EXPECT_EQ(fake::CountOf("DispatchMessageA"), 4u);
}

TEST_F(RunSequenceTest, EscConfirmedEndsWithOne)
{
    DispatchToTheWindowProcedure();
    fake::On("MessageBoxA").Returns({IDOK, IDYES}); // the start-up report, then the question
    // No WM_QUIT is queued: the loop can end only through the quit that the answered question
    // posts.
    Queue({Message(WM_CHAR, 27)});

    EXPECT_EQ(RunApplication(kInstance, SW_SHOW), 1);

    const std::vector<std::string> names = fake::CallNames();
    const auto quit = std::find(names.begin(), names.end(), "PostQuitMessage");
    const auto destroy = std::find(names.begin(), names.end(), "DestroyWindow");
    const auto unregister = std::find(names.begin(), names.end(), "UnregisterClassA");
    // Finds the first PostQuitMessage, the one from the question; the one sent by the window's
    // destruction comes later and can't change the exit code.
    EXPECT_LT(quit, destroy);
    EXPECT_LT(destroy, unregister);
    EXPECT_EQ(fake::CountOf("PostQuitMessage"), 2u) << "destroying the window posts a second quit nobody takes";
    EXPECT_EQ(g_mainWindow, nullptr);
}

TEST_F(RunSequenceTest, ClosingEndsWithZeroAfterQueued)
{
    // The close button's WM_CLOSE reaches DefWindowProcA, which destroys the window; the
    // window's last message then posts quit code 0 behind what is already queued.
    fake::Windows().onDispatch = [](const MSG& message)
    {
        // Stands in for the default procedure's handling of WM_CLOSE; other messages are dropped.
        if (message.message == WM_CLOSE)
        {
            MainWindowProc(message.hwnd, WM_NCDESTROY, 0, 0);
        }
    };
    Queue({Message(WM_CLOSE), Message(WM_PAINT), Message(WM_ACTIVATE)});

    // Paint and activate are still taken before the quit, which was posted behind them.
    EXPECT_EQ(RunApplication(kInstance, SW_SHOW), 0);

    EXPECT_EQ(fake::CountOf("DispatchMessageA"), 4u) << "close, paint, activate, then the quit";
    EXPECT_EQ(fake::CountOf("DestroyWindow"), 0u) << "no window is left to destroy";
    EXPECT_EQ(fake::CountOf("UnregisterClassA"), 1u);
}

TEST_F(RunSequenceTest, FailuresAfterLoopKeepQuitCode)
{
    // Keeps the window's last message away, so that the refused destruction leaves the window in
    // place.
    fake::Windows().destroySendsNcDestroy = false;
    fake::On("DestroyWindow").Fails(0, ERROR_ACCESS_DENIED);
    fake::On("UnregisterClassA").Fails(0, ERROR_CLASS_HAS_WINDOWS);
    Queue({Message(WM_QUIT, 1)});

    // Neither failure after the loop may replace the code that WM_QUIT carried.
    EXPECT_EQ(RunApplication(kInstance, SW_SHOW), 1);

    const std::vector<fake::MessageBoxCall> boxes = fake::MessageBoxes();
    ASSERT_EQ(boxes.size(), 3u) << "the start-up report, then the two after the loop";
    EXPECT_EQ(boxes[1].caption, std::optional<std::string>("Couldn't Destroy Main Window"));
    EXPECT_EQ(boxes[2].caption, std::optional<std::string>("Couldn't Unregister Main Window Class"));
}

// Content that starts the graphics: three empty meshes, and two effects of one pair of shaders.
class RunSequenceWithContentTest : public RunSequenceTest
{
protected:
    void SetUp() override
    {
        RunSequenceTest::SetUp();
        // Takes back the base fixture's scripted failure, so this must come after its SetUp.
        fake::On("GetDC").results.clear();
        folder.AddFolder("data");
        for (const char* mesh : {"data/torus.mesh", "data/floor.mesh", "data/transparentObject.mesh"})
        {
            // Eight zero bytes are a vertex count of 0 and a triangle count of 0: a complete mesh
            // file with nothing in it.
            folder.Write(mesh, std::string(8, '\0'));
        }
        std::vector<std::uint8_t> effect;
        // Asserted because the bytes are written to both effect files next.
        ASSERT_TRUE(EncodeEffectFile({"data/a.frag", "data/a.vert", 0x0F}, effect));
        folder.Write("data/mesheffect.effect", effect);
        folder.Write("data/transparentEffect.effect", effect);
        folder.Write("data/a.frag", "void main() {}\n");
        folder.Write("data/a.vert", "void main() {}\n");
        // The program opens its content by paths relative to the working directory, so the run
        // needs the temporary folder to be current.
        ASSERT_TRUE(workingDirectory.Entered());
    }
    void TearDown() override
    {
        // What a started renderer leaves, so that the next tests' frames draw nothing again.
        ShutDownGraphics();
        g_renderList.clear();
        ClearOpenGlFunctionTable();
        // Last, so that the graphics are shut down before the window globals are cleared.
        RunSequenceTest::TearDown();
    }

    TemporaryFolder folder;
    // Declared after the folder because its initialiser needs the folder's path; members are
    // destroyed in reverse, so it also goes first.
    WorkingDirectory workingDirectory{folder.Path()};
};

TEST_F(RunSequenceWithContentTest, ShutsGraphicsDownBeforeTheWindow)
{
    Queue({Message(WM_PAINT), Message(WM_QUIT, 1)});

    EXPECT_EQ(RunApplication(kInstance, SW_SHOW), 1);

    EXPECT_TRUE(fake::MessageBoxes().empty()) << "the graphics started";
    const std::vector<std::string> names = fake::CallNames();
    // Searching backwards and taking base() gives the position just after the last
    // DispatchMessageA, so the slice holds exactly what happens after the loop.
    const auto lastMessage = std::find(names.rbegin(), names.rend(), "DispatchMessageA").base();
    // Two effects give two programs and three meshes give three vertex arrays, each deletion
    // followed by an error check. They need the context, so it is released and deleted only
    // afterwards, then the device context, and the window that owns it last.
    EXPECT_EQ(std::vector<std::string>(lastMessage, names.end()),
              (std::vector<std::string>{"glDeleteProgram", "glGetError", "glDeleteProgram", "glGetError",
                                        "glDeleteVertexArrays", "glGetError", "glDeleteVertexArrays", "glGetError",
                                        "glDeleteVertexArrays", "glGetError", "wglMakeCurrent", "wglDeleteContext",
                                        "ReleaseDC", "DestroyWindow", "PostQuitMessage", "UnregisterClassA"}));
    EXPECT_TRUE(fake::OpenGl().livePrograms.empty());
    EXPECT_TRUE(fake::OpenGl().liveVertexArrays.empty());
    EXPECT_EQ(g_renderingContext, nullptr);
    EXPECT_EQ(fake::Windows().currentContext, nullptr);
}

TEST_F(RunSequenceTest, FailedStartUpStillRunsTheLoop)
{
    // Start-up gets as far as the entry points this time, and releases the context at once.
    fake::On("GetDC").results.clear();
    // With no current context reported, start-up fails after a context has been created, so there
    // is something to release.
    fake::On("wglGetCurrentContext").Returns({0});
    fake::On("MessageBoxA").Returns({IDOK});
    Queue({Message(WM_PAINT), Message(WM_QUIT, 0)});

    EXPECT_EQ(RunApplication(kInstance, SW_SHOW), 0);

    const std::vector<std::string> names = fake::CallNames();
    // These finds take the first occurrence of each call, so the comparison places the release
    // before the first message is looked for.
    const auto startUp = std::find(names.begin(), names.end(), "GetDC");
    const auto released = std::find(names.begin(), names.end(), "ReleaseDC");
    const auto firstFrame = std::find(names.begin(), names.end(), "PeekMessageA");
    EXPECT_LT(startUp, released);
    EXPECT_LT(released, firstFrame) << "a failed start-up has released everything before the first frame";
    EXPECT_EQ(fake::CountOf("GetDC"), 1u);
    EXPECT_EQ(fake::CountOf("ReleaseDC"), 1u) << "the shut-down after the loop finds nothing left";
    // Deleted once by the failed start-up; the shut-down after the loop must not delete it again.
    EXPECT_EQ(fake::CountOf("wglDeleteContext"), 1u);
    EXPECT_EQ(fake::CountOf("PeekMessageA"), 2u) << "the loop ran all the same";
}
} // namespace

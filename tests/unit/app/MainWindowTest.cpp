/*
 * Runs the main window's registration, creation, destruction and message handling against a fake
 * Windows layer that records calls and returns scripted results. Each test scripts the fake first,
 * then calls the function under test, then compares the recorded calls, their arguments and the
 * message boxes. The main window's handle and the controls' window are globals shared with the
 * program code, so the base fixture clears them before and after each test. The parameterised
 * suites run one body over several window sizes, failing calls, ways of losing the window and
 * messages.
 */
#include "app/MainWindow.h"

#include "controls/KeyboardControls.h"

#include "fake/FakePlatform.h"
#include "support/CaseNames.h"
#include "support/FakeHandles.h"
#include "support/SystemTexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace
{
using test_cases::operator<<;

// Never dereferenced here: the tests only check that the same value reaches the calls that take an
// instance.
const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(0x400000);

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests compare whole call lists and count message boxes from zero, so nothing recorded or
        // scripted earlier may remain.
        fake::Reset();
        g_mainWindow = nullptr;
        SetControlsWindow(nullptr);
    }
    // Clears the globals again, so that a test with another fixture in the same program doesn't
    // start with this test's window.
    void TearDown() override
    {
        g_mainWindow = nullptr;
        SetControlsWindow(nullptr);
    }

    // The names of the calls other than the error-text lookups that reports make.
    static std::vector<std::string> WindowCalls()
    {
        std::vector<std::string> names;
        for (const std::string& name : fake::CallNames())
        {
            // MessageBoxA stays in the list, so the expected lists also fix where the report
            // falls: after the failing call and before DestroyWindow.
            if (name != "FormatMessageA" && name != "LocalFree")
            {
                names.push_back(name);
            }
        }
        return names;
    }
};

// Registration

TEST_F(MainWindowTest, RegistersTheWindowClass)
{
    const ATOM atom = RegisterMainWindowClass(kInstance);

    EXPECT_EQ(atom, 0xC001);
    // An assertion, not an expectation, because the next line dereferences the optional.
    ASSERT_TRUE(fake::Windows().registeredClass.has_value());
    const WNDCLASSEXA& windowClass = *fake::Windows().registeredClass;
    EXPECT_EQ(windowClass.cbSize, sizeof(WNDCLASSEXA));
    // CS_OWNDC gives each window of the class a device context of its own, which keeps its
    // settings between uses. Comparing for equality also rules out any further class style.
    EXPECT_EQ(windowClass.style, static_cast<UINT>(CS_OWNDC));
    EXPECT_EQ(windowClass.lpfnWndProc, &MainWindowProc);
    EXPECT_EQ(windowClass.cbClsExtra, 0);
    EXPECT_EQ(windowClass.cbWndExtra, 0);
    EXPECT_EQ(windowClass.hInstance, kInstance);
    // Windows accepts a system colour index plus one in place of a brush handle. COLOR_BACKGROUND
    // is 1, so the field holds 2.
    EXPECT_EQ(windowClass.hbrBackground, reinterpret_cast<HBRUSH>(2)) << "COLOR_BACKGROUND + 1";
    EXPECT_EQ(windowClass.lpszMenuName, nullptr);
    // The creation and unregistration tests expect the same literal, since Windows finds the class
    // by this name.
    EXPECT_STREQ(windowClass.lpszClassName, "ondrel_vask's Main Window Class");

    const std::vector<fake::Call> icons = fake::CallsTo("LoadIconA");
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].Argument(0), Number(kInstance));
    EXPECT_EQ(icons[0].Argument(1), 107);
    EXPECT_EQ(icons[1].Argument(0), Number(kInstance));
    EXPECT_EQ(icons[1].Argument(1), 108);
    // The fake builds an icon handle from 0x10000 plus the resource number, so the handle tells
    // which load filled the field: 107 gives 0x1006B. Swapping the large and small icons would
    // fail here.
    EXPECT_EQ(windowClass.hIcon, reinterpret_cast<HICON>(0x10000 + 107));
    EXPECT_EQ(windowClass.hIconSm, reinterpret_cast<HICON>(0x10000 + 108));

    // A null instance asks for one of the system's own cursors. With no recorded call, at(0)
    // throws and so fails the test.
    const fake::Call cursor = fake::CallsTo("LoadCursorA").at(0);
    EXPECT_EQ(cursor.Argument(0), 0);
    EXPECT_EQ(cursor.Argument(1), Number(IDC_ARROW));
    EXPECT_EQ(windowClass.hCursor, reinterpret_cast<HCURSOR>(0x20000 + reinterpret_cast<std::uintptr_t>(IDC_ARROW)));
    EXPECT_TRUE(fake::MessageBoxes().empty());
}

TEST_F(MainWindowTest, FailedRegistrationIsReported)
{
    // The fake returns 0 and leaves this error as the last error, whose system text the report
    // must end with.
    fake::On("RegisterClassExA").Fails(0, ERROR_CLASS_ALREADY_EXISTS);

    EXPECT_EQ(RegisterMainWindowClass(kInstance), 0);

    ASSERT_EQ(fake::MessageBoxes().size(), 1u);
    const fake::MessageBoxCall box = fake::MessageBoxes()[0];
    EXPECT_EQ(box.text,
              "Windows failed to register the main window's class: " + SystemText(ERROR_CLASS_ALREADY_EXISTS));
    EXPECT_EQ(box.caption, std::optional<std::string>("No Main Window Class"));
    EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONERROR));
    // Registration comes before any window exists, so the box has no owner.
    EXPECT_EQ(box.owner, 0);
    EXPECT_TRUE(fake::DebuggerOutput().empty()) << "window reports go to no debugger output";
}

// Creation

TEST_F(MainWindowTest, CreatesHiddenThenSizesAndShows)
{
    EXPECT_EQ(CreateMainWindow(kInstance, SW_SHOWNORMAL), kWindow);

    // Sizing comes before ShowWindow, so the window is never seen at its default size. The
    // assertion also fixes the list at five calls, which the indices 0 and 4 below rely on.
    ASSERT_THAT(fake::CallNames(),
                ElementsAre("CreateWindowExA", "GetWindowRect", "GetClientRect", "MoveWindow", "ShowWindow"));
    const fake::Call create = fake::Calls()[0];
    EXPECT_EQ(create.Argument(0), 0x300) << "WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE";
    // Text counts the string arguments alone, while Argument goes by parameter position: the class
    // name is text 0, and the style after the two strings is argument 3.
    EXPECT_EQ(create.Text(0), "ondrel_vask's Main Window Class");
    EXPECT_EQ(create.Text(1), "ondrel_vask's KRV1784 Game");
    // WS_VISIBLE is missing, so the window starts hidden. Without WS_THICKFRAME and WS_MAXIMIZEBOX
    // the user can't drag or maximise it away from its fixed size.
    EXPECT_EQ(create.Argument(3), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    // Parameters 4 to 7 are x, y, width and height.
    for (std::size_t coordinate = 4; coordinate <= 7; ++coordinate)
    {
        EXPECT_EQ(static_cast<int>(create.Argument(coordinate)), CW_USEDEFAULT);
    }
    EXPECT_EQ(create.Argument(8), 0); // parent
    EXPECT_EQ(create.Argument(9), 0); // menu
    EXPECT_EQ(create.Argument(10), Number(kInstance));
    EXPECT_EQ(create.Argument(11), 0); // creation parameter
    const fake::Call show = fake::Calls()[4];
    EXPECT_EQ(show.Argument(0), Number(kWindow));
    EXPECT_EQ(show.Argument(1), SW_SHOWNORMAL);
    EXPECT_TRUE(fake::MessageBoxes().empty());
}

// One window as Windows might create it, and the outer size it must be given. The expected size is
// 800 by 600 plus whatever the window rectangle has over the client rectangle.
struct SizingCase
{
    const char* name;
    // In screen coordinates, so left and top may be negative; the client rectangle below starts at
    // 0, 0.
    RECT window;
    RECT client;
    int expectedWidth;
    int expectedHeight;
};

class ClientAreaSizingTest : public MainWindowTest, public ::testing::WithParamInterface<SizingCase>
{
};

TEST_P(ClientAreaSizingTest, MakesClientArea800By600)
{
    // Set before creation, because CreateMainWindow reads both rectangles to work out the frame.
    fake::Windows().windowRect = GetParam().window;
    fake::Windows().clientRect = GetParam().client;

    CreateMainWindow(kInstance, SW_SHOW);

    const fake::Call move = fake::CallsTo("MoveWindow").at(0);
    EXPECT_EQ(move.Argument(0), Number(kWindow));
    // The resize must keep the position Windows chose, even one partly off screen.
    EXPECT_EQ(move.Argument(1), GetParam().window.left);
    EXPECT_EQ(move.Argument(2), GetParam().window.top);
    EXPECT_EQ(move.Argument(3), GetParam().expectedWidth);
    EXPECT_EQ(move.Argument(4), GetParam().expectedHeight);
    EXPECT_EQ(move.Argument(5), TRUE) << "repaints";
}

// In the first row the window is 290 by 380 and the client area 280 by 350, so the frame takes 10
// by 30 and the result is 810 by 630. The second is 800 by 607 around 790 by 577, which gives the
// same. In the third the frame takes 6 by 29, and MoveWindow is still called, with the size the
// window already has.
INSTANTIATE_TEST_SUITE_P(MainWindow, ClientAreaSizingTest,
                         ::testing::Values(
                             // Windows' default size: a 6-pixel frame and a 23-pixel caption.
                             SizingCase{"DefaultSize", {10, 20, 300, 400}, {0, 0, 280, 350}, 810, 630},
                             // Placed partly off screen, with an odd border.
                             SizingCase{"PartlyOffScreen", {-5, -7, 795, 600}, {0, 0, 790, 577}, 810, 630},
                             // Already the right size: nothing changes.
                             SizingCase{"AlreadyTheRightSize", {0, 0, 806, 629}, {0, 0, 800, 600}, 806, 629}),
                         test_cases::ByName());

// One step of creation that fails, with the report and the calls that must follow.
struct CreationFailureCase
{
    const char* name;
    const char* failingCall;
    // What the failing call returns; 0 stands for a null handle or FALSE, depending on the call.
    double failureResult;
    std::string text;
    // Empty where the box is given no caption, for which Windows shows its default title.
    std::optional<std::string> caption;
    // The complete list after WindowCalls has filtered it, so an extra call fails the test as
    // surely as a missing one.
    std::vector<std::string> calls;
};

class CreationFailureTest : public MainWindowTest, public ::testing::WithParamInterface<CreationFailureCase>
{
};

TEST_P(CreationFailureTest, IsReportedAndLeavesNoWindow)
{
    const CreationFailureCase& scenario = GetParam();
    fake::On(scenario.failingCall).Fails(scenario.failureResult, ERROR_INVALID_WINDOW_HANDLE);

    EXPECT_EQ(CreateMainWindow(kInstance, SW_SHOW), nullptr);

    // The list ends the sequence at the failing step: no later sizing call and no ShowWindow. Once
    // a window exists, DestroyWindow must follow the report.
    EXPECT_EQ(WindowCalls(), scenario.calls);
    ASSERT_EQ(fake::MessageBoxes().size(), 1u);
    const fake::MessageBoxCall box = fake::MessageBoxes()[0];
    EXPECT_EQ(box.text, scenario.text + SystemText(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(box.caption, scenario.caption);
    EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONERROR));
}

// The rows follow the order of creation, each failing one step later than the row before. The
// first has no DestroyWindow, as there is no window to destroy yet. ShowWindow has no row because
// its result tells whether the window was visible before, not whether the call failed.
INSTANTIATE_TEST_SUITE_P(
    MainWindow, CreationFailureTest,
    ::testing::Values(CreationFailureCase{"CreateWindowExA",
                                          "CreateWindowExA",
                                          0,
                                          "Windows failed to create the main window: ",
                                          "No Main Window",
                                          {"CreateWindowExA", "MessageBoxA"}},
                      CreationFailureCase{"GetWindowRect",
                                          "GetWindowRect",
                                          0,
                                          "Windows failed to get the coordinates of the main window: ",
                                          std::nullopt,
                                          {"CreateWindowExA", "GetWindowRect", "MessageBoxA", "DestroyWindow"}},
                      CreationFailureCase{
                          "GetClientRect",
                          "GetClientRect",
                          0,
                          "Windows failed to get the dimensions of the main window's client area: ",
                          std::nullopt,
                          {"CreateWindowExA", "GetWindowRect", "GetClientRect", "MessageBoxA", "DestroyWindow"}},
                      CreationFailureCase{"MoveWindow",
                                          "MoveWindow",
                                          0,
                                          "Windows failed to resize the main window: ",
                                          std::nullopt,
                                          {"CreateWindowExA", "GetWindowRect", "GetClientRect", "MoveWindow",
                                           "MessageBoxA", "DestroyWindow"}}),
    test_cases::ByName());

// A failure while cleaning up after a failure gets a box of its own, after the first, and the
// caller still receives null. The two different errors show that each report carries the error of
// its own call.
TEST_F(MainWindowTest, UnsizedUndestroyedGivesTwoReports)
{
    fake::On("MoveWindow").Fails(0, ERROR_INVALID_PARAMETER);
    fake::On("DestroyWindow").Fails(0, ERROR_ACCESS_DENIED);

    EXPECT_EQ(CreateMainWindow(kInstance, SW_SHOW), nullptr);

    const std::vector<fake::MessageBoxCall> boxes = fake::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Windows failed to resize the main window: " + SystemText(ERROR_INVALID_PARAMETER));
    // This sentence differs from the one DestroyMainWindow reports in FailedDestroyKeepsTheHandle,
    // which also has a caption.
    EXPECT_EQ(boxes[1].text, "Windows failed to destroy the main window after an error in creation: " +
                                 SystemText(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(boxes[1].caption.has_value());
}

// Destruction and unregistration

TEST_F(MainWindowTest, DestroyWithoutWindowCallsNothing)
{
    // Having no window counts as success, so shutting down may call this after the window has
    // already gone.
    EXPECT_TRUE(DestroyMainWindow());
    EXPECT_TRUE(fake::Calls().empty());
}

TEST_F(MainWindowTest, DestroyClearsTheHandle)
{
    fake::Windows().destroySendsNcDestroy = false; // isolate the operation from the window procedure
    g_mainWindow = kWindow;

    EXPECT_TRUE(DestroyMainWindow());

    // With no WM_NCDESTROY sent, only DestroyMainWindow itself can have cleared the handle.
    EXPECT_EQ(g_mainWindow, nullptr);
    EXPECT_EQ(fake::CallsTo("DestroyWindow").at(0).Argument(0), Number(kWindow));
}

TEST_F(MainWindowTest, FailedDestroyKeepsTheHandle)
{
    g_mainWindow = kWindow;
    fake::On("DestroyWindow").Fails(0, ERROR_ACCESS_DENIED);

    EXPECT_FALSE(DestroyMainWindow());

    // The window still exists after a refused destruction, so the handle must go on naming it.
    EXPECT_EQ(g_mainWindow, kWindow);
    const fake::MessageBoxCall box = fake::MessageBoxes().at(0);
    EXPECT_EQ(box.text, "Windows failed to destroy the main window: " + SystemText(ERROR_ACCESS_DENIED));
    EXPECT_EQ(box.caption, std::optional<std::string>("Couldn't Destroy Main Window"));
}

TEST_F(MainWindowTest, UnregistersByNameAndInstance)
{
    EXPECT_TRUE(UnregisterMainWindowClass(kInstance));

    // The class is looked up by name and instance together, so both must match what was
    // registered.
    const fake::Call call = fake::CallsTo("UnregisterClassA").at(0);
    EXPECT_EQ(call.Text(0), "ondrel_vask's Main Window Class");
    EXPECT_EQ(call.Argument(1), Number(kInstance));
}

TEST_F(MainWindowTest, FailedUnregistrationIsReported)
{
    // Windows gives this error while a window of the class still exists, as after a failed
    // destruction.
    fake::On("UnregisterClassA").Fails(0, ERROR_CLASS_HAS_WINDOWS);

    EXPECT_FALSE(UnregisterMainWindowClass(kInstance));

    const fake::MessageBoxCall box = fake::MessageBoxes().at(0);
    EXPECT_EQ(box.text, "Windows failed to unregister the main window's class: " + SystemText(ERROR_CLASS_HAS_WINDOWS));
    EXPECT_EQ(box.caption, std::optional<std::string>("Couldn't Unregister Main Window Class"));
    EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONERROR));
}

// The window procedure

TEST_F(MainWindowTest, LastMessagePostsQuitCodeZero)
{
    g_mainWindow = kWindow;

    // WM_NCDESTROY is the last message a window receives, so this is where the handle is dropped
    // and the quit posted. The exact call list below shows that it isn't passed on to
    // DefWindowProcA.
    EXPECT_EQ(MainWindowProc(kWindow, WM_NCDESTROY, 0, 0), 0);

    EXPECT_EQ(g_mainWindow, nullptr);
    ASSERT_THAT(fake::CallNames(), ElementsAre("PostQuitMessage"));
    EXPECT_EQ(fake::Calls()[0].Argument(0), 0);
}

// The keys counted while the window was in front: once it is gone the controls have no window
// to ask about.
struct WindowGoing
{
    const char* name;
    // Makes the window go; it runs between two control updates, and the second must find no
    // window.
    std::function<void()> go;
};

class MainWindowGoingTest : public MainWindowTest, public ::testing::WithParamInterface<WindowGoing>
{
};

TEST_P(MainWindowGoingTest, TakesTheControlsWindowAlong)
{
    g_mainWindow = kWindow;
    SetControlsWindow(kWindow);
    // The controls poll keys only while their window is in front, so the first update needs it
    // there to prove that they hold it.
    fake::Windows().foregroundWindow = kWindow;
    UpdateControls();
    ASSERT_EQ(fake::CountOf("GetForegroundWindow"), 1u) << "the handed window is asked about";

    GetParam().go();
    // Taken after the window has gone, so that calls made by its going, such as DestroyWindow,
    // aren't counted against the update.
    const std::size_t afterGoing = fake::Calls().size();
    UpdateControls();

    EXPECT_EQ(g_mainWindow, nullptr);
    EXPECT_THAT(fake::CallNamesFrom(afterGoing), ::testing::IsEmpty()) << "no window to ask about, no key polled";
}

// The first way goes through the window procedure alone. The second withholds the last message, so
// DestroyMainWindow has to take the window from the controls by itself.
INSTANTIATE_TEST_SUITE_P(Ways, MainWindowGoingTest,
                         ::testing::Values(WindowGoing{"ItsLastMessage",
                                                       [] { MainWindowProc(kWindow, WM_NCDESTROY, 0, 0); }},
                                           WindowGoing{"DestroyedWithoutItsLastMessage",
                                                       []
                                                       {
                                                           fake::Windows().destroySendsNcDestroy = false;
                                                           DestroyMainWindow();
                                                       }}),
                         test_cases::ByName());

TEST_F(MainWindowTest, EscAnsweredYesPostsQuitCodeOne)
{
    g_mainWindow = kWindow;
    // Scripts the user's answer to the question.
    fake::On("MessageBoxA").Returns({IDYES});

    // 27 is the character code of Esc.
    EXPECT_EQ(MainWindowProc(kWindow, WM_CHAR, 27, 0x10001), 0);

    ASSERT_THAT(fake::CallNames(), ElementsAre("MessageBoxA", "PostQuitMessage"));
    const fake::MessageBoxCall box = fake::MessageBoxes()[0];
    EXPECT_EQ(box.owner, Number(kWindow)) << "owned by the main window, so it is modal to it";
    EXPECT_EQ(box.text, "Are you sure you want to quit?");
    EXPECT_EQ(box.caption, std::optional<std::string>("Exit Program?"));
    EXPECT_EQ(box.type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    // Code 1 tells a confirmed Esc from a closed window, which posts 0.
    EXPECT_EQ(fake::CallsTo("PostQuitMessage")[0].Argument(0), 1);
}

TEST_F(MainWindowTest, EscAnsweredNoPassesItOn)
{
    g_mainWindow = kWindow;
    fake::On("MessageBoxA").Returns({IDNO});
    // An arbitrary result: getting it back shows that the window procedure returns what the
    // default procedure answered.
    fake::On("DefWindowProcA").Returns({77});

    EXPECT_EQ(MainWindowProc(kWindow, WM_CHAR, 27, 0x10001), 77);

    ASSERT_THAT(fake::CallNames(), ElementsAre("MessageBoxA", "DefWindowProcA"));
    // All four arguments must arrive unchanged, although the question was asked in between.
    const fake::Call passedOn = fake::CallsTo("DefWindowProcA")[0];
    EXPECT_EQ(passedOn.Argument(0), Number(kWindow));
    EXPECT_EQ(passedOn.Argument(1), WM_CHAR);
    EXPECT_EQ(passedOn.Argument(2), 27);
    EXPECT_EQ(passedOn.Argument(3), 0x10001);
}

// A message that the window procedure must leave entirely to Windows.
struct PassedOnCase
{
    const char* name;
    UINT message;
    WPARAM wParam;
};

class PassedOnMessageTest : public MainWindowTest, public ::testing::WithParamInterface<PassedOnCase>
{
};

TEST_P(PassedOnMessageTest, GoesToDefaultProcedure)
{
    fake::On("DefWindowProcA").Returns({1234});

    EXPECT_EQ(MainWindowProc(kWindow, GetParam().message, GetParam().wParam, 42), 1234);

    // The exact list also shows that no question was asked and no quit posted.
    ASSERT_THAT(fake::CallNames(), ElementsAre("DefWindowProcA"));
    const fake::Call passedOn = fake::Calls()[0];
    EXPECT_EQ(passedOn.Argument(1), GetParam().message);
    EXPECT_EQ(passedOn.Argument(2), GetParam().wParam);
    EXPECT_EQ(passedOn.Argument(3), 42);
}

// WM_CLOSE and WM_DESTROY are here because neither posts the quit: the default procedure destroys
// the window on WM_CLOSE, and the quit waits for WM_NCDESTROY.
INSTANTIATE_TEST_SUITE_P(MainWindow, PassedOnMessageTest,
                         ::testing::Values(PassedOnCase{"OtherCharacter", WM_CHAR, 'q'},
                                           // The question follows the character, not the key.
                                           PassedOnCase{"EscKeyDown", WM_KEYDOWN, VK_ESCAPE},
                                           PassedOnCase{"Close", WM_CLOSE, 0}, PassedOnCase{"Destroy", WM_DESTROY, 0},
                                           PassedOnCase{"Paint", WM_PAINT, 0}),
                         test_cases::ByName());
} // namespace

/*
 * Registers, creates and destroys the main window and handles its messages. The functions run in
 * the order register, create, destroy, unregister, since Windows makes windows only from a
 * registered class and does not drop a class that still has windows. g_mainWindow is the shared
 * state: the caller of CreateMainWindow stores the handle, and ForgetMainWindow clears it here.
 * Closing the window and confirming Esc both end as a WM_QUIT in the thread's message queue, told
 * apart by its code.
 */
#include "app/MainWindow.h"

#include "app/ResourceIds.h"
#include "controls/KeyboardControls.h"
#include "diagnostics/ErrorReports.h"

const char* const kMainWindowClassName = "ondrel_vask's Main Window Class";
const char* const kMainWindowTitle = "ondrel_vask's KRV1784 Game";

HWND g_mainWindow = nullptr;

namespace
{
// Without WS_THICKFRAME and WS_MAXIMIZEBOX the user can neither drag the border nor maximize, so
// the client area keeps its size.
constexpr DWORD kMainWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kMainWindowExtendedStyle = WS_EX_OVERLAPPEDWINDOW;
constexpr WPARAM kEscapeCharacter = 27;
constexpr int kQuitCodeWindowDestroyed = 0;
constexpr int kQuitCodeEscapeConfirmed = 1;

// The window is gone: its handle goes, and the controls lose the window that let the keys count.
void ForgetMainWindow()
{
    // Can run twice for one window: from WM_NCDESTROY while DestroyWindow is still at work, then
    // from DestroyMainWindow. The second run only sets the same nulls again.
    g_mainWindow = nullptr;
    SetControlsWindow(nullptr);
}

// Keeps the border and caption sizes that Windows chose and makes the client area exactly
// 800 x 600, with the top-left corner where Windows first put the window.
bool SizeClientArea(HWND window)
{
    RECT outer{};
    if (!GetWindowRect(window, &outer))
    {
        ReportWindowErrorWithLastWindowsError("Windows failed to get the coordinates of the main window", nullptr);
        return false;
    }
    RECT client{};
    if (!GetClientRect(window, &client))
    {
        ReportWindowErrorWithLastWindowsError("Windows failed to get the dimensions of the main window's client area",
                                              nullptr);
        return false;
    }
    // A client rectangle starts at 0, 0, so its right and bottom are its size, and outer minus
    // client is what the frame takes. An outer width of 516 around a client width of 500 gives 16
    // + 800 = 816.
    const int width = outer.right - outer.left - client.right + kMainWindowClientWidth;
    const int height = outer.bottom - outer.top - client.bottom + kMainWindowClientHeight;
    if (!MoveWindow(window, outer.left, outer.top, width, height, TRUE))
    {
        ReportWindowErrorWithLastWindowsError("Windows failed to resize the main window", nullptr);
        return false;
    }
    return true;
}

LRESULT AskToQuit(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The box runs a message loop of its own, so MainWindowProc can be entered again before this
    // call returns. Its owner, the main window, is disabled meanwhile and takes no keys or clicks.
    if (MessageBoxA(g_mainWindow, "Are you sure you want to quit?", "Exit Program?", MB_YESNO | MB_ICONQUESTION) ==
        IDYES)
    {
        // Only asks for WM_QUIT; the window itself stays until something destroys it.
        PostQuitMessage(kQuitCodeEscapeConfirmed);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
} // namespace

ATOM RegisterMainWindowClass(HINSTANCE instance)
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    // Gives the window one device context for its whole life, so what is set on it, such as the
    // pixel format that OpenGL needs, stays in place.
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_MAIN_WINDOW_LARGE));
    windowClass.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(IDI_MAIN_WINDOW_SMALL));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // NOTE: a system colour index plus one stands for that colour's brush; this is the
    // desktop colour, not the window colour.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BACKGROUND + 1));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kMainWindowClassName;

    const ATOM atom = RegisterClassExA(&windowClass);
    if (atom == 0)
    {
        ReportWindowErrorWithLastWindowsError("Windows failed to register the main window's class",
                                              "No Main Window Class");
    }
    return atom;
}

HWND CreateMainWindow(HINSTANCE instance, int showCommand)
{
    // Created hidden: it is shown only once its client area has the right size.
    HWND window = CreateWindowExA(kMainWindowExtendedStyle, kMainWindowClassName, kMainWindowTitle, kMainWindowStyle,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                  instance, nullptr);
    if (window == nullptr)
    {
        ReportWindowErrorWithLastWindowsError("Windows failed to create the main window", "No Main Window");
        return nullptr;
    }

    if (!SizeClientArea(window))
    {
        // DestroyWindow sends WM_NCDESTROY to MainWindowProc before it returns, so this path posts
        // quit code 0 as well.
        if (!DestroyWindow(window))
        {
            ReportWindowErrorWithLastWindowsError(
                "Windows failed to destroy the main window after an error in creation", nullptr);
        }
        return nullptr;
    }

    // The return value tells whether the window was visible before, not whether the call worked,
    // so there is nothing to check.
    ShowWindow(window, showCommand);
    return window;
}

bool DestroyMainWindow()
{
    // The user may have closed the window already, in which case WM_NCDESTROY has cleared the
    // handle; that counts as success.
    if (g_mainWindow == nullptr)
    {
        return true;
    }
    if (!DestroyWindow(g_mainWindow))
    {
        ReportWindowErrorWithLastWindowsError("Windows failed to destroy the main window",
                                              "Couldn't Destroy Main Window");
        return false;
    }
    ForgetMainWindow();
    return true;
}

bool UnregisterMainWindowClass(HINSTANCE instance)
{
    if (!UnregisterClassA(kMainWindowClassName, instance))
    {
        ReportWindowErrorWithLastWindowsError("Windows failed to unregister the main window's class",
                                              "Couldn't Unregister Main Window Class");
        return false;
    }
    return true;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_NCDESTROY:
        // This is the last message a window receives, so no later one needs the handle. The close
        // button leads here too, because DefWindowProcA answers WM_CLOSE by destroying the window.
        ForgetMainWindow();
        PostQuitMessage(kQuitCodeWindowDestroyed);
        return 0;
    case WM_CHAR:
        if (wParam == kEscapeCharacter)
        {
            return AskToQuit(window, message, wParam, lParam);
        }
        break;
    default:
        break;
    }
    // Passes on the window parameter rather than g_mainWindow, because messages already arrive
    // during CreateWindowExA, before the caller has a handle to store.
    return DefWindowProcA(window, message, wParam, lParam);
}

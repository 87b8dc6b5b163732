// Fakes of the user32, kernel32, gdi32 and WGL functions. Window and message functions are
// simulated; the file and error-text functions pass through to the real ones unless a
// result is scripted, so that tests can read real files.
#include "fake/FakeFunctions.h"
#include "fake/FakeRecorder.h"

#include <cstring>

using fake::Address;
using fake::Call;
using fake::Enter;
using fake::HandleFrom;
using fake::TextOrNull;

namespace
{
double Number(LONGLONG value)
{
    return static_cast<double>(value);
}

// Resource names may be small integers (MAKEINTRESOURCE) rather than strings.
std::optional<std::string> ResourceName(LPCSTR name)
{
    if (IS_INTRESOURCE(name))
    {
        return std::nullopt;
    }
    return std::string(name);
}
} // namespace

ATOM WINAPI FakeRegisterClassExA(const WNDCLASSEXA* windowClass)
{
    const fake::FakeScope fakeScope;
    fake::Windows().registeredClass = *windowClass;
    if (auto result = Enter({"RegisterClassExA", {Address(windowClass)}, {TextOrNull(windowClass->lpszClassName)}}))
    {
        return static_cast<ATOM>(*result);
    }
    return 0xC001;
}

BOOL WINAPI FakeUnregisterClassA(LPCSTR className, HINSTANCE instance)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"UnregisterClassA", {Address(className), Address(instance)}, {TextOrNull(className)}}))
    {
        return static_cast<BOOL>(*result);
    }
    return TRUE;
}

HICON WINAPI FakeLoadIconA(HINSTANCE instance, LPCSTR iconName)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"LoadIconA", {Address(instance), Address(iconName)}, {ResourceName(iconName)}}))
    {
        return HandleFrom<HICON>(*result);
    }
    return HandleFrom<HICON>(0x10000 + Address(iconName));
}

HCURSOR WINAPI FakeLoadCursorA(HINSTANCE instance, LPCSTR cursorName)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"LoadCursorA", {Address(instance), Address(cursorName)}, {ResourceName(cursorName)}}))
    {
        return HandleFrom<HCURSOR>(*result);
    }
    return HandleFrom<HCURSOR>(0x20000 + Address(cursorName));
}

HWND WINAPI FakeCreateWindowExA(DWORD extendedStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                                int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter(
            {"CreateWindowExA",
             {Number(extendedStyle), Address(className), Address(windowName), Number(style), Number(x), Number(y),
              Number(width), Number(height), Address(parent), Address(menu), Address(instance), Address(parameter)},
             {TextOrNull(className), TextOrNull(windowName)}}))
    {
        return HandleFrom<HWND>(*result);
    }
    return fake::Windows().createdWindow;
}

BOOL WINAPI FakeGetWindowRect(HWND window, LPRECT rect)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"GetWindowRect", {Address(window), Address(rect)}}))
    {
        return static_cast<BOOL>(*result);
    }
    *rect = fake::Windows().windowRect;
    return TRUE;
}

BOOL WINAPI FakeGetClientRect(HWND window, LPRECT rect)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"GetClientRect", {Address(window), Address(rect)}}))
    {
        return static_cast<BOOL>(*result);
    }
    *rect = fake::Windows().clientRect;
    return TRUE;
}

BOOL WINAPI FakeMoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter(
            {"MoveWindow", {Address(window), Number(x), Number(y), Number(width), Number(height), Number(repaint)}}))
    {
        return static_cast<BOOL>(*result);
    }
    return TRUE;
}

BOOL WINAPI FakeShowWindow(HWND window, int showCommand)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"ShowWindow", {Address(window), Number(showCommand)}}))
    {
        return static_cast<BOOL>(*result);
    }
    return FALSE;
}

BOOL WINAPI FakeDestroyWindow(HWND window)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"DestroyWindow", {Address(window)}}))
    {
        return static_cast<BOOL>(*result);
    }
    const fake::WindowsState& windows = fake::Windows();
    if (windows.destroySendsNcDestroy && windows.registeredClass && windows.registeredClass->lpfnWndProc != nullptr)
    {
        const fake::ProgramScope programScope;
        windows.registeredClass->lpfnWndProc(window, WM_NCDESTROY, 0, 0);
    }
    return TRUE;
}

LRESULT WINAPI FakeDefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"DefWindowProcA",
                             {Address(window), Number(message), Number(static_cast<LONGLONG>(wParam)),
                              Number(static_cast<LONGLONG>(lParam))}}))
    {
        return static_cast<LRESULT>(*result);
    }
    return 0;
}

VOID WINAPI FakePostQuitMessage(int exitCode)
{
    const fake::FakeScope fakeScope;
    Enter({"PostQuitMessage", {Number(exitCode)}});
    MSG quit{};
    quit.message = WM_QUIT;
    quit.wParam = static_cast<WPARAM>(exitCode);
    fake::Windows().messageQueue.push_back(quit);
}

int WINAPI FakeMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"MessageBoxA",
                             {Address(owner), Address(text), Address(caption), Number(type)},
                             {TextOrNull(text), TextOrNull(caption)}}))
    {
        return static_cast<int>(*result);
    }
    return (type & MB_YESNO) == MB_YESNO ? IDNO : IDOK;
}

BOOL WINAPI FakePeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage)
{
    const fake::FakeScope fakeScope;
    if (auto result =
            Enter({"PeekMessageA",
                   {Address(message), Address(window), Number(filterMin), Number(filterMax), Number(removeMessage)}}))
    {
        return static_cast<BOOL>(*result);
    }
    std::deque<MSG>& queue = fake::Windows().messageQueue;
    if (queue.empty())
    {
        return FALSE;
    }
    *message = queue.front();
    if (removeMessage == PM_REMOVE)
    {
        queue.pop_front();
    }
    return TRUE;
}

BOOL WINAPI FakeTranslateMessage(const MSG* message)
{
    const fake::FakeScope fakeScope;
    Enter({"TranslateMessage", {Address(message), Number(message->message)}});
    return FALSE;
}

LRESULT WINAPI FakeDispatchMessageA(const MSG* message)
{
    const fake::FakeScope fakeScope;
    Enter({"DispatchMessageA", {Address(message), Number(message->message)}});
    if (fake::Windows().onDispatch)
    {
        const fake::ProgramScope programScope;
        fake::Windows().onDispatch(*message);
    }
    return 0;
}

SHORT WINAPI FakeGetAsyncKeyState(int virtualKey)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"GetAsyncKeyState", {Number(virtualKey)}}))
    {
        return static_cast<SHORT>(*result);
    }
    const std::map<int, SHORT>& keys = fake::Windows().keyStates;
    auto found = keys.find(virtualKey);
    return found == keys.end() ? SHORT{0} : found->second;
}

HWND WINAPI FakeGetForegroundWindow()
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"GetForegroundWindow", {}}))
    {
        return HandleFrom<HWND>(*result);
    }
    return fake::Windows().foregroundWindow;
}

HDC WINAPI FakeGetDC(HWND window)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"GetDC", {Address(window)}}))
    {
        return HandleFrom<HDC>(*result);
    }
    return fake::Windows().deviceContext;
}

int WINAPI FakeReleaseDC(HWND window, HDC deviceContext)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"ReleaseDC", {Address(window), Address(deviceContext)}}))
    {
        return static_cast<int>(*result);
    }
    return 1;
}

VOID WINAPI FakeOutputDebugStringA(LPCSTR text)
{
    const fake::FakeScope fakeScope;
    Enter({"OutputDebugStringA", {Address(text)}, {TextOrNull(text)}});
}

DWORD WINAPI FakeFormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                                DWORD size, va_list* arguments)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"FormatMessageA",
                             {Number(flags), Address(source), Number(messageId), Number(languageId), Address(buffer),
                              Number(size), Address(arguments)}}))
    {
        return static_cast<DWORD>(*result);
    }
    return FormatMessageA(flags, source, messageId, languageId, buffer, size, arguments);
}

HLOCAL WINAPI FakeLocalFree(HLOCAL memory)
{
    const fake::FakeScope fakeScope;
    Enter({"LocalFree", {Address(memory)}});
    return LocalFree(memory);
}

BOOL WINAPI FakeQueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"QueryPerformanceFrequency", {Address(frequency)}}))
    {
        return static_cast<BOOL>(*result);
    }
    frequency->QuadPart = fake::Windows().counterFrequency;
    return TRUE;
}

BOOL WINAPI FakeQueryPerformanceCounter(LARGE_INTEGER* count)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"QueryPerformanceCounter", {Address(count)}}))
    {
        return static_cast<BOOL>(*result);
    }
    fake::WindowsState& windows = fake::Windows();
    if (!windows.counterValues.empty())
    {
        windows.lastCounterValue = windows.counterValues.front();
        windows.counterValues.pop_front();
    }
    count->QuadPart = windows.lastCounterValue;
    return TRUE;
}

HMODULE WINAPI FakeLoadLibraryA(LPCSTR fileName)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"LoadLibraryA", {Address(fileName)}, {TextOrNull(fileName)}}))
    {
        return HandleFrom<HMODULE>(*result);
    }
    return fake::Windows().openGlLibrary;
}

FARPROC WINAPI FakeGetProcAddress(HMODULE module, LPCSTR procName)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"GetProcAddress", {Address(module), Address(procName)}, {TextOrNull(procName)}}))
    {
        return HandleFrom<FARPROC>(*result);
    }
    const std::map<std::string, FARPROC>& exports = fake::Windows().libraryExports;
    auto found = exports.find(procName);
    return found == exports.end() ? nullptr : found->second;
}

BOOL WINAPI FakeFreeLibrary(HMODULE module)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"FreeLibrary", {Address(module)}}))
    {
        return static_cast<BOOL>(*result);
    }
    return TRUE;
}

HANDLE WINAPI FakeCreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                              DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"CreateFileA",
                             {Address(fileName), Number(access), Number(shareMode), Address(security),
                              Number(creationDisposition), Number(flagsAndAttributes), Address(templateFile)},
                             {TextOrNull(fileName)}}))
    {
        return HandleFrom<HANDLE>(*result);
    }
    return CreateFileA(fileName, access, shareMode, security, creationDisposition, flagsAndAttributes, templateFile);
}

BOOL WINAPI FakeGetFileSizeEx(HANDLE file, PLARGE_INTEGER size)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"GetFileSizeEx", {Address(file), Address(size)}}))
    {
        return static_cast<BOOL>(*result);
    }
    const BOOL succeeded = GetFileSizeEx(file, size);
    if (succeeded && fake::Windows().fileSizeOverride)
    {
        size->QuadPart = *fake::Windows().fileSizeOverride;
    }
    return succeeded;
}

BOOL WINAPI FakeReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped)
{
    const fake::FakeScope fakeScope;
    if (auto result =
            Enter({"ReadFile",
                   {Address(file), Address(buffer), Number(bytesToRead), Address(bytesRead), Address(overlapped)}}))
    {
        return static_cast<BOOL>(*result);
    }
    return ReadFile(file, buffer, bytesToRead, bytesRead, overlapped);
}

BOOL WINAPI FakeCloseHandle(HANDLE object)
{
    const fake::FakeScope fakeScope;
    // The real handle is closed even when a failure is scripted, so that tests leak nothing.
    const BOOL closed = CloseHandle(object);
    if (auto result = Enter({"CloseHandle", {Address(object)}}))
    {
        return static_cast<BOOL>(*result);
    }
    return closed;
}

int WINAPI FakeChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* descriptor)
{
    const fake::FakeScope fakeScope;
    fake::Windows().chosenPixelFormat = *descriptor;
    if (auto result = Enter({"ChoosePixelFormat", {Address(deviceContext), Address(descriptor)}}))
    {
        return static_cast<int>(*result);
    }
    return fake::Windows().pixelFormatIndex;
}

BOOL WINAPI FakeSetPixelFormat(HDC deviceContext, int format, const PIXELFORMATDESCRIPTOR* descriptor)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"SetPixelFormat", {Address(deviceContext), Number(format), Address(descriptor)}}))
    {
        return static_cast<BOOL>(*result);
    }
    return TRUE;
}

BOOL WINAPI FakeSwapBuffers(HDC deviceContext)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"SwapBuffers", {Address(deviceContext)}}))
    {
        return static_cast<BOOL>(*result);
    }
    return deviceContext != nullptr ? TRUE : FALSE;
}

HGLRC WINAPI FakewglCreateContext(HDC deviceContext)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"wglCreateContext", {Address(deviceContext)}}))
    {
        return HandleFrom<HGLRC>(*result);
    }
    return fake::Windows().renderingContext;
}

BOOL WINAPI FakewglMakeCurrent(HDC deviceContext, HGLRC renderingContext)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"wglMakeCurrent", {Address(deviceContext), Address(renderingContext)}}))
    {
        return static_cast<BOOL>(*result);
    }
    fake::Windows().currentContext = renderingContext;
    return TRUE;
}

BOOL WINAPI FakewglDeleteContext(HGLRC renderingContext)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"wglDeleteContext", {Address(renderingContext)}}))
    {
        return static_cast<BOOL>(*result);
    }
    return TRUE;
}

HGLRC WINAPI FakewglGetCurrentContext()
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"wglGetCurrentContext", {}}))
    {
        return HandleFrom<HGLRC>(*result);
    }
    return fake::Windows().currentContext;
}

PROC WINAPI FakewglGetProcAddress(LPCSTR name)
{
    const fake::FakeScope fakeScope;
    if (auto result = Enter({"wglGetProcAddress", {Address(name)}, {TextOrNull(name)}}))
    {
        return HandleFrom<PROC>(*result);
    }
    const std::map<std::string, std::uintptr_t>& overrides = fake::OpenGl().procAddressOverrides;
    auto found = overrides.find(name);
    const std::uintptr_t address = found != overrides.end() ? found->second : fake::FakeEntryPoint(name);
    if (address == 0)
    {
        SetLastError(ERROR_PROC_NOT_FOUND);
    }
    return reinterpret_cast<PROC>(address);
}

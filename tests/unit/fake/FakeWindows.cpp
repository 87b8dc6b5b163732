// Fakes of the user32, kernel32, gdi32 and WGL functions. Window and message functions are
// simulated; the file and error-text functions pass through to the real ones unless a
// result is scripted, so that tests can read real files.
#include "fake/FakeFunctions.h"
#include "fake/FakeRecorder.h"

#include <cstring>

using fake::Address;
using fake::Enter;
using fake::HandleFrom;
using fake::ScriptedOr;
using fake::TextOrNull;

namespace
{
// The wide parameter takes DWORD, UINT, int and BOOL without loss. Message parameters beyond 2^53
// may be rounded in the record.
double Number(LONGLONG value)
{
    return static_cast<double>(value);
}

// Resource names may be small integers (MAKEINTRESOURCE) rather than strings.
std::optional<std::string> ResourceName(LPCSTR name)
{
    // Such a name is no address and must not be read as text: IDC_ARROW is the number 32512 in a
    // pointer. It is then recorded only as a numeric argument. A null name takes this branch too,
    // since its upper bits are 0.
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
    // Stored before any script is consulted, so the class is known even when the registration is
    // scripted to fail. FakeDestroyWindow later calls the window procedure found here. The strings
    // are not copied, only the pointers to them.
    fake::Windows().registeredClass = *windowClass;
    return ScriptedOr<ATOM>({"RegisterClassExA", {Address(windowClass)}, {TextOrNull(windowClass->lpszClassName)}},
                            [] { return ATOM{0xC001}; });
}

BOOL WINAPI FakeUnregisterClassA(LPCSTR className, HINSTANCE instance)
{
    const fake::FakeScope fakeScope;
    // The name is read as a string, so it has to be a string or null, not a class atom. The stored
    // class stays in place, and tests can still inspect it afterwards.
    return ScriptedOr<BOOL>({"UnregisterClassA", {Address(className), Address(instance)}, {TextOrNull(className)}},
                            [] { return TRUE; });
}

HICON WINAPI FakeLoadIconA(HINSTANCE instance, LPCSTR iconName)
{
    const fake::FakeScope fakeScope;
    // Icons and cursors start from different offsets, so that one resource number gives two
    // distinct handles: 32512 (0x7F00) becomes 0x17F00 here and 0x27F00 for a cursor.
    return ScriptedOr<HICON>({"LoadIconA", {Address(instance), Address(iconName)}, {ResourceName(iconName)}},
                             [&] { return HandleFrom<HICON>(0x10000 + Address(iconName)); });
}

HCURSOR WINAPI FakeLoadCursorA(HINSTANCE instance, LPCSTR cursorName)
{
    const fake::FakeScope fakeScope;
    return ScriptedOr<HCURSOR>({"LoadCursorA", {Address(instance), Address(cursorName)}, {ResourceName(cursorName)}},
                               [&] { return HandleFrom<HCURSOR>(0x20000 + Address(cursorName)); });
}

HWND WINAPI FakeCreateWindowExA(DWORD extendedStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                                int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter)
{
    const fake::FakeScope fakeScope;
    // The arguments keep the order of the parameters: width and height are at indices 6 and 7, the
    // creation parameter at 11. The fake itself sends no WM_NCCREATE or WM_CREATE to the window
    // procedure.
    return ScriptedOr<HWND>(
        {"CreateWindowExA",
         {Number(extendedStyle), Address(className), Address(windowName), Number(style), Number(x), Number(y),
          Number(width), Number(height), Address(parent), Address(menu), Address(instance), Address(parameter)},
         {TextOrNull(className), TextOrNull(windowName)}},
        [] { return fake::Windows().createdWindow; });
}

BOOL WINAPI FakeGetWindowRect(HWND window, LPRECT rect)
{
    const fake::FakeScope fakeScope;
    // Runs only without a scripted result, so any scripted value, even TRUE, leaves the caller's
    // rectangle as it was.
    const auto unscripted = [&]
    {
        *rect = fake::Windows().windowRect;
        return TRUE;
    };
    return ScriptedOr<BOOL>({"GetWindowRect", {Address(window), Address(rect)}}, unscripted);
}

BOOL WINAPI FakeGetClientRect(HWND window, LPRECT rect)
{
    const fake::FakeScope fakeScope;
    // By default the client area is 800 by 600 and the window 806 by 629 (906 - 100 and 679 - 50),
    // which leaves 6 and 29 pixels for the frame.
    const auto unscripted = [&]
    {
        *rect = fake::Windows().clientRect;
        return TRUE;
    };
    return ScriptedOr<BOOL>({"GetClientRect", {Address(window), Address(rect)}}, unscripted);
}

BOOL WINAPI FakeMoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    const fake::FakeScope fakeScope;
    return ScriptedOr<BOOL>(
        {"MoveWindow", {Address(window), Number(x), Number(y), Number(width), Number(height), Number(repaint)}},
        [] { return TRUE; });
}

BOOL WINAPI FakeShowWindow(HWND window, int showCommand)
{
    const fake::FakeScope fakeScope;
    // FALSE is no failure here: it says that the window was hidden before.
    return ScriptedOr<BOOL>({"ShowWindow", {Address(window), Number(showCommand)}}, [] { return FALSE; });
}

BOOL WINAPI FakeDestroyWindow(HWND window)
{
    const fake::FakeScope fakeScope;
    const auto unscripted = [&]
    {
        const fake::WindowsState& windows = fake::Windows();
        // The message is sent after DestroyWindow has been recorded and before it returns, so the
        // calls that the window procedure makes follow it in the list. A scripted result sends
        // nothing, as if the window had not been destroyed.
        if (windows.destroySendsNcDestroy && windows.registeredClass && windows.registeredClass->lpfnWndProc != nullptr)
        {
            const fake::ProgramScope programScope;
            windows.registeredClass->lpfnWndProc(window, WM_NCDESTROY, 0, 0);
        }
        return TRUE;
    };
    return ScriptedOr<BOOL>({"DestroyWindow", {Address(window)}}, unscripted);
}

LRESULT WINAPI FakeDefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const fake::FakeScope fakeScope;
    return ScriptedOr<LRESULT>({"DefWindowProcA",
                                {Address(window), Number(message), Number(static_cast<LONGLONG>(wParam)),
                                 Number(static_cast<LONGLONG>(lParam))}},
                               [] { return LRESULT{0}; });
}

VOID WINAPI FakePostQuitMessage(int exitCode)
{
    const fake::FakeScope fakeScope;
    // There is no result to script, but scripted errors and actions still apply. WM_QUIT is queued
    // in any case, behind the messages already waiting and behind those that an action adds.
    Enter({"PostQuitMessage", {Number(exitCode)}});
    MSG quit{};
    quit.message = WM_QUIT;
    quit.wParam = static_cast<WPARAM>(exitCode);
    fake::Windows().messageQueue.push_back(quit);
}

int WINAPI FakeMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    const fake::FakeScope fakeScope;
    // Without a script a yes/no question is answered with no: MB_YESNO | MB_ICONERROR is 0x14, the
    // mask leaves 4, and the answer is IDNO. A test that needs a yes scripts IDYES.
    return ScriptedOr<int>({"MessageBoxA",
                            {Address(owner), Address(text), Address(caption), Number(type)},
                            {TextOrNull(text), TextOrNull(caption)}},
                           [&] { return (type & MB_YESNO) == MB_YESNO ? IDNO : IDOK; });
}

BOOL WINAPI FakePeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage)
{
    const fake::FakeScope fakeScope;
    const auto unscripted = [&]
    {
        // The window and the filter range are recorded but select nothing; the front message is
        // handed out whatever they say.
        std::deque<MSG>& queue = fake::Windows().messageQueue;
        // An empty queue leaves the caller's message untouched.
        if (queue.empty())
        {
            return FALSE;
        }
        *message = queue.front();
        // With PM_NOREMOVE the message stays in front, and the next call hands out the same one.
        if (removeMessage == PM_REMOVE)
        {
            queue.pop_front();
        }
        return TRUE;
    };
    return ScriptedOr<BOOL>(
        {"PeekMessageA",
         {Address(message), Address(window), Number(filterMin), Number(filterMax), Number(removeMessage)}},
        unscripted);
}

BOOL WINAPI FakeTranslateMessage(const MSG* message)
{
    const fake::FakeScope fakeScope;
    // A message loop may reuse one MSG, so the address cannot tell the messages apart; the message
    // number is recorded at index 1 for that.
    Enter({"TranslateMessage", {Address(message), Number(message->message)}});
    return FALSE;
}

LRESULT WINAPI FakeDispatchMessageA(const MSG* message)
{
    const fake::FakeScope fakeScope;
    Enter({"DispatchMessageA", {Address(message), Number(message->message)}});
    // The registered window procedure is not called from here. A test that wants it to see the
    // message calls it from onDispatch.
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
    const auto unscripted = [&]
    {
        // A key that is not listed reads as 0, which means up. For a key held down the test sets
        // the top bit, as in static_cast<SHORT>(0x8000).
        const std::map<int, SHORT>& keys = fake::Windows().keyStates;
        auto found = keys.find(virtualKey);
        return found == keys.end() ? SHORT{0} : found->second;
    };
    return ScriptedOr<SHORT>({"GetAsyncKeyState", {Number(virtualKey)}}, unscripted);
}

HWND WINAPI FakeGetForegroundWindow()
{
    const fake::FakeScope fakeScope;
    // This value is separate from createdWindow, though both start as 0x3000: a test that changes
    // one has to change the other if the program's window is to stay in front.
    return ScriptedOr<HWND>({"GetForegroundWindow", {}}, [] { return fake::Windows().foregroundWindow; });
}

HDC WINAPI FakeGetDC(HWND window)
{
    const fake::FakeScope fakeScope;
    return ScriptedOr<HDC>({"GetDC", {Address(window)}}, [] { return fake::Windows().deviceContext; });
}

int WINAPI FakeReleaseDC(HWND window, HDC deviceContext)
{
    const fake::FakeScope fakeScope;
    // 1 means released. The fake keeps no balance with GetDC, so a test checks the pairing through
    // the recorded calls.
    return ScriptedOr<int>({"ReleaseDC", {Address(window), Address(deviceContext)}}, [] { return 1; });
}

VOID WINAPI FakeOutputDebugStringA(LPCSTR text)
{
    const fake::FakeScope fakeScope;
    // DebuggerOutput looks for exactly this function name and reads the first text.
    Enter({"OutputDebugStringA", {Address(text)}, {TextOrNull(text)}});
}

DWORD WINAPI FakeFormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                                DWORD size, va_list* arguments)
{
    const fake::FakeScope fakeScope;
    // The real function is meant here: the renames of FakeSeam.h apply to the program's core, not
    // to the fakes.
    const auto unscripted = [&]
    { return FormatMessageA(flags, source, messageId, languageId, buffer, size, arguments); };
    return ScriptedOr<DWORD>({"FormatMessageA",
                              {Number(flags), Address(source), Number(messageId), Number(languageId), Address(buffer),
                               Number(size), Address(arguments)}},
                             unscripted);
}

HLOCAL WINAPI FakeLocalFree(HLOCAL memory)
{
    const fake::FakeScope fakeScope;
    Enter({"LocalFree", {Address(memory)}});
    // Freed for real whatever is scripted, because FormatMessageA can hand out a block that it
    // allocated itself (FORMAT_MESSAGE_ALLOCATE_BUFFER). A scripted result is used up without
    // effect.
    return LocalFree(memory);
}

BOOL WINAPI FakeQueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    const fake::FakeScope fakeScope;
    const auto unscripted = [&]
    {
        // At the default of 10,000,000 counts per second, a step of 160,000 between two counter
        // values is 16 ms.
        frequency->QuadPart = fake::Windows().counterFrequency;
        return TRUE;
    };
    return ScriptedOr<BOOL>({"QueryPerformanceFrequency", {Address(frequency)}}, unscripted);
}

BOOL WINAPI FakeQueryPerformanceCounter(LARGE_INTEGER* count)
{
    const fake::FakeScope fakeScope;
    const auto unscripted = [&]
    {
        fake::WindowsState& windows = fake::Windows();
        // Each unscripted call takes one value. With 100 and 250 listed, the third call reads 250
        // again, so time stands still rather than jumping back; with nothing listed from the start
        // it reads 0.
        if (!windows.counterValues.empty())
        {
            windows.lastCounterValue = windows.counterValues.front();
            windows.counterValues.pop_front();
        }
        count->QuadPart = windows.lastCounterValue;
        return TRUE;
    };
    return ScriptedOr<BOOL>({"QueryPerformanceCounter", {Address(count)}}, unscripted);
}

HMODULE WINAPI FakeLoadLibraryA(LPCSTR fileName)
{
    const fake::FakeScope fakeScope;
    // Every file name gets the same handle; the name itself can be checked in the recorded text.
    return ScriptedOr<HMODULE>({"LoadLibraryA", {Address(fileName)}, {TextOrNull(fileName)}},
                               [] { return fake::Windows().openGlLibrary; });
}

FARPROC WINAPI FakeGetProcAddress(HMODULE module, LPCSTR procName)
{
    const fake::FakeScope fakeScope;
    const auto unscripted = [&]
    {
        // The module is recorded but not compared. A name that is not listed gives null and leaves
        // the last-error code alone.
        const std::map<std::string, FARPROC>& exports = fake::Windows().libraryExports;
        auto found = exports.find(procName);
        return found == exports.end() ? nullptr : found->second;
    };
    return ScriptedOr<FARPROC>({"GetProcAddress", {Address(module), Address(procName)}, {TextOrNull(procName)}},
                               unscripted);
}

BOOL WINAPI FakeFreeLibrary(HMODULE module)
{
    const fake::FakeScope fakeScope;
    return ScriptedOr<BOOL>({"FreeLibrary", {Address(module)}}, [] { return TRUE; });
}

HANDLE WINAPI FakeCreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                              DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile)
{
    const fake::FakeScope fakeScope;
    // A scripted result opens no file. To script a failure use -1, which HandleFrom turns into
    // INVALID_HANDLE_VALUE; 0 would give a null handle instead.
    const auto unscripted = [&] {
        return CreateFileA(fileName, access, shareMode, security, creationDisposition, flagsAndAttributes,
                           templateFile);
    };
    return ScriptedOr<HANDLE>({"CreateFileA",
                               {Address(fileName), Number(access), Number(shareMode), Address(security),
                                Number(creationDisposition), Number(flagsAndAttributes), Address(templateFile)},
                               {TextOrNull(fileName)}},
                              unscripted);
}

BOOL WINAPI FakeGetFileSizeEx(HANDLE file, PLARGE_INTEGER size)
{
    const fake::FakeScope fakeScope;
    const auto unscripted = [&]
    {
        // The real query comes first, so a bad handle still fails when an override is set. The
        // override changes only the reported size: reading still yields the file's real bytes.
        const BOOL succeeded = GetFileSizeEx(file, size);
        if (succeeded && fake::Windows().fileSizeOverride)
        {
            size->QuadPart = *fake::Windows().fileSizeOverride;
        }
        return succeeded;
    };
    return ScriptedOr<BOOL>({"GetFileSizeEx", {Address(file), Address(size)}}, unscripted);
}

BOOL WINAPI FakeReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped)
{
    const fake::FakeScope fakeScope;
    // A scripted result fills neither the buffer nor the count of bytes read.
    return ScriptedOr<BOOL>(
        {"ReadFile", {Address(file), Address(buffer), Number(bytesToRead), Address(bytesRead), Address(overlapped)}},
        [&] { return ReadFile(file, buffer, bytesToRead, bytesRead, overlapped); });
}

BOOL WINAPI FakeCloseHandle(HANDLE object)
{
    const fake::FakeScope fakeScope;
    // The real handle is closed even when a failure is scripted, so that tests leak nothing.
    const BOOL closed = CloseHandle(object);
    // The real close has already happened by now, so it cannot overwrite a last-error code that is
    // scripted for this call.
    return ScriptedOr<BOOL>({"CloseHandle", {Address(object)}}, [&] { return closed; });
}

int WINAPI FakeChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* descriptor)
{
    const fake::FakeScope fakeScope;
    // Copied before the script is consulted, so the requested format can be checked even when the
    // choice is scripted to fail. The descriptor must not be null.
    fake::Windows().chosenPixelFormat = *descriptor;
    return ScriptedOr<int>({"ChoosePixelFormat", {Address(deviceContext), Address(descriptor)}},
                           [] { return fake::Windows().pixelFormatIndex; });
}

BOOL WINAPI FakeSetPixelFormat(HDC deviceContext, int format, const PIXELFORMATDESCRIPTOR* descriptor)
{
    const fake::FakeScope fakeScope;
    return ScriptedOr<BOOL>({"SetPixelFormat", {Address(deviceContext), Number(format), Address(descriptor)}},
                            [] { return TRUE; });
}

BOOL WINAPI FakeSwapBuffers(HDC deviceContext)
{
    const fake::FakeScope fakeScope;
    // A null device context fails without a script, but sets no last-error code.
    return ScriptedOr<BOOL>({"SwapBuffers", {Address(deviceContext)}},
                            [&] { return deviceContext != nullptr ? TRUE : FALSE; });
}

HGLRC WINAPI FakewglCreateContext(HDC deviceContext)
{
    const fake::FakeScope fakeScope;
    return ScriptedOr<HGLRC>({"wglCreateContext", {Address(deviceContext)}},
                             [] { return fake::Windows().renderingContext; });
}

BOOL WINAPI FakewglMakeCurrent(HDC deviceContext, HGLRC renderingContext)
{
    const fake::FakeScope fakeScope;
    const auto unscripted = [&]
    {
        // Only an unscripted call changes the current context; a scripted result, even TRUE, keeps
        // the previous one. Passing null releases the context, and wglGetCurrentContext then
        // returns null.
        fake::Windows().currentContext = renderingContext;
        return TRUE;
    };
    return ScriptedOr<BOOL>({"wglMakeCurrent", {Address(deviceContext), Address(renderingContext)}}, unscripted);
}

BOOL WINAPI FakewglDeleteContext(HGLRC renderingContext)
{
    const fake::FakeScope fakeScope;
    // The current context stays as wglMakeCurrent left it; deleting a context does not clear it.
    return ScriptedOr<BOOL>({"wglDeleteContext", {Address(renderingContext)}}, [] { return TRUE; });
}

HGLRC WINAPI FakewglGetCurrentContext()
{
    const fake::FakeScope fakeScope;
    return ScriptedOr<HGLRC>({"wglGetCurrentContext", {}}, [] { return fake::Windows().currentContext; });
}

PROC WINAPI FakewglGetProcAddress(LPCSTR name)
{
    const fake::FakeScope fakeScope;
    const auto unscripted = [&]
    {
        const std::map<std::string, std::uintptr_t>& overrides = fake::OpenGl().procAddressOverrides;
        // An override wins even when it is 0, which is how a test makes a single function missing.
        // It can also hold values such as 1, 2, 3 or -1, which some drivers return instead of
        // null.
        auto found = overrides.find(name);
        const std::uintptr_t address = found != overrides.end() ? found->second : fake::FakeEntryPoint(name);
        if (address == 0)
        {
            // This runs after the scripted errors are applied and replaces a code given by
            // SetsLastError alone. To leave another code behind, script the result as well, as
            // Fails(0, code) does.
            SetLastError(ERROR_PROC_NOT_FOUND);
        }
        return reinterpret_cast<PROC>(address);
    };
    return ScriptedOr<PROC>({"wglGetProcAddress", {Address(name)}, {TextOrNull(name)}}, unscripted);
}

#pragma once

// Every function of Windows, OpenGL 1.1 and the C heap that the program's core calls and the unit
// tests fake, written once: user32, kernel32, gdi32 and WGL, OpenGL 1.1, then malloc and free.
// Each row gives the calling convention, the return type, the name and the parameters of the
// real prototype. FakeFunctions.h declares a fake named Fake<name> from each row and checks it
// against the real function; FakeSeam.h renames the real name to it. The renames cannot come
// from a macro, so CMake writes them from this list (FakeRenames.cmake), reading the name from
// the line that opens each row: a row starts on its own line with `X(`.
#define KRV_FAKE_FUNCTIONS(X)                                                                                          \
    X(WINAPI, ATOM, RegisterClassExA, (const WNDCLASSEXA* windowClass))                                                \
    X(WINAPI, BOOL, UnregisterClassA, (LPCSTR className, HINSTANCE instance))                                          \
    X(WINAPI, HICON, LoadIconA, (HINSTANCE instance, LPCSTR iconName))                                                 \
    X(WINAPI, HCURSOR, LoadCursorA, (HINSTANCE instance, LPCSTR cursorName))                                           \
    X(WINAPI, HWND, CreateWindowExA,                                                                                   \
      (DWORD extendedStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,     \
       HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter))                                                 \
    X(WINAPI, BOOL, GetWindowRect, (HWND window, LPRECT rect))                                                         \
    X(WINAPI, BOOL, GetClientRect, (HWND window, LPRECT rect))                                                         \
    X(WINAPI, BOOL, MoveWindow, (HWND window, int x, int y, int width, int height, BOOL repaint))                      \
    X(WINAPI, BOOL, ShowWindow, (HWND window, int showCommand))                                                        \
    X(WINAPI, BOOL, DestroyWindow, (HWND window))                                                                      \
    X(WINAPI, LRESULT, DefWindowProcA, (HWND window, UINT message, WPARAM wParam, LPARAM lParam))                      \
    X(WINAPI, VOID, PostQuitMessage, (int exitCode))                                                                   \
    X(WINAPI, int, MessageBoxA, (HWND owner, LPCSTR text, LPCSTR caption, UINT type))                                  \
    X(WINAPI, BOOL, PeekMessageA, (LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage))    \
    X(WINAPI, BOOL, TranslateMessage, (const MSG* message))                                                            \
    X(WINAPI, LRESULT, DispatchMessageA, (const MSG* message))                                                         \
    X(WINAPI, SHORT, GetAsyncKeyState, (int virtualKey))                                                               \
    X(WINAPI, HWND, GetForegroundWindow, ())                                                                           \
    X(WINAPI, HDC, GetDC, (HWND window))                                                                               \
    X(WINAPI, int, ReleaseDC, (HWND window, HDC deviceContext))                                                        \
    X(WINAPI, VOID, OutputDebugStringA, (LPCSTR text))                                                                 \
    X(WINAPI, DWORD, FormatMessageA,                                                                                   \
      (DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size, va_list * arguments)) \
    X(WINAPI, HLOCAL, LocalFree, (HLOCAL memory))                                                                      \
    X(WINAPI, BOOL, QueryPerformanceFrequency, (LARGE_INTEGER * frequency))                                            \
    X(WINAPI, BOOL, QueryPerformanceCounter, (LARGE_INTEGER * count))                                                  \
    X(WINAPI, HMODULE, LoadLibraryA, (LPCSTR fileName))                                                                \
    X(WINAPI, FARPROC, GetProcAddress, (HMODULE module, LPCSTR procName))                                              \
    X(WINAPI, BOOL, FreeLibrary, (HMODULE module))                                                                     \
    X(WINAPI, HANDLE, CreateFileA,                                                                                     \
      (LPCSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security, DWORD creationDisposition,      \
       DWORD flagsAndAttributes, HANDLE templateFile))                                                                 \
    X(WINAPI, BOOL, GetFileSizeEx, (HANDLE file, PLARGE_INTEGER size))                                                 \
    X(WINAPI, BOOL, ReadFile,                                                                                          \
      (HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped))                     \
    X(WINAPI, BOOL, CloseHandle, (HANDLE object))                                                                      \
    X(WINAPI, int, ChoosePixelFormat, (HDC deviceContext, const PIXELFORMATDESCRIPTOR* descriptor))                    \
    X(WINAPI, BOOL, SetPixelFormat, (HDC deviceContext, int format, const PIXELFORMATDESCRIPTOR* descriptor))          \
    X(WINAPI, BOOL, SwapBuffers, (HDC deviceContext))                                                                  \
    X(WINAPI, HGLRC, wglCreateContext, (HDC deviceContext))                                                            \
    X(WINAPI, BOOL, wglMakeCurrent, (HDC deviceContext, HGLRC renderingContext))                                       \
    X(WINAPI, BOOL, wglDeleteContext, (HGLRC renderingContext))                                                        \
    X(WINAPI, HGLRC, wglGetCurrentContext, ())                                                                         \
    X(WINAPI, PROC, wglGetProcAddress, (LPCSTR name))                                                                  \
    X(APIENTRY, GLenum, glGetError, ())                                                                                \
    X(APIENTRY, void, glEnable, (GLenum capability))                                                                   \
    X(APIENTRY, void, glDisable, (GLenum capability))                                                                  \
    X(APIENTRY, void, glDepthMask, (GLboolean flag))                                                                   \
    X(APIENTRY, void, glDepthFunc, (GLenum function))                                                                  \
    X(APIENTRY, void, glClearColor, (GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha))                     \
    X(APIENTRY, void, glClearDepth, (GLclampd depth))                                                                  \
    X(APIENTRY, void, glClear, (GLbitfield mask))                                                                      \
    X(APIENTRY, void, glBlendFunc, (GLenum sourceFactor, GLenum destinationFactor))                                    \
    X(APIENTRY, void, glFrontFace, (GLenum mode))                                                                      \
    X(APIENTRY, void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const GLvoid* indices))                \
    X(APIENTRY, void, glGetBooleanv, (GLenum name, GLboolean * values))                                                \
    X(__cdecl, void*, malloc, (std::size_t size))                                                                      \
    X(__cdecl, void, free, (void* block))

#pragma once

// Recording fakes of the Windows and OpenGL functions that the program calls, with the same
// prototypes and calling conventions as the real ones. FakeSeam.h renames the real names to
// these when the program's core is built for the unit tests. Each fake opens a fake::FakeScope
// on its first line, so that its bookkeeping is not taken for the program's allocations.
#include <windows.h>

#include <GL/gl.h>

#include <cstddef>

// user32
ATOM WINAPI FakeRegisterClassExA(const WNDCLASSEXA* windowClass);
BOOL WINAPI FakeUnregisterClassA(LPCSTR className, HINSTANCE instance);
HICON WINAPI FakeLoadIconA(HINSTANCE instance, LPCSTR iconName);
HCURSOR WINAPI FakeLoadCursorA(HINSTANCE instance, LPCSTR cursorName);
HWND WINAPI FakeCreateWindowExA(DWORD extendedStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                                int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter);
BOOL WINAPI FakeGetWindowRect(HWND window, LPRECT rect);
BOOL WINAPI FakeGetClientRect(HWND window, LPRECT rect);
BOOL WINAPI FakeMoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL WINAPI FakeShowWindow(HWND window, int showCommand);
BOOL WINAPI FakeDestroyWindow(HWND window);
LRESULT WINAPI FakeDefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
VOID WINAPI FakePostQuitMessage(int exitCode);
int WINAPI FakeMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
BOOL WINAPI FakePeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage);
BOOL WINAPI FakeTranslateMessage(const MSG* message);
LRESULT WINAPI FakeDispatchMessageA(const MSG* message);
SHORT WINAPI FakeGetAsyncKeyState(int virtualKey);
HWND WINAPI FakeGetForegroundWindow();
HDC WINAPI FakeGetDC(HWND window);
int WINAPI FakeReleaseDC(HWND window, HDC deviceContext);

// kernel32
VOID WINAPI FakeOutputDebugStringA(LPCSTR text);
DWORD WINAPI FakeFormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                                DWORD size, va_list* arguments);
HLOCAL WINAPI FakeLocalFree(HLOCAL memory);
BOOL WINAPI FakeQueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL WINAPI FakeQueryPerformanceCounter(LARGE_INTEGER* count);
HMODULE WINAPI FakeLoadLibraryA(LPCSTR fileName);
FARPROC WINAPI FakeGetProcAddress(HMODULE module, LPCSTR procName);
BOOL WINAPI FakeFreeLibrary(HMODULE module);
HANDLE WINAPI FakeCreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                              DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
BOOL WINAPI FakeGetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
BOOL WINAPI FakeReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
BOOL WINAPI FakeCloseHandle(HANDLE object);

// gdi32 and WGL
int WINAPI FakeChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* descriptor);
BOOL WINAPI FakeSetPixelFormat(HDC deviceContext, int format, const PIXELFORMATDESCRIPTOR* descriptor);
BOOL WINAPI FakeSwapBuffers(HDC deviceContext);
HGLRC WINAPI FakewglCreateContext(HDC deviceContext);
BOOL WINAPI FakewglMakeCurrent(HDC deviceContext, HGLRC renderingContext);
BOOL WINAPI FakewglDeleteContext(HGLRC renderingContext);
HGLRC WINAPI FakewglGetCurrentContext();
PROC WINAPI FakewglGetProcAddress(LPCSTR name);

// OpenGL 1.1, linked directly by the program
GLenum APIENTRY FakeglGetError();
void APIENTRY FakeglEnable(GLenum capability);
void APIENTRY FakeglDisable(GLenum capability);
void APIENTRY FakeglDepthMask(GLboolean flag);
void APIENTRY FakeglDepthFunc(GLenum function);
void APIENTRY FakeglClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
void APIENTRY FakeglClearDepth(GLclampd depth);
void APIENTRY FakeglClear(GLbitfield mask);
void APIENTRY FakeglBlendFunc(GLenum sourceFactor, GLenum destinationFactor);
void APIENTRY FakeglFrontFace(GLenum mode);
void APIENTRY FakeglDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices);
void APIENTRY FakeglGetBooleanv(GLenum name, GLboolean* values);

// C runtime heap (cdecl, like the real functions). A scripted result of 0 makes malloc fail;
// any other scripted value, or none, lets it allocate for real.
void* FakeMalloc(std::size_t size);
void FakeFree(void* block);

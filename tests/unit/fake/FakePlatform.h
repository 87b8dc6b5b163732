#pragma once

// What the unit tests see of the recording fakes: the calls made, in order, with their
// arguments; scripted results, last-error codes and OpenGL error codes per call; and the small
// amount of simulated state (messages, keys, counters, OpenGL names) the fakes keep.
#include <windows.h>

#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fake
{
struct Call
{
    std::string function{};
    // Every argument as a number: handles and pointers by address (null is 0), enums,
    // sizes and booleans by value, floats by value.
    std::vector<double> arguments{};
    // The string arguments in order; nullopt for a null string pointer.
    std::vector<std::optional<std::string>> texts{};
    // Data behind an array argument: the floats of a matrix upload, the bytes of a buffer
    // upload.
    std::vector<float> floats{};
    std::vector<unsigned char> bytes{};

    double Argument(std::size_t index) const;
    // The text argument, or "<null>" for a null string pointer.
    std::string Text(std::size_t index) const;
};

// What a fake does on its next calls. Each list is consumed one entry per call; once a list
// is used up the fake behaves normally again (succeeds, or passes through to the real
// function for the file and error-text functions).
class Script
{
public:
    // The results of the next calls, in order.
    Script& Returns(std::initializer_list<double> results);
    // The last-error codes the next calls leave behind, in order.
    Script& SetsLastError(std::initializer_list<DWORD> codes);
    // The OpenGL error codes the next calls raise (0: none), in order; glGetError returns
    // the first raised code and clears it, as a driver does.
    Script& RaisesGlError(std::initializer_list<GLenum> codes);
    // The next call returns failureResult and leaves lastError behind.
    Script& Fails(double failureResult, DWORD lastError);
    // Runs action on the next call, once it has been recorded and its scripted result and
    // errors applied: a test's way to change the conditions between two calls of the code
    // under test.
    Script& ThenRuns(std::function<void()> action);

    std::deque<double> results;
    std::deque<DWORD> lastErrors;
    std::deque<GLenum> glErrors;
    std::deque<std::function<void()>> actions;
};

// Starts every test from a clean slate: no calls, no scripts, default state.
void Reset();

Script& On(const std::string& function);

const std::vector<Call>& Calls();
std::vector<std::string> CallNames();
std::vector<Call> CallsTo(const std::string& function);
std::size_t CountOf(const std::string& function);
// The names of the calls recorded from index `from` on.
std::vector<std::string> CallNamesFrom(std::size_t from);

// The texts of every OutputDebugStringA call, and of every message box, in order.
std::vector<std::string> DebuggerOutput();
struct MessageBoxCall
{
    double owner = 0;
    std::string text;
    std::optional<std::string> caption;
    UINT type = 0;
};
std::vector<MessageBoxCall> MessageBoxes();

struct WindowsState
{
    // What RegisterClassExA was given.
    std::optional<WNDCLASSEXA> registeredClass;
    HWND createdWindow = reinterpret_cast<HWND>(0x3000);
    RECT windowRect{100, 50, 906, 679};
    RECT clientRect{0, 0, 800, 600};
    // Messages that PeekMessageA hands out, front first; PostQuitMessage appends WM_QUIT.
    std::deque<MSG> messageQueue;
    // Called by DispatchMessageA, when set.
    std::function<void(const MSG&)> onDispatch;
    // DestroyWindow sends WM_NCDESTROY to the registered window procedure, as Windows does.
    bool destroySendsNcDestroy = true;
    std::map<int, SHORT> keyStates;
    // The window in front, which receives the keyboard's input: by default the one that
    // CreateWindowExA makes.
    HWND foregroundWindow = reinterpret_cast<HWND>(0x3000);
    LONGLONG counterFrequency = 10'000'000;
    // Values that QueryPerformanceCounter hands out in order; the last one repeats.
    std::deque<LONGLONG> counterValues;
    LONGLONG lastCounterValue = 0;
    HDC deviceContext = reinterpret_cast<HDC>(0x4000);
    std::optional<PIXELFORMATDESCRIPTOR> chosenPixelFormat;
    int pixelFormatIndex = 7;
    HGLRC renderingContext = reinterpret_cast<HGLRC>(0x6000);
    HGLRC currentContext = nullptr;
    HMODULE openGlLibrary = reinterpret_cast<HMODULE>(0x5000);
    // What GetProcAddress finds in the OpenGL library, by name.
    std::map<std::string, FARPROC> libraryExports;
    // When set, GetFileSizeEx reports this size instead of the real one.
    std::optional<LONGLONG> fileSizeOverride;
};
WindowsState& Windows();

struct OpenGlState
{
    // What wglGetProcAddress returns for a name instead of the fake entry point.
    std::map<std::string, std::uintptr_t> procAddressOverrides;
    GLboolean shaderCompiler = GL_TRUE;
    // False for a context before OpenGL 4.1 without GL_ARB_ES2_compatibility: the query of
    // GL_SHADER_COMPILER then raises GL_INVALID_ENUM and writes nothing.
    bool knowsShaderCompilerQuery = true;
    // Compile and link statuses handed out one per query, GL_TRUE once used up.
    std::deque<GLint> compileStatuses;
    std::deque<GLint> linkStatuses;
    std::string shaderInfoLog;
    std::string programInfoLog;
    std::map<std::string, GLint> uniformLocations{
        {"g_transform_localToWorld", 0}, {"g_transform_worldToView", 1}, {"g_transform_viewToScreen", 2}};
    GLuint nextName = 1;
    // When set, glCreateShader / glCreateProgram return 0 without an error.
    bool createShaderReturnsZero = false;
    bool createProgramReturnsZero = false;
    GLenum pendingError = 0;
    std::set<GLuint> liveBuffers;
    std::set<GLuint> liveVertexArrays;
    std::set<GLuint> liveShaders;
    std::set<GLuint> livePrograms;
};
OpenGlState& OpenGl();

// The C heap as the core uses it; malloc and free are recorded calls as well.
struct HeapState
{
    // Blocks that malloc handed out and free has not given back yet.
    std::set<std::uintptr_t> liveBlocks;
    // When set, malloc fills each block with this byte before handing it out, as memory that
    // held something else before: what the program did not write is then never a NUL by chance.
    std::optional<unsigned char> fillNewBlocks;
};
HeapState& Heap();

// The program's allocations: every malloc, and every operator new in the test programs that
// link support/AllocationFailures.cpp, made outside the fakes' own code (whose bookkeeping is
// neither counted nor failed). One of them can be planned to fail; support/AllocationFailures.h
// is the tests' way to plan it. Reset leaves this alone.
struct AllocationPlan
{
    // How many allocations succeed before the one that fails; -1: none is planned to fail.
    int successesBeforeFailure = -1;
    // When not 0, only allocations of this many bytes count towards the planned failure.
    std::size_t failingSize = 0;
    // Every allocation of the program counted so far.
    std::size_t counted = 0;
    // How many calls the fakes had recorded when the planned allocation failed.
    std::size_t callsRecordedAtFailure = 0;
    // The byte counts of the last allocations, each at its number modulo the array's length:
    // recording them must allocate nothing.
    std::array<std::size_t, 64> recentSizes{};
};
AllocationPlan& Allocations();

// Counts one allocation of the program, of `size` bytes, and says whether it is the one planned
// to fail; inside a fake's own code it does neither and says no. It allocates nothing itself.
bool ProgramAllocationFails(std::size_t size);

// The fake entry point that wglGetProcAddress hands out for a name, or 0.
std::uintptr_t FakeEntryPoint(const std::string& name);
} // namespace fake

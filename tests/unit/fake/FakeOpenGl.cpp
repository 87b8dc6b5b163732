// Fakes of the OpenGL functions: the 1.1 entry points that the program links directly, and
// the later ones that wglGetProcAddress hands out. They keep just enough state (names,
// statuses, logs, the pending error) for the program's checks to see what a driver would say.
#include "fake/FakeFunctions.h"
#include "fake/FakeRecorder.h"

#include "graphics/OpenGlFunctionList.h"

#include <algorithm>
#include <cstring>

using fake::Address;
using fake::Call;
using fake::Enter;
using fake::ScriptedOr;

namespace
{
// Widens a GL integer or float to the double that a recorded argument holds. Passing through a
// parameter also makes the conversion legal inside the braced lists below, where turning a
// non-constant integer into a double would be a narrowing error. Every 32-bit value stays exact.
double Number(double value)
{
    return value;
}

fake::OpenGlState& Gl()
{
    return fake::OpenGl();
}

// All kinds of object draw from the one counter, nextName, so a buffer and a vertex array made in
// the same run get different names. With nextName at 5 and a count of 3, the caller gets 5, 6 and
// 7, and the next object made gets 8. A count of zero or less writes nothing.
void GenerateNames(GLsizei count, GLuint* names, std::set<GLuint>& live)
{
    for (GLsizei index = 0; index < count; ++index)
    {
        names[index] = Gl().nextName++;
        live.insert(names[index]);
    }
}

// Erasing a name that is not in the set does nothing, so zero or a name deleted twice passes
// silently, as it does in OpenGL.
void DeleteNames(GLsizei count, const GLuint* names, std::set<GLuint>& live)
{
    for (GLsizei index = 0; index < count; ++index)
    {
        live.erase(names[index]);
    }
}

// OpenGL counts the terminating null in the log length but reports 0 when there is no log: "bad"
// gives 4, an empty log gives 0.
GLint LogLength(const std::string& log)
{
    return log.empty() ? 0 : static_cast<GLint>(log.size() + 1);
}

// Cuts the log to fit and always terminates what it writes: "error" with a bufferSize of 4 becomes
// "err" and a null, with a length of 3, since the null is not counted. Without a usable buffer it
// returns early and leaves length untouched as well.
void CopyLog(const std::string& log, GLsizei bufferSize, GLsizei* length, GLchar* buffer)
{
    if (bufferSize <= 0 || buffer == nullptr)
    {
        return;
    }
    // The check above keeps bufferSize at 1 or more; a zero would turn into a huge size here once
    // the -1 is cast to unsigned.
    const std::size_t copied = std::min(log.size(), static_cast<std::size_t>(bufferSize - 1));
    std::memcpy(buffer, log.data(), copied);
    buffer[copied] = '\0';
    if (length != nullptr)
    {
        *length = static_cast<GLsizei>(copied);
    }
}

// Each query uses up one queued status, and an empty queue means success, so a test queues entries
// only up to the last failure it wants. With GL_TRUE and GL_FALSE queued, the second query fails
// and all later ones succeed. Asking twice about one object takes two entries.
GLint NextStatus(std::deque<GLint>& statuses)
{
    if (statuses.empty())
    {
        return GL_TRUE;
    }
    const GLint status = statuses.front();
    statuses.pop_front();
    return status;
}
} // namespace

GLenum APIENTRY FakeglGetError()
{
    const fake::FakeScope fakeScope;
    const auto unscripted = []
    {
        // Reading the error also clears it, so a loop that calls glGetError until it returns 0
        // comes to an end.
        const GLenum code = Gl().pendingError;
        Gl().pendingError = 0;
        return code;
    };
    return ScriptedOr<GLenum>({"glGetError", {}}, unscripted);
}

// The capability is recorded but not kept in the OpenGL state, so a test reads it from the
// recorded calls. The same goes for the fakes that follow, down to glDrawElements.
void APIENTRY FakeglEnable(GLenum capability)
{
    const fake::FakeScope fakeScope;
    Enter({"glEnable", {Number(capability)}});
}

void APIENTRY FakeglDisable(GLenum capability)
{
    const fake::FakeScope fakeScope;
    Enter({"glDisable", {Number(capability)}});
}

void APIENTRY FakeglDepthMask(GLboolean flag)
{
    const fake::FakeScope fakeScope;
    Enter({"glDepthMask", {Number(flag)}});
}

void APIENTRY FakeglDepthFunc(GLenum function)
{
    const fake::FakeScope fakeScope;
    Enter({"glDepthFunc", {Number(function)}});
}

void APIENTRY FakeglClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha)
{
    const fake::FakeScope fakeScope;
    Enter({"glClearColor", {Number(red), Number(green), Number(blue), Number(alpha)}});
}

void APIENTRY FakeglClearDepth(GLclampd depth)
{
    const fake::FakeScope fakeScope;
    Enter({"glClearDepth", {Number(depth)}});
}

void APIENTRY FakeglClear(GLbitfield mask)
{
    const fake::FakeScope fakeScope;
    Enter({"glClear", {Number(mask)}});
}

void APIENTRY FakeglBlendFunc(GLenum sourceFactor, GLenum destinationFactor)
{
    const fake::FakeScope fakeScope;
    Enter({"glBlendFunc", {Number(sourceFactor), Number(destinationFactor)}});
}

void APIENTRY FakeglFrontFace(GLenum mode)
{
    const fake::FakeScope fakeScope;
    Enter({"glFrontFace", {Number(mode)}});
}

// The indices are recorded by address and never read: with an element buffer bound, the pointer is
// a byte offset, not memory that can be dereferenced.
void APIENTRY FakeglDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices)
{
    const fake::FakeScope fakeScope;
    Enter({"glDrawElements", {Number(mode), Number(count), Number(type), Address(indices)}});
}

// Answers only GL_SHADER_COMPILER. For any other name the call is recorded and the caller's values
// stay as they were.
void APIENTRY FakeglGetBooleanv(GLenum name, GLboolean* values)
{
    const fake::FakeScope fakeScope;
    Enter({"glGetBooleanv", {Number(name), Address(values)}});
    if (name != GL_SHADER_COMPILER)
    {
        return;
    }
    // Stands in for a driver that rejects the query. The error is set only if none is pending,
    // because the first error must survive until glGetError reads it.
    if (!Gl().knowsShaderCompilerQuery)
    {
        // A failed command changes nothing behind its pointers.
        if (Gl().pendingError == 0)
        {
            Gl().pendingError = GL_INVALID_ENUM;
        }
        return;
    }
    *values = Gl().shaderCompiler;
}

// The later entry points, handed out by wglGetProcAddress.
namespace
{
// This fake and the later ones have internal linkage, so code elsewhere reaches them only through
// the addresses that FakeEntryPoint returns.
void APIENTRY Fake_glActiveTexture(GLenum texture)
{
    const fake::FakeScope fakeScope;
    Enter({"glActiveTexture", {Number(texture)}});
}

void APIENTRY Fake_glAttachShader(GLuint program, GLuint shader)
{
    const fake::FakeScope fakeScope;
    Enter({"glAttachShader", {Number(program), Number(shader)}});
}

void APIENTRY Fake_glBindBuffer(GLenum target, GLuint buffer)
{
    const fake::FakeScope fakeScope;
    Enter({"glBindBuffer", {Number(target), Number(buffer)}});
}

void APIENTRY Fake_glBindVertexArray(GLuint array)
{
    const fake::FakeScope fakeScope;
    Enter({"glBindVertexArray", {Number(array)}});
}

void APIENTRY Fake_glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    const fake::FakeScope fakeScope;
    Call call{"glBufferData", {Number(target), Number(static_cast<double>(size)), Address(data), Number(usage)}};
    // The contents are copied because the caller may free or reuse its memory once the call
    // returns. Null data, which only reserves storage, leaves the recorded bytes empty.
    if (data != nullptr && size > 0)
    {
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        call.bytes.assign(bytes, bytes + size);
    }
    Enter(std::move(call));
}

// Compiling decides nothing here; the outcome is taken from compileStatuses when glGetShaderiv
// asks for it.
void APIENTRY Fake_glCompileShader(GLuint shader)
{
    const fake::FakeScope fakeScope;
    Enter({"glCompileShader", {Number(shader)}});
}

GLuint APIENTRY Fake_glCreateProgram()
{
    const fake::FakeScope fakeScope;
    // The name is made and tracked inside the lambda, so livePrograms changes only when ScriptedOr
    // runs it. The zero that signals failure neither uses up a name nor counts as live.
    const auto unscripted = []() -> GLuint
    {
        if (Gl().createProgramReturnsZero)
        {
            return 0;
        }
        const GLuint name = Gl().nextName++;
        Gl().livePrograms.insert(name);
        return name;
    };
    return ScriptedOr<GLuint>({"glCreateProgram", {}}, unscripted);
}

GLuint APIENTRY Fake_glCreateShader(GLenum type)
{
    const fake::FakeScope fakeScope;
    const auto unscripted = []() -> GLuint
    {
        if (Gl().createShaderReturnsZero)
        {
            return 0;
        }
        const GLuint name = Gl().nextName++;
        Gl().liveShaders.insert(name);
        return name;
    };
    return ScriptedOr<GLuint>({"glCreateShader", {Number(type)}}, unscripted);
}

void APIENTRY Fake_glDeleteBuffers(GLsizei n, const GLuint* buffers)
{
    const fake::FakeScope fakeScope;
    Call call{"glDeleteBuffers", {Number(n), Address(buffers)}};
    // Adds the first name after the count and the address, so a test can tell which buffer was
    // deleted. With n at 2, both names leave the live set but only the first is recorded.
    if (n > 0)
    {
        call.arguments.push_back(Number(buffers[0]));
    }
    Enter(std::move(call));
    DeleteNames(n, buffers, Gl().liveBuffers);
}

void APIENTRY Fake_glDeleteProgram(GLuint program)
{
    const fake::FakeScope fakeScope;
    Enter({"glDeleteProgram", {Number(program)}});
    Gl().livePrograms.erase(program);
}

void APIENTRY Fake_glDeleteVertexArrays(GLsizei n, const GLuint* arrays)
{
    const fake::FakeScope fakeScope;
    Call call{"glDeleteVertexArrays", {Number(n), Address(arrays)}};
    if (n > 0)
    {
        call.arguments.push_back(Number(arrays[0]));
    }
    Enter(std::move(call));
    DeleteNames(n, arrays, Gl().liveVertexArrays);
}

// The name leaves liveShaders at once, whether or not the shader is still attached to a program.
void APIENTRY Fake_glDeleteShader(GLuint shader)
{
    const fake::FakeScope fakeScope;
    Enter({"glDeleteShader", {Number(shader)}});
    Gl().liveShaders.erase(shader);
}

void APIENTRY Fake_glEnableVertexAttribArray(GLuint index)
{
    const fake::FakeScope fakeScope;
    Enter({"glEnableVertexAttribArray", {Number(index)}});
}

void APIENTRY Fake_glGenBuffers(GLsizei n, GLuint* buffers)
{
    const fake::FakeScope fakeScope;
    // The names must be generated before the call is recorded, because the record includes the
    // first of them. With n at 0 it records 0 and does not read the array.
    GenerateNames(n, buffers, Gl().liveBuffers);
    Enter({"glGenBuffers", {Number(n), Address(buffers), Number(n > 0 ? buffers[0] : 0)}});
}

void APIENTRY Fake_glGenVertexArrays(GLsizei n, GLuint* arrays)
{
    const fake::FakeScope fakeScope;
    GenerateNames(n, arrays, Gl().liveVertexArrays);
    Enter({"glGenVertexArrays", {Number(n), Address(arrays), Number(n > 0 ? arrays[0] : 0)}});
}

void APIENTRY Fake_glGetProgramInfoLog(GLuint program, GLsizei bufSize, GLsizei* length, GLchar* infoLog)
{
    const fake::FakeScope fakeScope;
    Enter({"glGetProgramInfoLog", {Number(program), Number(bufSize), Address(length), Address(infoLog)}});
    CopyLog(Gl().programInfoLog, bufSize, length, infoLog);
}

// The status comes from the queue in the order of the queries, whichever program is asked about,
// while the log length can be read repeatedly without using anything up. Other parameter names
// leave params untouched.
void APIENTRY Fake_glGetProgramiv(GLuint program, GLenum pname, GLint* params)
{
    const fake::FakeScope fakeScope;
    Enter({"glGetProgramiv", {Number(program), Number(pname), Address(params)}});
    if (pname == GL_INFO_LOG_LENGTH)
    {
        *params = LogLength(Gl().programInfoLog);
    }
    else if (pname == GL_LINK_STATUS)
    {
        *params = NextStatus(Gl().linkStatuses);
    }
}

void APIENTRY Fake_glGetShaderInfoLog(GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog)
{
    const fake::FakeScope fakeScope;
    Enter({"glGetShaderInfoLog", {Number(shader), Number(bufSize), Address(length), Address(infoLog)}});
    CopyLog(Gl().shaderInfoLog, bufSize, length, infoLog);
}

void APIENTRY Fake_glGetShaderiv(GLuint shader, GLenum pname, GLint* params)
{
    const fake::FakeScope fakeScope;
    Enter({"glGetShaderiv", {Number(shader), Number(pname), Address(params)}});
    if (pname == GL_INFO_LOG_LENGTH)
    {
        *params = LogLength(Gl().shaderInfoLog);
    }
    else if (pname == GL_COMPILE_STATUS)
    {
        *params = NextStatus(Gl().compileStatuses);
    }
}

GLint APIENTRY Fake_glGetUniformLocation(GLuint program, const GLchar* name)
{
    const fake::FakeScope fakeScope;
    const auto unscripted = [&]
    {
        // A name that was not registered gives -1, as for an inactive uniform; 0 would be a valid
        // location. The lookup builds a std::string from the name, so it must not be null here.
        const std::map<std::string, GLint>& locations = Gl().uniformLocations;
        auto found = locations.find(name);
        return found == locations.end() ? -1 : found->second;
    };
    return ScriptedOr<GLint>({"glGetUniformLocation", {Number(program), Address(name)}, {fake::TextOrNull(name)}},
                             unscripted);
}

void APIENTRY Fake_glLinkProgram(GLuint program)
{
    const fake::FakeScope fakeScope;
    Enter({"glLinkProgram", {Number(program)}});
}

void APIENTRY Fake_glShaderSource(GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length)
{
    const fake::FakeScope fakeScope;
    Call call{"glShaderSource", {Number(shader), Number(count), Address(string), Address(length)}};
    // Keeps one text per source string, in order. The length array is recorded by address only,
    // and its values do not affect the texts.
    for (GLsizei index = 0; index < count; ++index)
    {
        call.texts.push_back(fake::TextOrNull(string[index]));
    }
    Enter(std::move(call));
}

// Opens no FakeScope of its own, so the caller must have one open already. The copy takes count
// vectors of width floats each: a count of 2 with a width of 3 records 6 floats.
void RecordUniformVector(const char* function, GLint location, GLsizei count, const GLfloat* value, int width)
{
    Call call{function, {Number(location), Number(count), Address(value)}};
    if (value != nullptr && count > 0)
    {
        call.floats.assign(value, value + count * width);
    }
    Enter(std::move(call));
}

void APIENTRY Fake_glUniform1fv(GLint location, GLsizei count, const GLfloat* value)
{
    const fake::FakeScope fakeScope;
    RecordUniformVector("glUniform1fv", location, count, value, 1);
}

void APIENTRY Fake_glUniform2fv(GLint location, GLsizei count, const GLfloat* value)
{
    const fake::FakeScope fakeScope;
    RecordUniformVector("glUniform2fv", location, count, value, 2);
}

void APIENTRY Fake_glUniform3fv(GLint location, GLsizei count, const GLfloat* value)
{
    const fake::FakeScope fakeScope;
    RecordUniformVector("glUniform3fv", location, count, value, 3);
}

void APIENTRY Fake_glUniform4fv(GLint location, GLsizei count, const GLfloat* value)
{
    const fake::FakeScope fakeScope;
    RecordUniformVector("glUniform4fv", location, count, value, 4);
}

void APIENTRY Fake_glUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)
{
    const fake::FakeScope fakeScope;
    Call call{"glUniformMatrix4fv", {Number(location), Number(count), Number(transpose), Address(value)}};
    if (value != nullptr && count > 0)
    {
        // A matrix has 16 floats, so a count of 2 records 32. They stay in the caller's order, and
        // transpose is recorded but not applied.
        call.floats.assign(value, value + count * 16);
    }
    Enter(std::move(call));
}

void APIENTRY Fake_glUseProgram(GLuint program)
{
    const fake::FakeScope fakeScope;
    Enter({"glUseProgram", {Number(program)}});
}

// With a buffer bound, pointer is a byte offset into it, so it is recorded as a number and never
// followed.
void APIENTRY Fake_glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                         const void* pointer)
{
    const fake::FakeScope fakeScope;
    Enter({"glVertexAttribPointer",
           {Number(index), Number(size), Number(type), Number(normalized), Number(stride), Address(pointer)}});
}

// The address is held as an integer so that functions of different types fit in one table.
struct EntryPoint
{
    const char* name;
    std::uintptr_t address;
};

// Built from the program's own list, so a fake whose prototype drifts from it fails to compile.
#define KRV_FAKE_ENTRY_POINT(returnType, name, parameters)                                                             \
    EntryPoint{#name, reinterpret_cast<std::uintptr_t>(static_cast<name##Function>(&Fake_##name))},
// A function added to the program's list needs a Fake_ function of the same name above, or this
// table does not compile.
const EntryPoint kEntryPoints[] = {KRV_OPENGL_FUNCTIONS(KRV_FAKE_ENTRY_POINT)};
#undef KRV_FAKE_ENTRY_POINT
} // namespace

namespace fake
{
// Matches the whole name, case included. An unknown name gives 0, the counterpart of the null that
// wglGetProcAddress returns for a function the driver lacks.
std::uintptr_t FakeEntryPoint(const std::string& name)
{
    for (const EntryPoint& entry : kEntryPoints)
    {
        if (name == entry.name)
        {
            return entry.address;
        }
    }
    return 0;
}
} // namespace fake

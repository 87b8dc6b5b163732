#include "graphics/ShaderStages.h"

#include "diagnostics/ErrorReports.h"
#include "graphics/BuildStatus.h"
#include "graphics/OpenGlFunctions.h"

#include <cstdlib>
#include <limits>
#include <utility>

namespace
{
// The compile check's two queries, on the shader.
void GetShaderParameter(GLuint shader, GLenum name, GLint* value)
{
    glGetShaderiv(shader, name, value);
}

void GetShaderInfoLog(GLuint shader, GLsizei bufferSize, GLchar* log)
{
    glGetShaderInfoLog(shader, bufferSize, nullptr, log);
}

// A stage's shader type and its report sentences, which differ between the two stages in one
// word (fragment, vertex). A failed OpenGL call adds ": " and the error code's text to its
// sentence.
struct ShaderStage
{
    GLenum type;
    const char* createShaderSentence;
    const char* shaderSourceSentence;
    const char* compileSentence;
    // The compile log and status, and their sentences.
    BuildStatusQuery compileStatus;
    const char* attachSentence;
    const char* deleteSentence;
};

// Each sentence is written out whole, so that the report a user sees can be found as it stands.
// The rows follow the fields of ShaderStage and BuildStatusQuery.
constexpr ShaderStage kFragmentStage = {
    GL_FRAGMENT_SHADER,
    "OpenGL failed to get an unused fragment shader ID",
    "OpenGL failed to set the fragment shader source code",
    "OpenGL failed to compile the fragment shader source code",
    {
        GetShaderParameter,
        GetShaderInfoLog,
        GL_COMPILE_STATUS,
        "OpenGL failed to get the length of the fragment shader compilation info",
        "OpenGL failed to get compilation info of the fragment shader source code",
        "OpenGL failed to find out if compilation of the fragment shader source code succeeded",
        "The fragment shader failed to compile",
        "for the compilation info of the fragment shader source code",
        "Failed to copy the compilation info of the fragment shader",
    },
    "OpenGL failed to attach the fragment shader to the program",
    "OpenGL failed to delete the fragment shader ID",
};

constexpr ShaderStage kVertexStage = {
    GL_VERTEX_SHADER,
    "OpenGL failed to get an unused vertex shader ID",
    "OpenGL failed to set the vertex shader source code",
    "OpenGL failed to compile the vertex shader source code",
    {
        GetShaderParameter,
        GetShaderInfoLog,
        GL_COMPILE_STATUS,
        "OpenGL failed to get the length of the vertex shader compilation info",
        "OpenGL failed to get compilation info of the vertex shader source code",
        "OpenGL failed to find out if compilation of the vertex shader source code succeeded",
        "The vertex shader failed to compile",
        "for the compilation info of the vertex shader source code",
        "Failed to copy the compilation info of the vertex shader",
    },
    "OpenGL failed to attach the vertex shader to the program",
    "OpenGL failed to delete the vertex shader ID",
};

const char* const kNoCompilerText =
    "Compiling shaders at run-time isn't supported on this implementation (this should never happen)";

// The source buffer holds the file and one NUL, and its length is a 32-bit count.
constexpr LONGLONG kLargestSourceFileSize = std::numeric_limits<std::uint32_t>::max() - 1;

// Reads the opened file: its size, a buffer of that size and one byte more, one read, and the
// terminator right after the bytes read. What was allocated stays in `source`.
bool ReadOpenedSource(HANDLE file, const char* path, char*& source, std::uint32_t& size, std::string* errorMessage)
{
    LARGE_INTEGER fileSize{};
    if (!GetFileSizeEx(file, &fileSize))
    {
        DescribeWithLastWindowsError(errorMessage, "Windows failed to get the size of shader");
        return false;
    }

    // A size whose count with the NUL does not fit 32 bits would wrap to a buffer too small
    // for what is read into it, or to a silently truncated text: refuse it instead.
    if (fileSize.QuadPart > kLargestSourceFileSize)
    {
        Describe(errorMessage,
                 [&]
                 {
                     return "The shader program " + std::string(path) + " is too large to read in (" +
                            std::to_string(fileSize.QuadPart) + " bytes)";
                 });
        return false;
    }

    size = static_cast<std::uint32_t>(fileSize.QuadPart) + 1;
    source = static_cast<char*>(malloc(size));
    if (source == nullptr)
    {
        Describe(
            errorMessage, [&]
            { return "Failed to allocate " + std::to_string(size) + " bytes to read in the shader program " + path; });
        return false;
    }

    // One byte more than the file holds is asked for; the read stops at the end of the file.
    DWORD bytesRead = 0;
    if (!ReadFile(file, source, size, &bytesRead, nullptr))
    {
        DescribeWithLastWindowsError(errorMessage, "Windows failed to read the contents of shader");
        free(source);
        source = nullptr;
        return false;
    }

    // A read that stops early (a file that shrank after its size was taken) gives fewer bytes
    // than the file held: the text ends after them, so that the compiler never sees the rest
    // of the buffer. A file that grew meanwhile keeps only the bytes of its size.
    source[bytesRead < size ? bytesRead : size - 1] = '\0';
    return true;
}

// Reads the source, creates the shader, compiles it, checks the compile and attaches the shader.
// Whatever is acquired stays in `source` and `shader`, which the caller's clean-up releases on
// every path.
bool BuildShader(const ShaderStage& stage, const Effect& effect, const char* path, char*& source, GLuint& shader)
{
    std::string errorMessage;
    std::uint32_t size = 0;
    if (!ReadShaderSource(path, source, size, &errorMessage))
    {
        ReportErrorDescribed(std::move(errorMessage), "A shader source file couldn't be read");
        return false;
    }

    shader = glCreateShader(stage.type);
    if (ReportErrorIfOpenGlFailed(stage.createShaderSentence))
    {
        return false;
    }
    if (shader == 0)
    {
        ReportErrorSentence(stage.createShaderSentence);
        return false;
    }

    // One NUL-terminated string, so no array of lengths.
    const GLchar* const sources[] = {source};
    glShaderSource(shader, 1, sources, nullptr);
    if (ReportErrorIfOpenGlFailed(stage.shaderSourceSentence))
    {
        return false;
    }

    glCompileShader(shader);
    if (ReportErrorIfOpenGlFailed(stage.compileSentence))
    {
        return false;
    }

    if (!CheckBuildStatus(stage.compileStatus, shader))
    {
        return false;
    }

    glAttachShader(effect.programId, shader);
    return !ReportErrorIfOpenGlFailed(stage.attachSentence);
}

bool LoadShaderStage(const ShaderStage& stage, const Effect& effect, const char* path)
{
    // NOTE: GL_SHADER_COMPILER is known from OpenGL 4.1 or GL_ARB_ES2_compatibility on; an
    // older context raises GL_INVALID_ENUM and leaves the value unchanged, and every desktop
    // context before 4.1 has a compiler. Hence the start value GL_TRUE. The query's error is
    // taken here, so that the next check does not blame it on creating the shader.
    GLboolean canCompile = GL_TRUE;
    glGetBooleanv(GL_SHADER_COMPILER, &canCompile);
    glGetError();
    if (canCompile == GL_FALSE)
    {
        ReportErrorSentence(kNoCompilerText);
        return false;
    }

    char* source = nullptr;
    GLuint shader = 0;
    const bool attached = BuildShader(stage, effect, path, source, shader);

    // Clean-up: the shader object goes in every case; an attached one lives on in the program.
    // A failed delete is reported but does not undo a successful attach.
    if (shader != 0)
    {
        glDeleteShader(shader);
        ReportErrorIfOpenGlFailed(stage.deleteSentence);
    }
    free(source);
    return attached;
}
} // namespace

bool ReadShaderSource(const char* path, char*& source, std::uint32_t& size, std::string* errorMessage)
{
    source = nullptr;

    const HANDLE file =
        CreateFileA(path, FILE_GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        // Nothing was opened, so nothing is closed.
        DescribeWithLastWindowsError(errorMessage, "Windows failed to open the shader file");
        return false;
    }

    const bool read = ReadOpenedSource(file, path, source, size, errorMessage);

    // The handle is closed once whenever the file was opened. After an earlier failure a
    // failed close changes nothing: the first text stands. After a good read it fails the
    // whole read, and the text read stays in `source` for the caller to free.
    const bool closed = CloseHandle(file) != FALSE;
    if (!closed && read)
    {
        DescribeWithLastWindowsError(errorMessage, "Windows failed to close the shader file handle");
        return false;
    }
    return read;
}

bool LoadFragmentShader(const Effect& effect, const char* path)
{
    return LoadShaderStage(kFragmentStage, effect, path);
}

bool LoadVertexShader(const Effect& effect, const char* path)
{
    return LoadShaderStage(kVertexStage, effect, path);
}

#include "graphics/Effect.h"

#include "diagnostics/ErrorReports.h"
#include "graphics/BuildStatus.h"
#include "graphics/EffectFile.h"
#include "graphics/OpenGlFunctions.h"
#include "graphics/ShaderStages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <ios>
#include <limits>
#include <memory>
#include <utility>

namespace
{
// The transform uniforms that frame rendering sets, looked up in this order after the link,
// with the report of each one's absence.
struct TransformUniform
{
    const char* name;
    GLint Effect::*location;
    const char* missingSentence;
};

constexpr TransformUniform kTransformUniforms[] = {
    {"g_transform_localToWorld", &Effect::localToWorldLocation,
     "OpenGL failed to find the Uniform g_transform_localToWorld"},
    {"g_transform_worldToView", &Effect::worldToViewLocation,
     "OpenGL failed to find the Uniform g_transform_worldToView"},
    {"g_transform_viewToScreen", &Effect::viewToScreenLocation,
     "OpenGL failed to find the Uniform g_transform_viewToScreen"},
};

// Report sentences; a failed OpenGL call adds ": " and the error code's text.
const char* const kCreateProgramSentence = "OpenGL failed to create a program";
const char* const kLinkSentence = "OpenGL failed to link the program";
// Shown when the text that names the effect file and its problem could not be composed.
const char* const kUnusableEffectFileSentence = "An effect file couldn't be used";

// The link check's two queries, on the program.
void GetProgramParameter(GLuint program, GLenum name, GLint* value)
{
    glGetProgramiv(program, name, value);
}

void GetProgramInfoLog(GLuint program, GLsizei bufferSize, GLchar* log)
{
    glGetProgramInfoLog(program, bufferSize, nullptr, log);
}

// The link log and status, and their sentences, in the order of the fields of BuildStatusQuery.
constexpr BuildStatusQuery kLinkStatus = {
    GetProgramParameter,
    GetProgramInfoLog,
    GL_LINK_STATUS,
    "OpenGL failed to get the length of the program link info",
    "OpenGL failed to get link info of the program",
    "OpenGL failed to find out if linking of the program succeeded",
    "The program failed to link",
    "for the link info of the program",
    "Failed to copy the link info of the program",
};

struct FreeDeleter
{
    void operator()(char* block) const { free(block); }
};
using HeapBuffer = std::unique_ptr<char, FreeDeleter>;

// Each location is stored at once; a missing uniform is reported, keeps -1 and fails nothing,
// since frame rendering passes -1 on and OpenGL ignores it. No glGetError follows a lookup.
void LookUpTransformUniforms(Effect& effect)
{
    for (const TransformUniform& uniform : kTransformUniforms)
    {
        effect.*uniform.location = glGetUniformLocation(effect.programId, uniform.name);
        if (effect.*uniform.location == -1)
        {
            ReportErrorSentence(uniform.missingSentence);
        }
    }
}

// What the effect file's bytes may count at most: a size_t for the buffer and a streamsize for
// the read.
constexpr std::uintmax_t kLargestEffectFileSize =
    std::min<std::uintmax_t>(std::numeric_limits<std::size_t>::max(), std::numeric_limits<std::streamsize>::max());

// Reads the opened effect file whole into `bytes` (left empty for an empty file).
bool ReadEffectBytes(std::ifstream& file, const char* effectPath, HeapBuffer& bytes, std::size_t& size,
                     std::string* errorMessage)
{
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    file.seekg(0, std::ios::beg);
    if (!file || end < 0)
    {
        Describe(errorMessage, [&] { return "Failed to get the size of the effect file " + std::string(effectPath); });
        return false;
    }
    if (static_cast<std::uintmax_t>(end) > kLargestEffectFileSize)
    {
        Describe(errorMessage,
                 [&]
                 {
                     return "The effect file " + std::string(effectPath) + " is too large to read in (" +
                            std::to_string(end) + " bytes)";
                 });
        return false;
    }

    size = static_cast<std::size_t>(end);
    if (size == 0)
    {
        return true;
    }

    bytes.reset(static_cast<char*>(malloc(size)));
    if (!bytes)
    {
        Describe(errorMessage,
                 [&] {
                     return "Failed to allocate " + std::to_string(size) + " bytes to read in the effect file " +
                            effectPath;
                 });
        return false;
    }

    file.read(bytes.get(), static_cast<std::streamsize>(size));
    const std::streamsize bytesRead = file.gcount();
    if (bytesRead != static_cast<std::streamsize>(size))
    {
        Describe(errorMessage,
                 [&]
                 {
                     return "Failed to read the whole effect file " + std::string(effectPath) + ": got " +
                            std::to_string(bytesRead) + " of its " + std::to_string(size) + " bytes";
                 });
        return false;
    }
    return true;
}

bool UseEffectFile(Effect& effect, const char* effectPath, std::string* errorMessage)
{
    // Binary, so that no newline translation touches the bytes.
    std::ifstream file(effectPath, std::ios::in | std::ios::binary);
    if (!file.is_open())
    {
        Describe(errorMessage, [&] { return "Failed to open the effect file " + std::string(effectPath); });
        return false;
    }

    HeapBuffer bytes;
    std::size_t size = 0;
    if (!ReadEffectBytes(file, effectPath, bytes, size, errorMessage))
    {
        return false;
    }

    EffectFileContents contents;
    std::string problem;
    if (!ParseEffectFile(bytes.get(), size, contents, errorMessage != nullptr ? &problem : nullptr))
    {
        // The problem stays empty when its own text could not be composed.
        Describe(errorMessage,
                 [&]
                 {
                     const std::string malformed = "The effect file " + std::string(effectPath) + " is malformed";
                     return problem.empty() ? malformed : malformed + ": " + problem;
                 });
        return false;
    }

    // The render states are stored before either stage is built, so that they are set even
    // when both fail. The stages report their own failures, and the link decides the outcome.
    effect.renderStates = contents.renderStates;
    LoadFragmentShader(effect, contents.fragmentPath);
    LoadVertexShader(effect, contents.vertexPath);

    bytes.reset();
    file.close();
    return true;
}
} // namespace

bool ReadEffectFile(Effect& effect, const char* effectPath, std::string* errorMessage)
{
    // Only the stream can throw, for its buffer when it opens the file, so before any stage is
    // built; the texts are composed where nothing escapes.
    try
    {
        return UseEffectFile(effect, effectPath, errorMessage);
    }
    catch (const std::exception&)
    {
        Describe(errorMessage, [&] { return "Ran out of memory reading the effect file " + std::string(effectPath); });
        return false;
    }
}

bool LoadEffect(Effect& effect, const char* effectPath)
{
    // The name is stored before anything is checked; shut-down deletes whatever it names.
    effect.programId = glCreateProgram();
    if (ReportErrorIfOpenGlFailed(kCreateProgramSentence))
    {
        return false;
    }
    if (effect.programId == 0)
    {
        ReportErrorSentence(kCreateProgramSentence);
        return false;
    }

    std::string errorMessage;
    if (!ReadEffectFile(effect, effectPath, &errorMessage))
    {
        ReportErrorDescribed(std::move(errorMessage), kUnusableEffectFileSentence);
        return false;
    }

    glLinkProgram(effect.programId);
    if (ReportErrorIfOpenGlFailed(kLinkSentence))
    {
        return false;
    }

    if (!CheckBuildStatus(kLinkStatus, effect.programId))
    {
        return false;
    }

    LookUpTransformUniforms(effect);
    return true;
}

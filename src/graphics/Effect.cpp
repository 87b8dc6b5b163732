#include "graphics/Effect.h"

#include "diagnostics/ErrorReports.h"
#include "graphics/BuildStatus.h"
#include "graphics/EffectFile.h"
#include "graphics/OpenGlFunctions.h"
#include "graphics/ShaderStages.h"
#include "graphics/WholeFile.h"

#include <string>
#include <utility>
#include <vector>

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

// Each failure to read the file is described with the path in its text.
void DescribeUnreadableEffectFile(const char* effectPath, const WholeFileRead& read, std::string* errorMessage)
{
    switch (read.failure)
    {
    case WholeFileFailure::None:
        return;
    case WholeFileFailure::Open:
        Describe(errorMessage, [&] { return "Failed to open the effect file " + std::string(effectPath); });
        return;
    case WholeFileFailure::Size:
        Describe(errorMessage, [&] { return "Failed to get the size of the effect file " + std::string(effectPath); });
        return;
    case WholeFileFailure::TooLarge:
        Describe(errorMessage,
                 [&]
                 {
                     return "The effect file " + std::string(effectPath) + " is too large to read in (" +
                            std::to_string(read.size) + " bytes)";
                 });
        return;
    case WholeFileFailure::Allocation:
        Describe(errorMessage,
                 [&] {
                     return "Failed to allocate " + std::to_string(read.size) + " bytes to read in the effect file " +
                            effectPath;
                 });
        return;
    case WholeFileFailure::Read:
        Describe(errorMessage,
                 [&]
                 {
                     return "Failed to read the whole effect file " + std::string(effectPath) + ": got " +
                            std::to_string(read.bytesRead) + " of its " + std::to_string(read.size) + " bytes";
                 });
        return;
    case WholeFileFailure::StreamMemory:
        Describe(errorMessage, [&] { return "Ran out of memory reading the effect file " + std::string(effectPath); });
        return;
    }
}
} // namespace

bool ReadEffectFile(Effect& effect, const char* effectPath, std::string* errorMessage)
{
    // The file buffer lives until the return, on every path; the paths point into it.
    std::vector<unsigned char> bytes;
    const WholeFileRead read = ReadWholeFile(effectPath, bytes);
    if (read.failure != WholeFileFailure::None)
    {
        DescribeUnreadableEffectFile(effectPath, read, errorMessage);
        return false;
    }

    EffectFileContents contents;
    std::string parseError;
    if (!ParseEffectFile(reinterpret_cast<const char*>(bytes.data()), bytes.size(), contents,
                         errorMessage != nullptr ? &parseError : nullptr))
    {
        // The parse's text stays empty when it could not be composed.
        Describe(errorMessage,
                 [&]
                 {
                     const std::string malformed = "The effect file " + std::string(effectPath) + " is malformed";
                     return parseError.empty() ? malformed : malformed + ": " + parseError;
                 });
        return false;
    }

    // The render states are stored before either stage is built, so that they are set even
    // when both fail. The stages report their own failures, and the link decides the outcome.
    effect.renderStates = contents.renderStates;
    LoadFragmentShader(effect, contents.fragmentPath);
    LoadVertexShader(effect, contents.vertexPath);
    return true;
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

// The shipped shaders and the effect loader on a real OpenGL context. Nothing here may make
// the loader report: every shader is first compiled and linked straight through the function
// table, and the loader only runs once that passed. A report all the same is closed by the
// watch and fails the test.
#include "integration/support/MessageBoxWatch.h"
#include "integration/support/RealOpenGlContext.h"
#include "unit/support/TemporaryFolder.h"

#include "diagnostics/ErrorReports.h"
#include "formats/EffectData.h"
#include "graphics/Effect.h"
#include "graphics/Mesh.h"
#include "graphics/OpenGlFunctions.h"
#include "graphics/ShaderStages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace
{
// The test runs in the source tree, so the shaders have the paths the program's effect files
// give them.
struct ShippedEffect
{
    const char* name;
    const char* fragmentPath;
    const char* vertexPath;
};

const ShippedEffect kShippedEffects[] = {
    {"mesh", "data/shaders/mesheffect.frag", "data/shaders/mesheffect.vert"},
    {"transparent", "data/shaders/transparentEffect.frag", "data/shaders/transparentEffect.vert"},
};

using GetAttribLocationFunction = GLint(APIENTRY*)(GLuint program, const GLchar* name);

std::string FileBytes(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The info log of a shader (glGetShaderiv, glGetShaderInfoLog) or of a program (glGetProgramiv,
// glGetProgramInfoLog).
template <typename Query, typename Fetch> std::string InfoLog(GLuint name, Query query, Fetch fetch)
{
    GLint length = 0;
    query(name, GL_INFO_LOG_LENGTH, &length);
    std::vector<GLchar> log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    fetch(name, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return log.data();
}

class EffectsOnARealContext : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(context.Failure(), "");
        ASSERT_TRUE(RealOpenGlContext::LoadFunctionTableDirectly());
        while (glGetError() != GL_NO_ERROR)
        {
        }
    }

    void TearDown() override
    {
        for (GLuint program : programs)
        {
            glDeleteProgram(program);
        }
    }

    // Compiles a source straight through the function table; 0 with the log on failure.
    GLuint CompileDirectly(GLenum type, const std::string& source, std::string& log)
    {
        const GLuint shader = glCreateShader(type);
        const GLchar* sources[] = {source.c_str()};
        glShaderSource(shader, 1, sources, nullptr);
        glCompileShader(shader);
        GLint status = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
        log = InfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
        if (status == GL_FALSE)
        {
            glDeleteShader(shader);
            return 0;
        }
        return shader;
    }

    // Links the shipped pair straight through the function table; 0 (and a test failure) when
    // either stage or the link fails.
    GLuint LinkDirectly(const ShippedEffect& effect)
    {
        std::string log;
        const GLuint fragment = CompileDirectly(GL_FRAGMENT_SHADER, FileBytes(effect.fragmentPath), log);
        EXPECT_NE(fragment, 0u) << effect.fragmentPath << ":\n" << log;
        const GLuint vertex = CompileDirectly(GL_VERTEX_SHADER, FileBytes(effect.vertexPath), log);
        EXPECT_NE(vertex, 0u) << effect.vertexPath << ":\n" << log;
        if (fragment == 0 || vertex == 0)
        {
            return 0;
        }
        const GLuint program = glCreateProgram();
        programs.push_back(program);
        glAttachShader(program, fragment);
        glAttachShader(program, vertex);
        glDeleteShader(fragment);
        glDeleteShader(vertex);
        glLinkProgram(program);
        GLint status = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &status);
        EXPECT_EQ(status, GL_TRUE) << effect.name << " effect:\n"
                                   << InfoLog(program, glGetProgramiv, glGetProgramInfoLog);
        return status == GL_TRUE ? program : 0;
    }

    MessageBoxWatch watch;
    RealOpenGlContext context;
    std::vector<GLuint> programs;
    TemporaryFolder folder;
};

TEST_F(EffectsOnARealContext, ContextIsTheExpectedVersion)
{
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    std::cout << "GL_VERSION " << version << ", GLSL "
              << reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION)) << "\n";
    // The ctest run held to OpenGL 3.0 sets this, and the context must then really be 3.0.
    if (const char* forced = std::getenv("MESA_GL_VERSION_OVERRIDE"))
    {
        EXPECT_THAT(version, StartsWith(forced));
    }
}

TEST_F(EffectsOnARealContext, ShippedStagesCompileCleanly)
{
    for (const ShippedEffect& effect : kShippedEffects)
    {
        for (const auto& [type, path] : {std::pair<GLenum, const char*>{GL_FRAGMENT_SHADER, effect.fragmentPath},
                                         std::pair<GLenum, const char*>{GL_VERTEX_SHADER, effect.vertexPath}})
        {
            std::string log;
            const GLuint shader = CompileDirectly(type, FileBytes(path), log);
            EXPECT_NE(shader, 0u) << path << ":\n" << log;
            EXPECT_EQ(log, "") << path;
            glDeleteShader(shader);
        }
    }
}

TEST_F(EffectsOnARealContext, AttributesAreZeroAndOne)
{
    const auto getAttribLocation =
        OpenGlFunctionFromAddress<GetAttribLocationFunction>(wglGetProcAddress("glGetAttribLocation"));
    ASSERT_NE(getAttribLocation, nullptr);
    for (const ShippedEffect& effect : kShippedEffects)
    {
        const GLuint program = LinkDirectly(effect);
        ASSERT_NE(program, 0u);
        EXPECT_EQ(getAttribLocation(program, "i_position"), 0) << effect.name;
        EXPECT_EQ(getAttribLocation(program, "i_colour"), 1) << effect.name;
    }
}

TEST_F(EffectsOnARealContext, LoadEffectFindsAllUniforms)
{
    for (const ShippedEffect& effect : kShippedEffects)
    {
        // Only a pair that is known to link goes through the loader, which would report (and
        // show a box) otherwise.
        const GLuint checked = LinkDirectly(effect);
        ASSERT_NE(checked, 0u) << effect.name;
        for (const char* uniform : {"g_transform_localToWorld", "g_transform_worldToView", "g_transform_viewToScreen"})
        {
            ASSERT_NE(glGetUniformLocation(checked, uniform), -1) << effect.name << " " << uniform;
        }

        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(EncodeEffectFile({effect.fragmentPath, effect.vertexPath, 0x0B}, bytes));
        const std::string effectPath =
            folder.Write(std::string(effect.name) + ".effect", std::string(bytes.begin(), bytes.end()) + "ignored");
        Effect loaded;
        ASSERT_TRUE(LoadEffect(loaded, effectPath.c_str())) << effect.name;
        programs.push_back(loaded.programId);

        EXPECT_NE(loaded.programId, 0u);
        EXPECT_EQ(loaded.renderStates, 0x0B);
        EXPECT_NE(loaded.localToWorldLocation, -1) << effect.name;
        EXPECT_NE(loaded.worldToViewLocation, -1) << effect.name;
        EXPECT_NE(loaded.viewToScreenLocation, -1) << effect.name;
        GLint linked = GL_FALSE;
        glGetProgramiv(loaded.programId, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    EXPECT_THAT(watch.Texts(), IsEmpty());
}

// Contexts before OpenGL 4.1 without GL_ARB_ES2_compatibility do not know GL_SHADER_COMPILER
// and raise GL_INVALID_ENUM for it; every desktop context compiles all the same.
TEST_F(EffectsOnARealContext, CompilerQueryFitsTheContext)
{
    const bool knowsTheQuery =
        RealOpenGlContext::VersionIsAtLeast(4, 1) || RealOpenGlContext::Offers("GL_ARB_ES2_compatibility");
    GLboolean canCompile = GL_FALSE;
    glGetBooleanv(GL_SHADER_COMPILER, &canCompile);
    const GLenum queryError = glGetError();
    std::cout << "the context " << (knowsTheQuery ? "knows" : "does not know") << " GL_SHADER_COMPILER\n";
    if (knowsTheQuery)
    {
        EXPECT_EQ(queryError, static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(canCompile, GL_TRUE);
    }
    else
    {
        EXPECT_EQ(queryError, static_cast<GLenum>(GL_INVALID_ENUM));
    }
    // The held-back run removes the extension, and the context must then really lack it.
    const char* removed = std::getenv("MESA_EXTENSION_OVERRIDE");
    if (removed != nullptr && std::string(removed).find("-GL_ARB_ES2_compatibility") != std::string::npos)
    {
        EXPECT_FALSE(knowsTheQuery);
    }
}

// On a context that knows the query and on one that does not (the held-back run).
TEST_F(EffectsOnARealContext, StagesAttachWhateverTheQuery)
{
    for (const ShippedEffect& effect : kShippedEffects)
    {
        Effect loaded;
        loaded.programId = glCreateProgram();
        programs.push_back(loaded.programId);

        EXPECT_TRUE(LoadFragmentShader(loaded, effect.fragmentPath)) << effect.name;
        EXPECT_TRUE(LoadVertexShader(loaded, effect.vertexPath)) << effect.name;

        GLint attached = 0;
        glGetProgramiv(loaded.programId, GL_ATTACHED_SHADERS, &attached);
        EXPECT_EQ(attached, 2) << effect.name;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "an error was left behind";
    }
    EXPECT_THAT(watch.Texts(), IsEmpty());
}

// Draws one triangle with each shipped pair and reads back where it landed: the matrices go up
// as the program sends them (row-major rows of column-vector matrices, transpose GL_FALSE), so
// the triangle lands where viewToScreen * worldToView * localToWorld * p says only when the
// shaders multiply the vector from the left, in that order, and read the attributes 0 and 1.
TEST_F(EffectsOnARealContext, TrianglesLandWhereMatricesSay)
{
    using Matrix = std::array<GLfloat, 16>;
    Matrix localToWorld{1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // x + 0.5
    Matrix worldToView{1, 0, 0, 0, 0, 1, 0, 0.25f, 0, 0, 1, 0, 0, 0, 0, 1}; // y + 0.25
    Matrix viewToScreen{0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // x * 0.5
    // Around the local origin; the local point (0, -0.05) lies inside.
    const Vertex triangle[] = {
        {-0.2f, -0.2f, 0, 255, 128, 0, 200}, {0.2f, -0.2f, 0, 255, 128, 0, 200}, {0, 0.2f, 0, 255, 128, 0, 200}};

    RECT client{};
    GetClientRect(context.Window(), &client);
    const GLsizei width = client.right;
    const GLsizei height = client.bottom;
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    glViewport(0, 0, width, height);

    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(triangle), triangle, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(0));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<const void*>(12));
    glEnableVertexAttribArray(1);

    // The pixel at a point in normalised device coordinates.
    const auto pixelAt = [&](float x, float y)
    {
        std::array<GLubyte, 4> pixel{};
        glReadPixels(static_cast<GLint>((x + 1) / 2 * static_cast<float>(width)),
                     static_cast<GLint>((y + 1) / 2 * static_cast<float>(height)), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixel.data());
        return std::array<int, 3>{pixel[0], pixel[1], pixel[2]};
    };

    for (const ShippedEffect& effect : kShippedEffects)
    {
        const GLuint program = LinkDirectly(effect);
        ASSERT_NE(program, 0u);
        glUseProgram(program);
        glUniformMatrix4fv(glGetUniformLocation(program, "g_transform_localToWorld"), 1, GL_FALSE, localToWorld.data());
        glUniformMatrix4fv(glGetUniformLocation(program, "g_transform_worldToView"), 1, GL_FALSE, worldToView.data());
        glUniformMatrix4fv(glGetUniformLocation(program, "g_transform_viewToScreen"), 1, GL_FALSE, viewToScreen.data());

        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        // (0, -0.05) goes to x = 0.5 * (0 + 0.5) = 0.25 and y = -0.05 + 0.25 = 0.2.
        EXPECT_EQ(pixelAt(0.25f, 0.2f), (std::array<int, 3>{255, 128, 0})) << effect.name;
        EXPECT_EQ(pixelAt(0.0f, 0.0f), (std::array<int, 3>{0, 0, 0})) << effect.name << ": the untransformed place";
    }

    glUseProgram(0);
    glBindVertexArray(0);
    glDeleteBuffers(1, &vertexBuffer);
    glDeleteVertexArrays(1, &vertexArray);
}

TEST_F(EffectsOnARealContext, ReadsAShippedSourceWithItsNul)
{
    char* source = nullptr;
    std::uint32_t size = 0;
    std::string errorMessage;

    ASSERT_TRUE(ReadShaderSource("data/shaders/mesheffect.vert", source, size, &errorMessage)) << errorMessage;

    const std::string expected = FileBytes("data/shaders/mesheffect.vert");
    ASSERT_EQ(size, expected.size() + 1);
    EXPECT_EQ(std::string(source, size - 1), expected);
    EXPECT_EQ(source[size - 1], '\0');
    free(source);
}

TEST_F(EffectsOnARealContext, MissingSourceGetsTheSystemsText)
{
    char* source = reinterpret_cast<char*>(1);
    std::uint32_t size = 0;
    std::string errorMessage;

    EXPECT_FALSE(ReadShaderSource("data/shaders/no such shader.vert", source, size, &errorMessage));

    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(errorMessage, "Windows failed to open the shader file: " + WindowsErrorText(ERROR_FILE_NOT_FOUND));
}

// What the unit tests assume of a driver: a source that does not compile has the status
// GL_FALSE and a log that is not empty, whose length counts its NUL.
TEST_F(EffectsOnARealContext, BrokenSourceLogCountsItsNul)
{
    const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    ASSERT_NE(shader, 0u);
    const GLchar* sources[] = {"#version 130\nvoid main() { this is not GLSL; }\n"};
    glShaderSource(shader, 1, sources, nullptr);
    glCompileShader(shader);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "a failed compile is no OpenGL error";

    GLint status = GL_TRUE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    ASSERT_GT(length, 1);
    std::vector<GLchar> log(static_cast<std::size_t>(length), 'x');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, length, &written, log.data());
    glDeleteShader(shader);

    EXPECT_EQ(status, GL_FALSE);
    EXPECT_EQ(written, length - 1);
    EXPECT_EQ(log[static_cast<std::size_t>(length - 1)], '\0');
    std::cout << "the driver's log: " << log.data() << "\n";
}
} // namespace

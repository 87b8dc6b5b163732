/*
 * Puts LoadMesh through a real driver: bytes go into a temporary file, LoadMesh turns them into a
 * vertex array, and the tests then judge that array by querying its recorded state and by drawing
 * it and reading a pixel back. The fixture holds the context, the mesh, the shader program and the
 * file path that the steps share. A test calls Load first, and BuildProgram must have succeeded
 * before DrawAndReadTheMiddle.
 */
#include "graphics/Mesh.h"

#include "formats/MeshData.h"
#include "graphics/OpenGlFunctions.h"

#include "integration/support/MessageBoxWatch.h"
#include "integration/support/RealOpenGlContext.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// The channels are ints so that the stream operator prints them as numbers; unsigned char would
// come out as characters.
struct Color
{
    int r;
    int g;
    int b;
};

// EXPECT_EQ finds this operator and the stream operator below by argument-dependent lookup, so
// both must stay in the same namespace as Color.
bool operator==(const Color& left, const Color& right)
{
    return left.r == right.r && left.g == right.g && left.b == right.b;
}

std::ostream& operator<<(std::ostream& stream, const Color& color)
{
    return stream << "(" << color.r << ", " << color.g << ", " << color.b << ")";
}

// An orange triangle over the middle of the view, drawn through indices 1 to 3; vertex 0 lies
// outside the view and is green, so it shows if the indices are not used.
std::vector<unsigned char> OrangeTriangle()
{
    // At y = 0 the triangle spans x from -0.45 to 0.45, so the middle pixel lies well inside it.
    // All three of its corners have the same colour, so interpolation gives exactly that colour
    // there.
    return EncodeMeshFile({{Vertex{5.0f, 5.0f, 0.0f, 0, 255, 0, 255}, Vertex{-0.9f, -0.9f, 0.0f, 255, 128, 0, 255},
                            Vertex{0.9f, -0.9f, 0.0f, 255, 128, 0, 255}, Vertex{0.0f, 0.9f, 0.0f, 255, 128, 0, 255}},
                           {1, 2, 3}});
}

// GLSL 1.30 with explicit attribute locations, as the shipped shaders, so that the test draws on
// the held-back OpenGL 3.0 context too.
const char* const kVertexShaderSource = "#version 130\n"
                                        "#extension GL_ARB_explicit_attrib_location : require\n"
                                        "layout(location = 0) in vec3 position;\n"
                                        "layout(location = 1) in vec4 color;\n"
                                        "out vec4 vertexColor;\n"
                                        "void main()\n"
                                        "{\n"
                                        "    gl_Position = vec4(position, 1.0);\n"
                                        "    vertexColor = color;\n"
                                        "}\n";
// Hands the interpolated vertex colour on unchanged, so a pixel read back can be compared with the
// colour in the mesh file. The input's name and type must match the vertex shader's output, or the
// program does not link.
const char* const kFragmentShaderSource = "#version 130\n"
                                          "#extension GL_ARB_explicit_attrib_location : require\n"
                                          "in vec4 vertexColor;\n"
                                          "layout(location = 0) out vec4 fragmentColor;\n"
                                          "void main()\n"
                                          "{\n"
                                          "    fragmentColor = vertexColor;\n"
                                          "}\n";

class MeshIntegrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body but not TearDown, which therefore has to cope
        // with a half-finished set-up.
        ASSERT_EQ(context.Failure(), "");
        ASSERT_TRUE(RealOpenGlContext::LoadFunctionTableDirectly());
        // wglGetProcAddress needs a current context, so these lookups come after the check on the
        // context. The tests use the three functions only to inspect what LoadMesh left behind.
        getVertexAttribiv =
            OpenGlFunctionFromAddress<PFNGLGETVERTEXATTRIBIVPROC>(wglGetProcAddress("glGetVertexAttribiv"));
        getVertexAttribPointerv =
            OpenGlFunctionFromAddress<PFNGLGETVERTEXATTRIBPOINTERVPROC>(wglGetProcAddress("glGetVertexAttribPointerv"));
        isBuffer = OpenGlFunctionFromAddress<PFNGLISBUFFERPROC>(wglGetProcAddress("glIsBuffer"));
        ASSERT_NE(getVertexAttribiv, nullptr);
        ASSERT_NE(getVertexAttribPointerv, nullptr);
        ASSERT_NE(isBuffer, nullptr);

        char folder[MAX_PATH + 1] = {};
        char name[MAX_PATH + 1] = {};
        GetTempPathA(sizeof(folder), folder);
        // With 0 as the unique number, Windows picks an unused name and also creates the empty
        // file, so there is a file to delete even if Load never runs.
        ASSERT_NE(GetTempFileNameA(folder, "krv", 0, name), 0u);
        path = name;
    }

    void TearDown() override
    {
        // An id of 0 means nothing was made. The checks also avoid calling through function
        // pointers that a failed SetUp may have left null.
        if (mesh.vertexArrayId != 0)
        {
            glDeleteVertexArrays(1, &mesh.vertexArrayId);
        }
        if (program != 0)
        {
            // A program in use is only marked for deletion, so it is taken out of use first.
            glUseProgram(0);
            glDeleteProgram(program);
        }
        DeleteFileA(path.c_str());
    }

    bool Load(const std::vector<unsigned char>& bytes)
    {
        {
            // The inner block ends the stream's life, which flushes and closes the file before
            // LoadMesh opens it by name.
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        const bool loaded = LoadMesh(mesh, path.c_str());
        // The streamed text is evaluated only when the expectation fails, that is, when there is
        // at least one report, so front() is not reached on an empty list.
        EXPECT_TRUE(messageBoxWatch.Texts().empty()) << messageBoxWatch.Texts().front();
        return loaded;
    }

    GLint Attribute(GLuint index, GLenum name) const
    {
        // A query that fails with an OpenGL error leaves its output alone, so -1 shows up in the
        // comparison instead of a plausible value. Integer does the same.
        GLint value = -1;
        getVertexAttribiv(index, name, &value);
        return value;
    }

    static GLint Integer(GLenum name)
    {
        GLint value = -1;
        glGetIntegerv(name, &value);
        return value;
    }

    static GLuint CompileShader(GLenum type, const char* source)
    {
        // The compile status is not read here; a shader that failed to compile makes the link
        // fail, which BuildProgram reports. The null length array means the source ends at its
        // terminating zero.
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    }

    bool BuildProgram()
    {
        // Kept in the fixture from the start, so TearDown deletes the program even when the link
        // fails.
        program = glCreateProgram();
        const GLuint vertexShader = CompileShader(GL_VERTEX_SHADER, kVertexShaderSource);
        const GLuint fragmentShader = CompileShader(GL_FRAGMENT_SHADER, kFragmentShaderSource);
        glAttachShader(program, vertexShader);
        glAttachShader(program, fragmentShader);
        glLinkProgram(program);
        // An attached shader is only marked by this call and goes when the program is deleted, so
        // nothing else has to keep the two names.
        glDeleteShader(vertexShader);
        glDeleteShader(fragmentShader);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        return linked == GL_TRUE;
    }

    // Clears the back buffer to black, draws the mesh's triangles and reads the middle pixel.
    Color DrawAndReadTheMiddle()
    {
        // The client area is smaller than the window because of its frame, so its size is asked
        // for. Its left and top are 0, which makes right and bottom the width and height: 300 by
        // 200 would read pixel (150, 100).
        RECT client{};
        GetClientRect(context.Window(), &client);
        glViewport(0, 0, client.right, client.bottom);
        // Drawing and reading both use the back buffer and no swap comes between, since its
        // content need not survive one.
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program);
        glBindVertexArray(mesh.vertexArrayId);
        // One triangle gives a count of 3. The null pointer is byte offset 0 in the index buffer
        // that the bound vertex array refers to, not a client-side array.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.triangleCount * 3), GL_UNSIGNED_INT, nullptr);
        glBindVertexArray(0);
        glFinish();
        // Four bytes because GL_RGBA is read; alpha is dropped from the result.
        std::array<unsigned char, 4> pixel{};
        glReadPixels(client.right / 2, client.bottom / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return Color{pixel[0], pixel[1], pixel[2]};
    }

    RealOpenGlContext context;
    MessageBoxWatch messageBoxWatch;
    PFNGLGETVERTEXATTRIBIVPROC getVertexAttribiv = nullptr;
    PFNGLGETVERTEXATTRIBPOINTERVPROC getVertexAttribPointerv = nullptr;
    PFNGLISBUFFERPROC isBuffer = nullptr;
    std::string path;
    Mesh mesh;
    GLuint program = 0;
};

TEST_F(MeshIntegrationTest, RecordsAttributesAndIndexBuffer)
{
    ASSERT_TRUE(Load(OrangeTriangle()));
    EXPECT_NE(mesh.vertexArrayId, 0u);
    EXPECT_EQ(mesh.vertexCount, 4u);
    EXPECT_EQ(mesh.triangleCount, 1u);
    // Has to come before the bind below, which would hide a vertex array that LoadMesh left bound.
    EXPECT_EQ(Integer(GL_VERTEX_ARRAY_BINDING), 0) << "left unbound";

    glBindVertexArray(mesh.vertexArrayId);

    EXPECT_EQ(Attribute(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_TRUE);
    EXPECT_EQ(Attribute(0, GL_VERTEX_ATTRIB_ARRAY_SIZE), 3);
    EXPECT_EQ(Attribute(0, GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_FLOAT);
    EXPECT_EQ(Attribute(0, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), GL_FALSE);
    // Three 4-byte floats and four colour bytes make 12 + 4 = 16 bytes a vertex, which is also why
    // the colour offset below is 12.
    EXPECT_EQ(Attribute(0, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 16);
    EXPECT_EQ(Attribute(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_TRUE);
    EXPECT_EQ(Attribute(1, GL_VERTEX_ATTRIB_ARRAY_SIZE), 4);
    EXPECT_EQ(Attribute(1, GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_UNSIGNED_BYTE);
    // Normalized bytes reach the shader as 0 to 1: 255 becomes 1.0 and 128 about 0.502.
    EXPECT_EQ(Attribute(1, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), GL_TRUE);
    EXPECT_EQ(Attribute(1, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 16);
    void* colorOffset = nullptr;
    getVertexAttribPointerv(1, GL_VERTEX_ATTRIB_ARRAY_POINTER, &colorOffset);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(colorOffset), 12u);
    EXPECT_EQ(Attribute(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_FALSE) << "only the two attributes";
    // The index buffer binding belongs to the vertex array, so this query is meaningful only while
    // the mesh's array is bound.
    EXPECT_NE(Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    EXPECT_NE(Attribute(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(Attribute(1, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), Attribute(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING));

    glBindVertexArray(0);
    // OpenGL keeps an error until it is read, so this also catches one raised earlier, during the
    // load.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshIntegrationTest, KeepsNoBufferYetDraws)
{
    ASSERT_TRUE(Load(OrangeTriangle()));
    ASSERT_TRUE(BuildProgram());

    // The names the vertex array still refers to are no longer in use as buffer names.
    glBindVertexArray(mesh.vertexArrayId);
    const GLuint vertexBufferName = static_cast<GLuint>(Attribute(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING));
    const GLuint indexBufferName = static_cast<GLuint>(Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING));
    glBindVertexArray(0);
    // Deleting a buffer while its vertex array is not bound frees the name, but the array's
    // reference keeps the storage alive. That is why the draw below can still work. Name 0 would
    // pass here too; RecordsAttributesAndIndexBuffer checks that the bindings are not 0.
    EXPECT_EQ(isBuffer(vertexBufferName), GL_FALSE) << "vertex buffer name " << vertexBufferName;
    EXPECT_EQ(isBuffer(indexBufferName), GL_FALSE) << "index buffer name " << indexBufferName;

    EXPECT_EQ(DrawAndReadTheMiddle(), (Color{255, 128, 0})) << "the orange triangle, through its indices";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshIntegrationTest, EmptyMeshDrawsNothing)
{
    // Eight zero bytes must load successfully and still yield a vertex array; the draw then has to
    // leave the black of the clear.
    ASSERT_TRUE(Load(std::vector<unsigned char>(8, 0)));
    ASSERT_TRUE(BuildProgram());

    EXPECT_NE(mesh.vertexArrayId, 0u);
    EXPECT_EQ(DrawAndReadTheMiddle(), (Color{0, 0, 0}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
} // namespace

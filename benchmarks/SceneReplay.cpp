/*
 * Draws a fixed scene of three objects with OpenGL calls worked out beforehand: set-up compares
 * each draw with the one before it and records only what has to change. Start makes the context
 * current, loads the function table, builds the list of draws and then puts the context into the
 * state that a finished frame leaves behind. Frame only walks that list, so it relies on its own
 * context being current and on nothing else changing that context's state between frames.
 * OpenGlCallsPerFrame counts from the same recorded flags and has to change together with Frame.
 */
#include "SceneReplay.h"

#include "graphics/EffectFile.h"
#include "graphics/MeshFile.h"
#include "graphics/OpenGlFunctions.h"
#include "graphics/WholeFile.h"
#include "scene/Camera.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace
{
// The program's scene in its drawing order, where the program places it: the floor 1 below
// the other two. The frame-rate run compares the two images and stops when they differ.
struct SceneEntry
{
    const char* meshPath;
    const char* effectPath;
    Vector3 position;
};

// The order decides which state changes each draw records. The first two entries name the same
// effect path, so they share one program.
const SceneEntry kScene[] = {
    {"data/torus.mesh", "data/mesheffect.effect", {0.0f, 0.0f, 0.0f}},
    {"data/floor.mesh", "data/mesheffect.effect", {0.0f, -1.0f, 0.0f}},
    {"data/transparentObject.mesh", "data/transparentEffect.effect", {0.0f, 0.0f, 0.0f}},
};

// Masking a file's states with this keeps out bits that SetRenderStates makes no call for, which
// CountOf would otherwise count as calls.
constexpr std::uint8_t kAllRenderStates = AlphaTransparency | DepthTesting | DepthWriting | FaceCulling;

// The program's own whole-file read, so that the replay loads exactly the bytes the program does.
bool ReadFileBytes(const char* path, std::vector<unsigned char>& bytes)
{
    return ReadWholeFile(path, bytes).failure == WholeFileFailure::None;
}

// One of the scene's effects, loaded once however many objects use it.
struct LoadedEffect
{
    const char* path = nullptr;
    GLuint program = 0;
    std::uint8_t renderStates = 0;
    // OpenGL silently ignores an upload to location -1, so a uniform that the linked program does
    // not use needs no special case.
    GLint localToWorldLocation = -1;
    GLint worldToViewLocation = -1;
    GLint viewToScreenLocation = -1;
    int objects = 0;
};

// Null when the path is not loaded yet. The pointer goes into the vector and is good only until
// the next push_back, so LoadDraws keeps one only after all effects are in.
LoadedEffect* FindEffect(std::vector<LoadedEffect>& effects, const char* path)
{
    const auto found = std::find_if(effects.begin(), effects.end(),
                                    [path](const LoadedEffect& effect) { return std::strcmp(effect.path, path) == 0; });
    return found == effects.end() ? nullptr : &*found;
}

bool AttachStage(GLuint program, GLenum type, const char* path)
{
    std::vector<unsigned char> source;
    if (!ReadFileBytes(path, source))
    {
        return false;
    }
    // With no lengths given, glShaderSource reads up to a zero byte, which the file's bytes need
    // not end in.
    source.push_back('\0');
    const GLchar* text = reinterpret_cast<const GLchar*>(source.data());
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &text, nullptr);
    // The compile status is not read here: a stage that fails to compile makes the link fail,
    // which LoadEffectProgram reports.
    glCompileShader(shader);
    glAttachShader(program, shader);
    // Flagged for deletion; the program keeps it until it is deleted itself.
    glDeleteShader(shader);
    return true;
}

bool LoadEffectProgram(LoadedEffect& effect, std::string& problem)
{
    std::vector<unsigned char> bytes;
    EffectFileContents contents;
    if (!ReadFileBytes(effect.path, bytes) ||
        !ParseEffectFile(reinterpret_cast<const char*>(bytes.data()), bytes.size(), contents, &problem))
    {
        problem = std::string("the replay cannot use ") + effect.path + ": " + problem;
        return false;
    }
    effect.renderStates = contents.renderStates & kAllRenderStates;
    effect.program = glCreateProgram();
    if (!AttachStage(effect.program, GL_FRAGMENT_SHADER, contents.fragmentPath) ||
        !AttachStage(effect.program, GL_VERTEX_SHADER, contents.vertexPath))
    {
        problem = std::string("the replay cannot read the shaders of ") + effect.path;
        return false;
    }
    glLinkProgram(effect.program);
    GLint linked = GL_FALSE;
    glGetProgramiv(effect.program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        problem = std::string("the replay's program of ") + effect.path + " does not link";
        return false;
    }
    effect.localToWorldLocation = glGetUniformLocation(effect.program, "g_transform_localToWorld");
    effect.worldToViewLocation = glGetUniformLocation(effect.program, "g_transform_worldToView");
    effect.viewToScreenLocation = glGetUniformLocation(effect.program, "g_transform_viewToScreen");
    return true;
}

// NOTE: with a buffer bound to GL_ARRAY_BUFFER, the pointer argument of glVertexAttribPointer
// is a byte offset into that buffer.
const void* BufferOffset(std::size_t offset)
{
    return reinterpret_cast<const void*>(offset);
}

bool LoadVertexArray(const char* path, GLuint& vertexArray, GLsizei& indexCount, std::string& problem)
{
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(path, bytes))
    {
        problem = std::string("the replay cannot read ") + path;
        return false;
    }
    const unsigned char* data = bytes.data();
    const MeshFileCheckResult file = CheckMeshFile(data, bytes.size());
    if (file.check != MeshFileCheck::Valid)
    {
        problem = MeshFileProblemText(path, file);
        return false;
    }

    GLuint buffers[2] = {0, 0};
    glGenVertexArrays(1, &vertexArray);
    // Bound before the buffers are set up, because the vertex array records the attribute pointers
    // and the element buffer binding that Frame later gets back with one bind.
    glBindVertexArray(vertexArray);
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(Vertex) * file.vertexCount),
                 data + file.vertexDataOffset, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), BufferOffset(0));
    glEnableVertexAttribArray(0);
    // Four bytes from r on, normalised: 255 reaches the shader as 1.0 and 0 as 0.0.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), BufferOffset(offsetof(Vertex, r)));
    glEnableVertexAttribArray(1);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    // Three 32-bit indices make 12 bytes a triangle.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(12 * std::size_t{file.triangleCount}),
                 data + file.indexDataOffset, GL_STATIC_DRAW);
    // Unbound before the buffers are deleted, since deleting a buffer detaches it from the vertex
    // array that is bound at that moment.
    glBindVertexArray(0);
    // The vertex array keeps both buffers alive.
    glDeleteBuffers(2, buffers);
    indexCount = static_cast<GLsizei>(3 * file.triangleCount);
    return true;
}

void SetEnabled(GLenum capability, bool enabled)
{
    if (enabled)
    {
        glEnable(capability);
    }
    else
    {
        glDisable(capability);
    }
}

// One call for each group in `changed`, none for the others.
void SetRenderStates(std::uint8_t changed, std::uint8_t states)
{
    if ((changed & AlphaTransparency) != 0)
    {
        SetEnabled(GL_BLEND, (states & AlphaTransparency) != 0);
    }
    if ((changed & DepthTesting) != 0)
    {
        SetEnabled(GL_DEPTH_TEST, (states & DepthTesting) != 0);
    }
    if ((changed & DepthWriting) != 0)
    {
        glDepthMask((states & DepthWriting) != 0 ? GL_TRUE : GL_FALSE);
    }
    if ((changed & FaceCulling) != 0)
    {
        SetEnabled(GL_CULL_FACE, (states & FaceCulling) != 0);
    }
}

int CountOf(std::uint8_t bits)
{
    int count = 0;
    // Each step clears the lowest bit set: 1010 becomes 1000, then 0000, which counts 2.
    for (; bits != 0; bits = static_cast<std::uint8_t>(bits & (bits - 1)))
    {
        ++count;
    }
    return count;
}

// Writes to the program in use, so glUseProgram has to come first. The elements go over
// untransposed, in OpenGL's column-major order.
void Upload(GLint location, const Matrix4& matrix)
{
    glUniformMatrix4fv(location, 1, GL_FALSE, matrix.elements.data());
}
} // namespace

bool SceneReplay::Start(HWND window, std::string& problem)
{
    if (!context.Create(window))
    {
        problem = "the replay's context could not be created";
        return false;
    }
    // NOTE: Wine hands out the same entry points for every context of one pixel format, so
    // this refills the table with what it holds when the program has loaded it.
    if (!LoadOpenGlFunctions(&problem))
    {
        return false;
    }
    if (!LoadDraws(problem))
    {
        return false;
    }
    SetUnchangingState();
    return true;
}

// Works in passes, because each needs the one before complete: effects, then draws, which count
// the objects per effect, then matrices, which depend on those counts, and last the differences
// between neighbouring draws.
bool SceneReplay::LoadDraws(std::string& problem)
{
    std::vector<LoadedEffect> effects;
    for (const SceneEntry& entry : kScene)
    {
        if (FindEffect(effects, entry.effectPath) == nullptr)
        {
            LoadedEffect effect;
            effect.path = entry.effectPath;
            if (!LoadEffectProgram(effect, problem))
            {
                return false;
            }
            effects.push_back(effect);
        }
    }

    for (const SceneEntry& entry : kScene)
    {
        LoadedEffect& effect = *FindEffect(effects, entry.effectPath);
        ++effect.objects;
        Draw draw;
        draw.program = effect.program;
        draw.renderStates = effect.renderStates;
        draw.localToWorldLocation = effect.localToWorldLocation;
        draw.localToWorld = MakeLocalToWorld(Quaternion{}, entry.position);
        if (!LoadVertexArray(entry.meshPath, draw.vertexArray, draw.indexCount, problem))
        {
            return false;
        }
        draws.push_back(draw);
    }

    // The camera and the projection are the same for every frame: each program gets them once.
    const Camera& camera = GetCamera();
    const Matrix4 worldToView = MakeWorldToView(camera.orientation, camera.position);
    const Matrix4 viewToScreen = MakeViewToScreen();
    for (const LoadedEffect& effect : effects)
    {
        glUseProgram(effect.program);
        Upload(effect.worldToViewLocation, worldToView);
        Upload(effect.viewToScreenLocation, viewToScreen);
        for (Draw& draw : draws)
        {
            if (draw.program == effect.program)
            {
                // An effect with two objects has its matrix overwritten by each draw, so both
                // upload every frame. With one object, the upload below lasts for good.
                draw.uploadsLocalToWorld = effect.objects > 1;
                Upload(draw.localToWorldLocation, draw.localToWorld);
            }
        }
    }

    const Draw& last = draws.back();
    clearSwitchesDepthWritesOn = (last.renderStates & DepthWriting) == 0;
    const Draw* previous = &last;
    // The clear comes between the last draw and the first and needs depth writes on, so the first
    // draw finds the last one's states with that bit added.
    std::uint8_t previousStates = last.renderStates | DepthWriting;
    for (Draw& draw : draws)
    {
        draw.switchesProgram = draw.program != previous->program;
        // Exclusive or leaves just the groups that differ. If the last draw had blending and depth
        // testing, and the first has testing, writing and culling, the first changes blending and
        // culling: two calls.
        draw.changedRenderStates = static_cast<std::uint8_t>(draw.renderStates ^ previousStates);
        previous = &draw;
        previousStates = draw.renderStates;
    }
    return true;
}

void SceneReplay::SetUnchangingState()
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    // A source alpha of 0.25 gives a quarter of the new colour and three quarters of what is
    // already there.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CCW);
    // What the first frame's first draw expects to find, as every later frame leaves it.
    SetRenderStates(kAllRenderStates, draws.back().renderStates | DepthWriting);
    // The first draw skips glUseProgram when it shares the last draw's program, so that program
    // must already be in use.
    glUseProgram(draws.back().program);
}

void SceneReplay::Frame()
{
    if (clearSwitchesDepthWritesOn)
    {
        // glClear obeys the depth mask: with writes off, the previous frame's depths would stay
        // and hide parts of this one.
        glDepthMask(GL_TRUE);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const Draw& draw : draws)
    {
        if (draw.switchesProgram)
        {
            glUseProgram(draw.program);
        }
        SetRenderStates(draw.changedRenderStates, draw.renderStates);
        if (draw.uploadsLocalToWorld)
        {
            Upload(draw.localToWorldLocation, draw.localToWorld);
        }
        glBindVertexArray(draw.vertexArray);
        // The null pointer is offset 0 in the element buffer that the vertex array recorded.
        glDrawElements(GL_TRIANGLES, draw.indexCount, GL_UNSIGNED_INT, nullptr);
    }
    SwapBuffers(context.DeviceContext());
}

int SceneReplay::OpenGlCallsPerFrame() const
{
    // The 1 is glClear, and the 2 added per draw below are glBindVertexArray and glDrawElements. A
    // draw that switches program, changes two state groups and uploads its matrix counts 1 + 2 + 1
    // + 2 = 6.
    int calls = (clearSwitchesDepthWritesOn ? 1 : 0) + 1;
    for (const Draw& draw : draws)
    {
        calls +=
            (draw.switchesProgram ? 1 : 0) + CountOf(draw.changedRenderStates) + (draw.uploadsLocalToWorld ? 1 : 0) + 2;
    }
    return calls;
}

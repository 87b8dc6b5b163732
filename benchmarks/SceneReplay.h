#pragma once

#include "BenchmarkWindow.h"
#include "graphics/OpenGlHeaders.h"
#include "scene/Transforms.h"

#include <cstdint>
#include <string>
#include <vector>

// The program's frame as a minimal hand-written program draws it: the same files from data/,
// the same programs, render states and matrices, in a context of its own, with the fewest
// OpenGL calls a frame and no checks. The program's frame time beyond this one's is what the
// engine adds.
class SceneReplay
{
public:
    // Creates the context, loads the files and sets everything that no frame changes; leaves
    // the context current. False with `problem` set when something cannot be used.
    bool Start(HWND window, std::string& problem);
    void MakeCurrent() const { context.MakeCurrent(); }
    void Frame();

    // How many OpenGL calls a frame makes, SwapBuffers not counted.
    int OpenGlCallsPerFrame() const;

private:
    // One object of the frame, with what its draw changes from the draw before (the last
    // draw of the frame comes before the first).
    struct Draw
    {
        GLuint program = 0;
        bool switchesProgram = false;
        std::uint8_t renderStates = 0;
        std::uint8_t changedRenderStates = 0;
        // Only a program that draws more than one object takes its local-to-world matrix per
        // draw; the others keep what they got at set-up.
        bool uploadsLocalToWorld = false;
        GLint localToWorldLocation = -1;
        Matrix4 localToWorld;
        GLuint vertexArray = 0;
        GLsizei indexCount = 0;
    };

    bool LoadDraws(std::string& problem);
    void SetUnchangingState();

    WindowContext context;
    std::vector<Draw> draws;
    // The last object may leave depth writes off, which a clear needs on.
    bool clearSwitchesDepthWritesOn = false;
};

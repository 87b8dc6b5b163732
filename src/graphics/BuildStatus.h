#pragma once

#include "graphics/OpenGlHeaders.h"

// What tells a shader's compile from a program's link when its outcome is asked for: the calls
// that ask the object for its info log and its status, and the report sentence of each step.
struct BuildStatusQuery
{
    // glGetShaderiv or glGetProgramiv on the object.
    void (*getParameter)(GLuint object, GLenum name, GLint* value);
    // glGetShaderInfoLog or glGetProgramInfoLog into `log`, which holds bufferSize bytes, with
    // no pointer for the written length.
    void (*getInfoLog)(GLuint object, GLsizei bufferSize, GLchar* log);
    // GL_COMPILE_STATUS or GL_LINK_STATUS.
    GLenum statusName;
    // A failed call adds ": " and the error code's text to its sentence.
    const char* logLengthSentence;
    const char* logSentence;
    const char* statusSentence;
    // A failed build: the log follows this one after ":\n".
    const char* failureSentence;
    // What the log buffer that could not be allocated was for, and the report of a log that
    // could not be copied out of it.
    const char* logBufferPurpose;
    const char* logCopySentence;
};

// Whether OpenGL built `object`, asked right after compiling or linking it. The info log is
// fetched first, also when it is empty, and the status after it; a failed build is reported
// with its log, and one that succeeded drops the log unseen, warnings and all. False after any
// failure, which has been reported.
bool CheckBuildStatus(const BuildStatusQuery& query, GLuint object);

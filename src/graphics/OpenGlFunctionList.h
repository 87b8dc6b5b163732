/*
 * Turns one list of OpenGL entry points into a function pointer type for each of them.
 * KRV_OPENGL_FUNCTIONS takes the name of another macro and applies it to every row, so code that
 * includes this header can expand the same rows into something else by passing its own macro of
 * three parameters. The helper that forms the types is undefined after its single use, while the
 * list stays defined for such further expansions. Any expansion follows the order of the rows, and
 * a row that is added, removed or moved changes all of them together.
 */
#pragma once

#include "graphics/OpenGlHeaders.h"

// The OpenGL entry points after 1.1 that are fetched at run time, in load order (alphabetical,
// except that glDeleteShader follows glDeleteVertexArrays). Each row gives the return type,
// the name and the parameters of the standard prototype; the table's slot types, names and
// load order all come from this one list.
#define KRV_OPENGL_FUNCTIONS(X)                                                                                        \
    X(void, glActiveTexture, (GLenum texture))                                                                         \
    X(void, glAttachShader, (GLuint program, GLuint shader))                                                           \
    X(void, glBindBuffer, (GLenum target, GLuint buffer))                                                              \
    X(void, glBindVertexArray, (GLuint array))                                                                         \
    X(void, glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage))                            \
    X(void, glCompileShader, (GLuint shader))                                                                          \
    X(GLuint, glCreateProgram, ())                                                                                     \
    X(GLuint, glCreateShader, (GLenum type))                                                                           \
    X(void, glDeleteBuffers, (GLsizei n, const GLuint* buffers))                                                       \
    X(void, glDeleteProgram, (GLuint program))                                                                         \
    X(void, glDeleteVertexArrays, (GLsizei n, const GLuint* arrays))                                                   \
    X(void, glDeleteShader, (GLuint shader))                                                                           \
    X(void, glEnableVertexAttribArray, (GLuint index))                                                                 \
    X(void, glGenBuffers, (GLsizei n, GLuint * buffers))                                                               \
    X(void, glGenVertexArrays, (GLsizei n, GLuint * arrays))                                                           \
    X(void, glGetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei * length, GLchar * infoLog))                \
    X(void, glGetProgramiv, (GLuint program, GLenum pname, GLint * params))                                            \
    X(void, glGetShaderInfoLog, (GLuint shader, GLsizei bufSize, GLsizei * length, GLchar * infoLog))                  \
    X(void, glGetShaderiv, (GLuint shader, GLenum pname, GLint * params))                                              \
    X(GLint, glGetUniformLocation, (GLuint program, const GLchar* name))                                               \
    X(void, glLinkProgram, (GLuint program))                                                                           \
    X(void, glShaderSource, (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length))          \
    X(void, glUniform1fv, (GLint location, GLsizei count, const GLfloat* value))                                       \
    X(void, glUniform2fv, (GLint location, GLsizei count, const GLfloat* value))                                       \
    X(void, glUniform3fv, (GLint location, GLsizei count, const GLfloat* value))                                       \
    X(void, glUniform4fv, (GLint location, GLsizei count, const GLfloat* value))                                       \
    X(void, glUniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))            \
    X(void, glUseProgram, (GLuint program))                                                                            \
    X(void, glVertexAttribPointer,                                                                                     \
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer))

// The slot type of each entry point carries the platform's OpenGL calling convention: on
// 32-bit Windows a mismatch corrupts the stack.
#define KRV_DECLARE_OPENGL_FUNCTION_TYPE(returnType, name, parameters)                                                 \
    using name##Function = returnType(APIENTRY*) parameters;
// The row for glUseProgram becomes "using glUseProgramFunction = void(APIENTRY*)(GLuint
// program);". A parameter list passes as one macro argument because its own parentheses shield the
// commas, and those parentheses then serve as the parameter list of the pointer type; a row
// without parameters still needs its empty pair. The name is an operand of ##, so it is pasted as
// spelled, even where a macro of that name exists. Each alias brings its own semicolon, so none
// follows here. APIENTRY and the GL types must be declared by this point, which is why the include
// stands above.
KRV_OPENGL_FUNCTIONS(KRV_DECLARE_OPENGL_FUNCTION_TYPE)
#undef KRV_DECLARE_OPENGL_FUNCTION_TYPE

#pragma once

#include <windows.h>

#include <GL/gl.h>

#include <string>

// The two ways a failure reaches the user. Report texts are composed by the caller:
// a sentence naming the failed step, then ": " and the error code's text when there is one.

// Renderer form: the text goes to the debugger output, then into a plain box (no owner, no
// caption, OK button). Returns when the user has closed the box.
void ReportError(std::string text);

// Window-management form: an error-icon box with an optional caption, nothing on the
// debugger output. A null caption lets Windows show its default title.
void ReportWindowError(const std::string& text, const char* caption);

// The system's message text for a Windows error code, whole (with its closing line break),
// or "Unknown Windows Error" when the system has none.
std::string WindowsErrorText(DWORD errorCode);

// WindowsErrorText of GetLastError(); call it right after the failing Windows call.
std::string LastWindowsErrorText();

// The text that GLU gives for an OpenGL error code from glGetError.
std::string OpenGlErrorText(GLenum errorCode);

#pragma once

#include <windows.h>

#include <GL/gl.h>

#include <cstddef>
#include <exception>
#include <string>

#include "diagnostics/FailureTexts.h"

// The two ways a failure reaches the user, and how a report text is composed: a fixed sentence
// naming the failed step, then ": " and the error code's text when there is one.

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

// The reports that the program makes. Each takes the fixed sentence (without ": ") and composes
// the rest itself. One rule holds for running out of memory: when the whole text cannot be
// composed, the sentence alone is shown in the same form without allocating, so that the user
// still learns what failed. No exception leaves them.

// A failure that comes with no error code, in the renderer form: the sentence as it stands.
void ReportFailure(const char* sentence);

// A failed Windows call in the renderer form: the sentence, ": " and the system's text for the
// error that the call left behind. Call it right after the failing call, before any other
// call can change the thread's last error.
void ReportWindowsFailure(const char* sentence);

// The same in the window-management form, with a caption or none (null).
void ReportWindowManagementFailure(const char* sentence, const char* caption);

// Checks the OpenGL call just made: glGetError right after it, and a non-zero code is reported
// in the renderer form as the sentence, ": " and the code's text. True when the call failed.
bool ReportIfOpenGlFailed(const char* sentence);

// A failure whose log says why (a compiler's or a linker's), in the renderer form: the
// sentence, ":\n" and the log.
void ReportWithLog(const char* sentence, const std::string& log);

// A failure whose text is composed around what it concerns (a path, a count), in the renderer
// form: what `compose` returns, or the sentence, which names the failed step without those
// details, when the text cannot be composed.
template <typename Compose> void ReportComposedFailure(const char* sentence, Compose compose)
{
    try
    {
        ReportError(compose());
    }
    catch (const std::exception&)
    {
        ReportFailure(sentence);
    }
}

// The text that an operation handed back (see Describe), in the renderer form. An operation that
// fails always describes why, so an empty text is one that could not be composed for want of
// memory: the sentence, which names the failed step, is shown instead. The text is handed on,
// not copied, so that showing it needs no memory.
void ReportDescribedFailure(std::string description, const char* sentenceWithoutDescription);

// A buffer that could not be allocated, in the renderer form: "Failed to allocate <count>
// bytes <purpose>". Composed without allocating, since memory is what ran short, so it is shown
// whole in every case.
void ReportAllocationFailure(std::size_t byteCount, const char* purpose);

// Describes a failed Windows call as ReportWindowsFailure reports it; call it right after the
// failing call. Nothing is asked of the system when no text is wanted.
void DescribeWindowsFailure(std::string* errorMessage, const char* sentence);

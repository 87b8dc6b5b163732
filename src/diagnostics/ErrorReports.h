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

// The reports that the program makes, named for their form: ReportError... shows the text in
// the renderer form, ReportWindowError... in the window-management form; the rest of the name
// says what follows the sentence. Each takes the fixed sentence (without ": ") and composes the
// rest itself. One rule holds for running out of memory: when the whole text cannot be
// composed, the sentence alone is shown in the same form without allocating, so that the user
// still learns what failed. No exception leaves them.

// The sentence as it stands, for a failure that comes with no error code.
void ReportErrorSentence(const char* sentence);

// The sentence, ": " and the system's text for the last Windows error, for a failed Windows call.
// Call it right after the failing call, before any other call can change the thread's last
// error.
void ReportErrorWithLastWindowsError(const char* sentence);

// The same in the window-management form, with a caption or none (null).
void ReportWindowErrorWithLastWindowsError(const char* sentence, const char* caption);

// Checks the OpenGL call just made: glGetError right after it, and a non-zero code is reported
// as the sentence, ": " and the code's text. True when the call failed.
bool ReportErrorIfOpenGlFailed(const char* sentence);

// The sentence, ":\n" and the log, for a failure whose log says why (a compiler's or a
// linker's).
void ReportErrorWithLog(const char* sentence, const std::string& log);

// What `compose` returns, for a failure whose text is composed around what it concerns (a path,
// a count); the sentence names the failed step without those details and stands in when the
// text cannot be composed.
template <typename Compose> void ReportErrorComposed(const char* sentence, Compose compose)
{
    try
    {
        ReportError(compose());
    }
    catch (const std::exception&)
    {
        ReportErrorSentence(sentence);
    }
}

// The text that an operation handed back through its errorMessage (see Describe). An operation
// that fails always describes why, so an empty text is one that could not be composed for want
// of memory: the sentence, which names the failed step, is shown instead. The text is handed
// on, not copied, so that showing it needs no memory.
void ReportErrorDescribed(std::string errorMessage, const char* sentence);

// "Failed to allocate <count> bytes <purpose>", for a buffer that could not be allocated.
// Composed without allocating, since memory is what ran short, so it is shown whole in every
// case.
void ReportErrorAllocationFailed(std::size_t byteCount, const char* purpose);

// Describes a failed Windows call into errorMessage as ReportErrorWithLastWindowsError reports
// it; call it right after the failing call. Nothing is asked of the system when no text is
// wanted.
void DescribeWithLastWindowsError(std::string* errorMessage, const char* sentence);

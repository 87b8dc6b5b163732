#include "diagnostics/ErrorReports.h"

#include <GL/glu.h>

#include <charconv>
#include <cstring>
#include <exception>
#include <utility>

namespace
{
// The text that FormatMessageA allocates, given back with LocalFree on every way out, also when
// copying it runs out of memory; LocalFree is called even when none was allocated.
struct SystemText
{
    char* text = nullptr;

    SystemText() = default;
    SystemText(const SystemText&) = delete;
    SystemText& operator=(const SystemText&) = delete;
    ~SystemText() { LocalFree(text); }
};

// The two forms themselves; neither allocates.
void ShowInRendererForm(const char* text)
{
    OutputDebugStringA(text);
    MessageBoxA(nullptr, text, nullptr, MB_OK);
}

void ShowInWindowManagementForm(const char* text, const char* caption)
{
    MessageBoxA(nullptr, text, caption, MB_ICONERROR);
}

// The system's text is taken before anything else, while the last error is still the failing
// call's.
std::string WindowsFailureText(const char* sentence)
{
    const std::string systemText = LastWindowsErrorText();
    return sentence + (": " + systemText);
}
} // namespace

void ReportError(std::string text)
{
    ShowInRendererForm(text.c_str());
}

void ReportWindowError(const std::string& text, const char* caption)
{
    ShowInWindowManagementForm(text.c_str(), caption);
}

std::string WindowsErrorText(DWORD errorCode)
{
    // NOTE: with FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really a pointer to
    // the pointer that receives the system-allocated text.
    SystemText buffer;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                       nullptr, errorCode, 0, reinterpret_cast<LPSTR>(&buffer.text), 1, nullptr);

    return length != 0 ? std::string(buffer.text, length) : std::string("Unknown Windows Error");
}

std::string LastWindowsErrorText()
{
    return WindowsErrorText(GetLastError());
}

std::string OpenGlErrorText(GLenum errorCode)
{
    const GLubyte* text = gluErrorString(errorCode);
    if (text == nullptr)
    {
        // GLU knows every code that glGetError can return; this only guards against a driver
        // that invents its own.
        return "Unknown OpenGL Error " + std::to_string(errorCode);
    }
    return reinterpret_cast<const char*>(text);
}

void ReportErrorSentence(const char* sentence)
{
    // Where every other report falls back to when its text cannot be composed: only the copy that
    // ReportError takes can fail, and the sentence is then shown without it.
    try
    {
        ReportError(sentence);
    }
    catch (const std::exception&)
    {
        ShowInRendererForm(sentence);
    }
}

void ReportErrorWithLastWindowsError(const char* sentence)
{
    ReportErrorComposed(sentence, [sentence] { return WindowsFailureText(sentence); });
}

void ReportWindowErrorWithLastWindowsError(const char* sentence, const char* caption)
{
    try
    {
        ReportWindowError(WindowsFailureText(sentence), caption);
    }
    catch (const std::exception&)
    {
        ShowInWindowManagementForm(sentence, caption);
    }
}

bool ReportErrorIfOpenGlFailed(const char* sentence)
{
    const GLenum errorCode = glGetError();
    if (errorCode == GL_NO_ERROR)
    {
        return false;
    }
    ReportErrorComposed(sentence, [&] { return sentence + (": " + OpenGlErrorText(errorCode)); });
    return true;
}

void ReportErrorWithLog(const char* sentence, const std::string& log)
{
    ReportErrorComposed(sentence, [&] { return sentence + (":\n" + log); });
}

void ReportErrorDescribed(std::string errorMessage, const char* sentence)
{
    if (errorMessage.empty())
    {
        ReportErrorSentence(sentence);
        return;
    }
    ReportError(std::move(errorMessage));
}

void ReportErrorAllocationFailed(std::size_t byteCount, const char* purpose)
{
    // Twenty digits hold any size. The text has room for every purpose the renderer names; a
    // longer one would be cut short rather than overrun the buffer.
    char count[21] = {};
    std::to_chars(count, count + sizeof(count) - 1, byteCount);
    char text[256] = "Failed to allocate ";
    for (const char* part : {static_cast<const char*>(count), " bytes ", purpose})
    {
        std::strncat(text, part, sizeof(text) - 1 - std::strlen(text));
    }
    ReportErrorSentence(text);
}

void DescribeWithLastWindowsError(std::string* errorMessage, const char* sentence)
{
    Describe(errorMessage, [sentence] { return WindowsFailureText(sentence); });
}

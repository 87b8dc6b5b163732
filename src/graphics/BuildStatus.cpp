#include "graphics/BuildStatus.h"

#include "diagnostics/ErrorReports.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace
{
// The NUL-terminated text in the buffer, never read beyond its end.
std::string TextIn(const std::vector<char>& buffer)
{
    return std::string(buffer.begin(), std::find(buffer.begin(), buffer.end(), '\0'));
}

// The object's info log, or none after a reported failure.
std::optional<std::string> FetchInfoLog(const BuildStatusQuery& query, GLuint object)
{
    GLint length = 0;
    query.getParameter(object, GL_INFO_LOG_LENGTH, &length);
    if (ReportErrorIfOpenGlFailed(query.logLengthSentence))
    {
        return std::nullopt;
    }

    // The length counts the log's NUL. An empty log still gets a one-byte buffer that holds
    // its terminator, since OpenGL writes nothing into a buffer of size 0.
    const GLsizei bufferSize = length > 0 ? length : 0;
    const std::size_t capacity = bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 1;
    std::vector<char> buffer;
    try
    {
        buffer.resize(capacity);
    }
    catch (const std::exception&)
    {
        // Nothing may be fetched into a buffer that does not exist.
        ReportErrorAllocationFailed(capacity, query.logBufferPurpose);
        return std::nullopt;
    }

    query.getInfoLog(object, bufferSize, buffer.data());
    if (ReportErrorIfOpenGlFailed(query.logSentence))
    {
        return std::nullopt;
    }

    try
    {
        return TextIn(buffer);
    }
    catch (const std::exception&)
    {
        ReportErrorSentence(query.logCopySentence);
        return std::nullopt;
    }
}
} // namespace

bool CheckBuildStatus(const BuildStatusQuery& query, GLuint object)
{
    const std::optional<std::string> log = FetchInfoLog(query, object);
    if (!log)
    {
        return false;
    }

    GLint status = GL_FALSE;
    query.getParameter(object, query.statusName, &status);
    if (ReportErrorIfOpenGlFailed(query.statusSentence))
    {
        return false;
    }
    if (status == GL_FALSE)
    {
        ReportErrorWithLog(query.failureSentence, *log);
        return false;
    }
    return true;
}

#pragma once

// Composing failure texts without the Windows headers, so that the file checks which the host
// tools share with the program can use it too.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

// Names a file in a text: in double quotes, so that blanks and an empty name stay visible.
inline std::string Quoted(std::string_view path)
{
    std::string quoted;
    quoted.reserve(path.size() + 2);
    quoted += '"';
    quoted += path;
    quoted += '"';
    return quoted;
}

// "1 vertex", "12 vertices".
inline std::string Counted(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// How an operation that does not report hands its failure text back: through its last
// parameter, `std::string* errorMessage`, which may be null, written only here (or by
// DescribeWithLastWindowsError) and only on failure. The text is composed only when the caller
// asked for one (errorMessage not null). A text that cannot be composed for want of memory
// leaves errorMessage as it was; the failure result still tells the caller what happened, and a
// caller that reports passes an empty text and shows it with ReportErrorDescribed, which puts a
// fixed sentence of its own in its place when it stays empty.
template <typename Compose> void Describe(std::string* errorMessage, Compose compose)
{
    if (errorMessage == nullptr)
    {
        return;
    }
    try
    {
        *errorMessage = compose();
    }
    catch (const std::exception&)
    {
    }
}

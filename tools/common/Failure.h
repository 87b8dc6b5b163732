#pragma once

// How the host tools carry a failure to main: an exit code and a message, composed where the
// failure is detected; main prints the message once (ToolOutput.h) and ends with the code. Quoted
// and Counted, with which the messages name files and count things, are the program's own
// (diagnostics/FailureTexts.h), so that a tool's sentence reads like the program's.
#include "diagnostics/FailureTexts.h"

#include <initializer_list>
#include <string>
#include <utility>

// The host tools' one table of exit codes: a code means the same in every tool. Each tool's help
// prints the rows it can end with (ExitCodeHelp), and each tool's README quotes them.
enum class ExitCode : int
{
    Ok = 0,
    InvalidInput = 1,  // a file that was read is malformed, or holds what cannot be written
    Usage = 2,         // unknown command or option, missing or malformed argument
    InputOutput = 3,   // a file, or the standard output, cannot be opened, read or written
    Internal = 4,      // out of memory, or another failure inside the tool
    ImporterFailed = 5 // krvmesh's importer crashed, or did not finish within its time limit
};

struct Failure
{
    ExitCode code = ExitCode::Ok;
    std::string message;
};

inline bool Fail(Failure& failure, ExitCode code, std::string message)
{
    failure.code = code;
    failure.message = std::move(message);
    return false;
}

// "cannot ACTION "PATH": REASON", with the system's reason for errorNumber, as ExitCode::InputOutput.
bool FailWithSystemError(Failure& failure, const std::string& action, const std::string& path, int errorNumber);

// "Exit codes:\n  0  success\n  ...": the rows of the table for `codes`, in that order, as a tool's
// help ends.
std::string ExitCodeHelp(std::initializer_list<ExitCode> codes);

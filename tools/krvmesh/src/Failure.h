#pragma once

// Quoted and Counted, with which the messages name files and count things, are the program's own
// (diagnostics/FailureTexts.h), so that a tool's sentence reads like the program's.
#include "diagnostics/FailureTexts.h"

#include <string>
#include <utility>

namespace krvmesh
{
// The program's exit codes; `krvmesh --help` and README.md list the same table.
enum class ExitCode : int
{
    Ok = 0,
    InvalidInput = 1,  // the model or mesh file is malformed, empty or too large for the format
    Usage = 2,         // unknown command or option, missing or malformed argument
    InputOutput = 3,   // a file cannot be opened, read or written
    Internal = 4,      // out of memory or another failure inside the tool
    ImporterFailed = 5 // the importer crashed, or did not finish within the time limit
};

// What went wrong, composed where it was detected; the command prints `message` on stderr and
// ends with `code`.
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
} // namespace krvmesh

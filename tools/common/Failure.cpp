#include "Failure.h"

#include <cstring>

namespace
{
struct ExitCodeRow
{
    ExitCode code;
    const char* meaning; // wrapped for the help, its further lines indented by five blanks
};

// The one place of the table: the tools' help prints these rows, their READMEs quote them, and a
// test holds the two together.
constexpr ExitCodeRow kExitCodeTable[] = {
    {ExitCode::Ok, "success"},
    {ExitCode::InvalidInput, "invalid input: a file that was read is malformed, or holds what cannot be\n"
                             "     written (a model without triangles, with a position that is not finite, or\n"
                             "     beyond the .mesh format's limits)"},
    {ExitCode::Usage, "usage error: unknown command or option, an option given twice, a missing or\n"
                      "     malformed argument"},
    {ExitCode::InputOutput, "I/O error: a file cannot be opened, read or written, or the standard output\n"
                            "     cannot be written (the system's reason is given)"},
    {ExitCode::Internal, "out of memory, or another failure inside the tool (its message says which)"},
    {ExitCode::ImporterFailed, "the importer crashed, or did not finish within the time limit\n"
                               "     (krvmesh import --time-limit)"},
};
} // namespace

bool FailWithSystemError(Failure& failure, const std::string& action, const std::string& path, int errorNumber)
{
    return Fail(failure, ExitCode::InputOutput,
                "cannot " + action + " " + Quoted(path) + ": " + std::strerror(errorNumber));
}

std::string ExitCodeHelp(std::initializer_list<ExitCode> codes)
{
    std::string help = "Exit codes:\n";
    for (const ExitCode code : codes)
    {
        for (const ExitCodeRow& row : kExitCodeTable)
        {
            if (row.code == code)
            {
                help += "  " + std::to_string(static_cast<int>(code)) + "  " + row.meaning + "\n";
            }
        }
    }
    return help;
}

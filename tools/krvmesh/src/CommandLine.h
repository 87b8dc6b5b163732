#pragma once

#include "Failure.h"

#include <ostream>
#include <string>
#include <vector>

namespace krvmesh
{
// Where a command writes: results on `out`, errors, warnings and progress on `err`. Progress is
// shown only when `errIsTerminal`.
struct Console
{
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal;
};

// One subcommand. To add one, write its Command (name, one-line summary, help text and run
// function) in a file of its own and list it in CommandTable() in CommandLine.cpp.
struct Command
{
    const char* name;
    const char* summary;
    const char* help; // the text of `krvmesh NAME --help`, without the exit code table
    ExitCode (*run)(const std::vector<std::string>& arguments, Console& console);
};

// Runs the program on its arguments (without the program name) and returns its exit code.
int RunKrvMesh(const std::vector<std::string>& arguments, Console& console);

// Prints "krvmesh COMMAND: MESSAGE" on stderr, and for usage errors a hint to the command's help;
// returns the failure's exit code.
ExitCode ReportFailure(Console& console, const char* commandName, const Failure& failure);

// Prints a command's help text followed by the exit code table.
void PrintCommandHelp(std::ostream& stream, const Command& command);

// The exit code table (Failure.h), as `krvmesh --help` and every command's help show it.
extern const std::string kExitCodeHelp;
} // namespace krvmesh

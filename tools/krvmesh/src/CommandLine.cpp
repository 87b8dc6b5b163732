/*
 * Chooses what the program does from its first argument and turns the outcome into the process
 * exit code. RunKrvMesh passes the arguments to Dispatch, which prints help, reports a usage
 * error, or finds the command in a fixed table and calls its run function with the remaining
 * arguments. Help text goes to `out`, failures to `err`. The helpers that print a command's help
 * and failures are also declared for use outside, so that commands word both alike.
 */
#include "CommandLine.h"

#include "Commands.h"

#include "ToolOutput.h"

#include <new>

namespace krvmesh
{
// Filled in during static initialisation, so initialisers of globals in other source files can't
// count on it being ready.
const std::string kExitCodeHelp = ExitCodeHelp({ExitCode::Ok, ExitCode::InvalidInput, ExitCode::Usage,
                                                ExitCode::InputOutput, ExitCode::Internal, ExitCode::ImporterFailed});

namespace
{
const std::vector<const Command*>& CommandTable()
{
    // Built on the first call. The order here is the order in the program help, and the table
    // keeps addresses, so the commands must outlive it.
    static const std::vector<const Command*> commands = {&ImportCommand(), &OptimiseCommand(), &InspectCommand()};
    return commands;
}

// The match is exact and case-sensitive; nullptr means that no command has this name.
const Command* FindCommand(const std::string& name)
{
    for (const Command* command : CommandTable())
    {
        if (name == command->name)
        {
            return command;
        }
    }
    return nullptr;
}

void PrintProgramHelp(std::ostream& stream)
{
    stream << "Usage: krvmesh COMMAND [ARGUMENTS]\n"
              "       krvmesh COMMAND --help\n"
              "       krvmesh --help\n"
              "\n"
              "Turns models into the .mesh files that KRV1784 loads, and optimises .mesh files\n"
              "for the GPU.\n"
              "\n"
              "Commands:\n";
    for (const Command* command : CommandTable())
    {
        const std::string name = command->name;
        // Summaries line up after a ten-character column: a six-letter name gets four spaces, and
        // a name of ten or more still gets one.
        stream << "  " << name << std::string(name.size() < 10 ? 10 - name.size() : 1, ' ') << command->summary << '\n';
    }
    stream << "\nRun 'krvmesh COMMAND --help' for a command's arguments.\n\n" << kExitCodeHelp;
}

ExitCode ProgramUsageError(Console& console, const std::string& message)
{
    // The leading :: is needed: plain lookup would stop at this namespace's ReportFailure, which
    // takes a Console.
    return ::ReportFailure(console.err, "krvmesh", Failure{ExitCode::Usage, message});
}

ExitCode Dispatch(const std::vector<std::string>& arguments, Console& console)
{
    if (arguments.empty())
    {
        return ProgramUsageError(console, "no command given");
    }
    const std::string& first = arguments[0];
    if (first == "-h" || first == "--help" || (first == "help" && arguments.size() == 1))
    {
        PrintProgramHelp(console.out);
        return ExitCode::Ok;
    }
    if (first == "help")
    {
        const Command* command = FindCommand(arguments[1]);
        // A lone "help" was handled above, so arguments[1] exists. An unknown name is reported
        // ahead of surplus arguments.
        if (command == nullptr || arguments.size() > 2)
        {
            return ProgramUsageError(console, command == nullptr ? "unknown command '" + arguments[1] + "'"
                                                                 : std::string("'help' takes one command name"));
        }
        PrintCommandHelp(console.out, *command);
        return ExitCode::Ok;
    }
    const Command* command = FindCommand(first);
    if (command == nullptr)
    {
        return ProgramUsageError(console, "unknown command '" + first + "'");
    }
    // What the file layer notes along the way (a replaced file's other names) is said as the command's.
    const NoteDestination notes(console.err, std::string("krvmesh ") + command->name);
    // The command doesn't see its own name among the arguments. `notes` is a named local so that
    // it lasts until run returns.
    return command->run(std::vector<std::string>(arguments.begin() + 1, arguments.end()), console);
}
} // namespace

ExitCode ReportFailure(Console& console, const char* commandName, const Failure& failure)
{
    return ::ReportFailure(console.err, std::string("krvmesh ") + commandName, failure);
}

void PrintCommandHelp(std::ostream& stream, const Command& command)
{
    stream << command.help << '\n' << kExitCodeHelp;
}

int RunKrvMesh(const std::vector<std::string>& arguments, Console& console)
{
    try
    {
        return static_cast<int>(Dispatch(arguments, console));
    }
    catch (const std::bad_alloc&)
    {
        // A plain literal, because composing a Failure message could need memory again.
        console.err << "krvmesh: out of memory\n";
        return static_cast<int>(ExitCode::Internal);
    }
}
} // namespace krvmesh

#pragma once

// Where the host tools' messages go, each through one entry: a failure once, on stderr, as
// "TOOL: message"; a note of a run that goes on as "TOOL: note: text"; and the standard output,
// which is checked when the tool ends, so that results lost on a full disk or a closed pipe end
// the tool non-zero, as the GNU tools do.

#include "Failure.h"

#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>

// Prints "WHO: MESSAGE", and for ExitCode::Usage "Try 'WHO --help'." after it; returns the
// failure's code. `who` is the tool's name, or for a subcommand "krvmesh COMMAND".
ExitCode ReportFailure(std::ostream& err, const std::string& who, const Failure& failure);

// Prints "WHO: note: TEXT" where the innermost NoteDestination says (std::cerr and the program's
// name unless one does): what the user should know of a run that goes on, such as a replaced
// file whose other names keep the old content.
void Note(const std::string& text);

// Sends the notes to `err`, as `who`, while it exists.
class NoteDestination
{
public:
    NoteDestination(std::ostream& err, std::string who);
    ~NoteDestination();
    NoteDestination(const NoteDestination&) = delete;
    NoteDestination& operator=(const NoteDestination&) = delete;

    std::ostream& Stream() const { return m_err; }
    const std::string& Who() const { return m_who; }

private:
    std::ostream& m_err;
    std::string m_who;
    const NoteDestination* m_previous;
};

// Takes over what std::cout is given while it exists, and writes it to the standard output with
// write(2), keeping the reason of the first write that failed: stdio would keep only that one
// failed, and a later flush would then succeed with nothing to say why.
class StandardOutput
{
public:
    StandardOutput();
    ~StandardOutput();
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;

    // Writes what is left. When anything could not be written, says so on stderr ("TOOL: cannot
    // write the standard output: No space left on device") and returns ExitCode::InputOutput
    // unless `exitCode` is a failure already, which it keeps; otherwise returns `exitCode`. A closed
    // pipe ends the tool by SIGPIPE at the write, as it ends cat, unless SIGPIPE is ignored: then
    // the write fails with EPIPE and is reported as any other.
    int Finish(const std::string& tool, int exitCode);

private:
    class Buffer;
    std::unique_ptr<Buffer> m_buffer;
    std::streambuf* m_previous;
};

// What a tool's main returns: the exit code of `run()`, or for a `run(Failure&)` that fails its
// failure's, reported as "TOOL: message"; ExitCode::Internal with "TOOL: out of memory" when memory
// runs out; each once the standard output is finished (StandardOutput::Finish).
template <typename Run> int RunTool(const std::string& tool, Run run)
{
    StandardOutput output;
    int exitCode = static_cast<int>(ExitCode::Internal);
    try
    {
        if constexpr (std::is_invocable_v<Run, Failure&>)
        {
            Failure failure;
            exitCode = static_cast<int>(run(failure) ? ExitCode::Ok : ReportFailure(std::cerr, tool, failure));
        }
        else
        {
            exitCode = static_cast<int>(run());
        }
    }
    catch (const std::bad_alloc&)
    {
        std::cerr << tool << ": out of memory\n";
    }
    catch (const std::length_error&)
    {
        std::cerr << tool << ": out of memory\n";
    }
    catch (const std::exception& exception)
    {
        std::cerr << tool << ": internal failure: " << exception.what() << '\n';
    }
    return output.Finish(tool, exitCode);
}

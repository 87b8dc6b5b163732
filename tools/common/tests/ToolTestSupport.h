#pragma once

// What the host tools' tests share: a temporary folder, files read and written whole, the tools
// run as programs with a bound on their time, the bytes of .mesh files, and a bounded wait for a
// child process. What stands where a file belongs is in NonFileEntries.h beside it.

#include "formats/MeshData.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace tool_tests
{
// A fresh folder under $TMPDIR (or /tmp), removed with everything in it at the end.
class TemporaryFolder
{
public:
    TemporaryFolder();
    // Under `base` instead, as /dev/shm for a test that writes many files and syncs each.
    explicit TemporaryFolder(const std::string& base);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string Path(const std::string& name) const { return m_path + "/" + name; }

    // The names in the folder, hidden ones too, sorted.
    std::vector<std::string> Names() const;

private:
    std::string m_path;
};

std::vector<std::uint8_t> Bytes(const std::string& text);

// `text` with every "{name}" of `values` replaced by its value: the expected messages of a table
// name the test's own folders so.
std::string Expanded(std::string text, const std::vector<std::pair<std::string, std::string>>& values);

// Writes the file whole, and fails the current test when it cannot.
void WriteTextFile(const std::string& path, const std::string& text);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

std::vector<std::uint8_t> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);
bool FileExists(const std::string& path);

// The names in a folder, hidden ones too, sorted.
std::vector<std::string> FolderEntries(const std::string& folder);

// Where a program run by RunProgram writes its standard output.
enum class StandardOutput
{
    File,      // a file, which RunResult::out holds afterwards
    Full,      // /dev/full: every write fails with ENOSPC
    ClosedPipe // a pipe whose reading end is closed: a write ends the program by SIGPIPE, or fails with EPIPE
};

// How RunProgram runs a program. The limits, 0 for none: the largest file it may write
// (RLIMIT_FSIZE), its address space (RLIMIT_AS) and the CPU time of each of its processes
// (RLIMIT_CPU, soft and hard alike, so that the kernel ends a process with SIGKILL there). For tests that run as root,
// asNobody runs it as the user nobody instead, whom permissions bind.
struct ProgramRun
{
    std::uint64_t fileSizeBytes = 0;
    std::uint64_t addressSpaceBytes = 0;
    std::uint64_t cpuSeconds = 0;
    bool asNobody = false;
    StandardOutput standardOutput = StandardOutput::File;
    bool ignoreSigpipe = false;
    std::string workingDirectory; // "" for this process's
    int timeoutSeconds = 60;      // then it is killed, and the test fails
};

// RunProgram's exit code when the program could not be made to run as nobody.
constexpr int kCannotRunAsNobody = 126;

struct RunResult
{
    int exitCode = -1; // -1 when it ended by a signal
    int signal = 0;    // the signal that ended it, or 0
    std::string out;
    std::string err;
};

// A program started as a child process, stdin from /dev/null, stdout and stderr into files.
class StartedProgram
{
public:
    StartedProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const ProgramRun& run = ProgramRun());
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // What it has written on stderr so far.
    std::string ErrSoFar() const;

    // Waits until it ends, at most run.timeoutSeconds from its start; kills it and fails the
    // current test when it does not.
    RunResult Wait();

private:
    TemporaryFolder m_streams;
    pid_t m_child = -1;
    int m_timeoutSeconds;
    std::string m_program;
};

// Runs the program to its end (StartedProgram).
RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const ProgramRun& run = ProgramRun());

// Waits for a child process at most `seconds`: true with its status, or false when it was still
// running, after which it is killed and reaped and the current test fails.
bool WaitForChild(pid_t child, int& status, int seconds);

// Polls `condition` every millisecond for at most `seconds`; its last answer.
template <typename Condition> bool WaitUntil(Condition condition, int seconds);

// Sets an inode flag (chattr: FS_IMMUTABLE_FL +i, FS_APPEND_FL +a, linux/fs.h) on a file or folder
// while it exists. Only root may, on a file system that has the flags: IsSet() says whether it was.
class InodeFlag
{
public:
    InodeFlag(const std::string& path, int flag);
    ~InodeFlag();
    InodeFlag(const InodeFlag&) = delete;
    InodeFlag& operator=(const InodeFlag&) = delete;

    bool IsSet() const { return m_set; }

private:
    bool Change(bool set) const;

    std::string m_path;
    int m_flag;
    bool m_set = false;
};

// The bytes of .mesh files, field by field with the format's own appenders, as strings that a
// test joins: any counts, any indices, broken files on purpose.
std::string MeshUint32(std::uint32_t value);
std::string MeshVertex(float x, float y, float z, std::uint8_t r = 0, std::uint8_t g = 0, std::uint8_t b = 0,
                       std::uint8_t a = 255);
std::string MeshTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
} // namespace tool_tests

#include <chrono>
#include <thread>

template <typename Condition> bool tool_tests::WaitUntil(Condition condition, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            return condition();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

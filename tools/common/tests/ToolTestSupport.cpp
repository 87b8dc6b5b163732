/*
 * Runs a program as a child process with chosen standard streams, limits and user, reports how it
 * ended, and supplies the scratch folders, file helpers and mesh bytes that tests need. RunProgram
 * builds a StartedProgram, whose constructor forks; Wait then reaps the child and reads its output
 * back from two files in the object's own temporary folder. What the child needs is prepared
 * before the fork, since StartInChild goes from there to execve without allocating. Failures to
 * start or end a child are recorded with ADD_FAILURE instead of being thrown.
 */
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tool_tests
{
namespace
{
std::string MakeFolder(const std::string& base)
{
    // mkdtemp replaces the six X in place, so this string becomes the path of the new folder. It
    // does not create parents: base has to exist.
    std::string pattern = base + "/krv-tool-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
    {
        ADD_FAILURE() << "mkdtemp in " << base << " failed: " << std::strerror(errno);
    }
    return pattern;
}

std::string TemporaryBase()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the folder would be made directly under the root.
    return base != nullptr && *base != '\0' ? base : "/tmp";
}

// The user and group nobody of Debian and most other systems.
constexpr uid_t kNobody = 65534;

enum class LimitKind
{
    Soft,
    SoftAndHard
};

// A value of 0 leaves the inherited limit alone. Soft keeps the hard limit as it was; SoftAndHard
// lowers both, and an unprivileged process cannot raise its hard limit again.
void LowerLimit(int resource, std::uint64_t value, LimitKind kind = LimitKind::Soft)
{
    rlimit limit{};
    if (value > 0 && ::getrlimit(resource, &limit) == 0)
    {
        limit.rlim_cur = static_cast<rlim_t>(value);
        limit.rlim_max = kind == LimitKind::SoftAndHard ? limit.rlim_cur : limit.rlim_max;
        ::setrlimit(resource, &limit);
    }
}

// Only async-signal-safe calls: this runs between fork and exec.
[[noreturn]] void StartInChild(const std::string& program, char** argv, const ProgramRun& run, const char* outPath,
                               const char* errPath)
{
    const int in = ::open("/dev/null", O_RDONLY);
    int out = -1;
    switch (run.standardOutput)
    {
    case StandardOutput::File:
        out = ::open(outPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        break;
    case StandardOutput::Full:
        // Opening succeeds, but writes to this device fail with ENOSPC.
        out = ::open("/dev/full", O_WRONLY);
        break;
    case StandardOutput::ClosedPipe:
    {
        // Made after the fork, so no other process holds the read end and closing it here leaves
        // the pipe without a reader.
        int ends[2] = {-1, -1};
        if (::pipe(ends) == 0)
        {
            ::close(ends[0]); // closed before anything is written
            out = ends[1];
        }
        break;
    }
    }
    // The output files are opened before the change of folder and user below: a mkdtemp folder has
    // mode 0700, so nobody could not create them, and a relative TMPDIR would no longer resolve.
    const int err = ::open(errPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
    {
        ::_exit(127);
    }
    // Blocked and ignored signals survive execve, so without this reset the test runner's own
    // settings would decide how the program reacts to SIGPIPE.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, run.ignoreSigpipe ? SIG_IGN : SIG_DFL);
    // This limit also covers the stdout and stderr files, which are regular files.
    LowerLimit(RLIMIT_FSIZE, run.fileSizeBytes);
    LowerLimit(RLIMIT_AS, run.addressSpaceBytes);
    LowerLimit(RLIMIT_CPU, run.cpuSeconds, LimitKind::SoftAndHard);
    // A relative program path is resolved by execve after this step, hence against the new folder;
    // PATH is not searched.
    if (!run.workingDirectory.empty() && ::chdir(run.workingDirectory.c_str()) != 0)
    {
        ::_exit(127);
    }
    // The user is changed last, because after setuid the process lacks the privilege to change its
    // groups.
    if (run.asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
    {
        ::_exit(kCannotRunAsNobody);
    }
    ::execve(program.c_str(), argv, environ);
    ::_exit(127);
}
} // namespace

TemporaryFolder::TemporaryFolder() : m_path(MakeFolder(TemporaryBase()))
{
}

TemporaryFolder::TemporaryFolder(const std::string& base) : m_path(MakeFolder(base))
{
}

TemporaryFolder::~TemporaryFolder()
{
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::vector<std::string> TemporaryFolder::Names() const
{
    return FolderEntries(m_path);
}

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Pairs are applied in order, and the search resumes behind each inserted value: A to AA turns "A"
// into "AA" and stops. Later pairs do see inserted text, so A to B followed by B to C turns "A"
// into "C". Names must not be empty.
std::string Expanded(std::string text, const std::vector<std::pair<std::string, std::string>>& values)
{
    for (const auto& [name, value] : values)
    {
        for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
        {
            text.replace(at, name.size(), value);
        }
    }
    return text;
}

void WriteTextFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    EXPECT_TRUE(file.good()) << "cannot write " << path;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    WriteTextFile(path, std::string(bytes.begin(), bytes.end()));
}

// A file that cannot be opened gives an empty result and no test failure; FileExists tells the two
// cases apart.
std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

bool FileExists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
    {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order, so sorting lets tests compare against a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& arguments,
                               const ProgramRun& run)
    : m_timeoutSeconds(run.timeoutSeconds), m_program(program)
{
    std::vector<std::string> strings = {program};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings, so that vector must be complete before this loop and stay
    // unchanged until the fork.
    for (std::string& argument : strings)
    {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const std::string outPath = m_streams.Path("stdout");
    const std::string errPath = m_streams.Path("stderr");
    m_child = ::fork();
    if (m_child == 0)
    {
        // Never returns, so the child does not run the destructors that would remove the parent's
        // folder.
        StartInChild(program, argv.data(), run, outPath.c_str(), errPath.c_str());
    }
    if (m_child < 0)
    {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(errno);
    }
}

// Waits for a child nobody waited for, so that none is left as a zombie and the output folder is
// not removed under a running program.
StartedProgram::~StartedProgram()
{
    if (m_child > 0)
    {
        Wait();
    }
}

std::string StartedProgram::ErrSoFar() const
{
    return ReadText(m_streams.Path("stderr"));
}

RunResult StartedProgram::Wait()
{
    RunResult result;
    if (m_child <= 0)
    {
        return result;
    }
    int status = 0;
    const pid_t child = m_child;
    // Cleared before waiting: a second Wait returns a default result, and the destructor does not
    // wait for a pid that may have been reused.
    m_child = -1;
    if (!WaitForChild(child, status, m_timeoutSeconds))
    {
        ADD_FAILURE() << m_program << " did not end within " << m_timeoutSeconds << " seconds";
    }
    else if (WIFEXITED(status))
    {
        result.exitCode = WEXITSTATUS(status);
    }
    else if (WIFSIGNALED(status))
    {
        result.signal = WTERMSIG(status);
    }
    result.out = ReadText(m_streams.Path("stdout"));
    result.err = ReadText(m_streams.Path("stderr"));
    return result;
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments, const ProgramRun& run)
{
    StartedProgram started(program, arguments, run);
    return started.Wait();
}

bool WaitForChild(pid_t child, int& status, int seconds)
{
    pid_t ended = 0;
    const bool done = WaitUntil(
        [&]
        {
            // Gives 0 while the child runs, its pid once it has ended and -1 on error; the last
            // two both stop the waiting.
            ended = ::waitpid(child, &status, WNOHANG);
            return ended != 0;
        },
        seconds);
    if (done && ended == child)
    {
        return true;
    }
    if (!done)
    {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ADD_FAILURE() << "process " << child << " still ran after " << seconds << " seconds and was killed";
    }
    else
    {
        ADD_FAILURE() << "waitpid(" << child << ") failed: " << std::strerror(errno);
    }
    return false;
}

InodeFlag::InodeFlag(const std::string& path, int flag) : m_path(path), m_flag(flag)
{
    m_set = Change(true);
}

InodeFlag::~InodeFlag()
{
    // Clears the flag only if setting it succeeded.
    if (m_set)
    {
        Change(false);
    }
}

bool InodeFlag::Change(bool set) const
{
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer.
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    int flags = 0;
    bool changed = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // The ioctl writes the whole flag word, so the current flags are read first and only m_flag's
    // bits change.
    flags = set ? (flags | m_flag) : (flags & ~m_flag);
    changed = changed && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    // Saved because close may overwrite the errno that explains a failed change.
    const int error = errno;
    if (fd >= 0)
    {
        ::close(fd);
    }
    errno = error;
    return changed;
}

std::string MeshUint32(std::uint32_t value)
{
    std::vector<std::uint8_t> bytes;
    AppendMeshUint32(bytes, value);
    // Built from the byte range, so zero bytes inside the number are kept.
    return std::string(bytes.begin(), bytes.end());
}

std::string MeshVertex(float x, float y, float z, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    std::vector<std::uint8_t> bytes;
    AppendMeshVertex(bytes, ::Vertex{x, y, z, r, g, b, a});
    return std::string(bytes.begin(), bytes.end());
}

// The indices are not checked against a vertex count, so a test can also build a triangle that
// points outside its mesh.
std::string MeshTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    return MeshUint32(a) + MeshUint32(b) + MeshUint32(c);
}
} // namespace tool_tests

/*
 * Runs the model importer in a forked child, so that a crash or an endless loop there does not
 * take the tool with it. Three pipes lead back to the parent: the result, the progress and
 * whatever the importer prints. The parent closes its copies of the write ends and reads all three
 * pipes until end of file or the deadline, then reaps the child. Only an exit status of 0 lets it
 * decode the result, which may itself be a failed import; otherwise the status and the last
 * printed line make up the message.
 */
#include "IsolatedImport.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <type_traits>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace krvmesh
{
namespace
{
using Clock = std::chrono::steady_clock;

// Must open every result; ReceiveResult refuses bytes that begin with anything else.
constexpr std::uint32_t kResultMagic = 0x4B52564Du;
// The child's exit status when it could not hand its result back.
constexpr int kChildCannotReport = 70;
// Of what the importer prints, only the end is kept: its last line goes into the message.
constexpr std::size_t kKeptOutputBytes = 64 * 1024;
// In bytes; LastLine cuts a longer line here and adds "...".
constexpr std::size_t kLongestQuotedOutput = 400;

// What the child writes first; then the failure message, the vertices and the indices.
struct ResultHeader
{
    std::uint32_t magic;
    std::uint32_t succeeded;
    // The child's ExitCode as a fixed-width integer; ReceiveResult casts it back.
    std::int32_t code;
    // Length of the text without a terminator, since the vertices follow it directly.
    std::uint32_t messageBytes;
    ImportReport report;
    // Both counts are 0 when the import failed, so nothing follows the message then.
    std::uint64_t vertexCount;
    std::uint64_t indexCount;
};
static_assert(std::is_trivially_copyable<ResultHeader>::value, "the header goes through a pipe byte for byte");
static_assert(std::is_trivially_copyable<Vertex>::value, "vertices go through a pipe byte for byte");
// A floating-point member would normally fail this check as well, so the report has to stay with
// integer-like members.
static_assert(std::has_unique_object_representations_v<ImportReport>, "no padding to carry through the pipe");

// Owns one descriptor and closes it when destroyed. Copying is forbidden because two owners would
// close the same number twice, and by then it might belong to another file.
class FileDescriptor
{
public:
    FileDescriptor() = default;
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_fd; }
    void Reset(int fd)
    {
        Close();
        m_fd = fd;
    }
    // Setting -1 makes a second call harmless, so a pipe end can be closed early and the
    // destructor still run.
    void Close()
    {
        if (m_fd >= 0)
        {
            ::close(m_fd);
            m_fd = -1;
        }
    }

private:
    int m_fd = -1;
};

struct Pipe
{
    FileDescriptor read;
    FileDescriptor write;
};

// On failure errno is left as pipe() set it, for the caller's message. Close-on-exec does not
// affect the forked child, which runs no new program and therefore keeps both ends.
bool OpenPipe(Pipe& pipe)
{
    int ends[2];
    if (::pipe(ends) != 0)
    {
        return false;
    }
    // Close-on-exec, so that nothing the tool might start later inherits the ends.
    ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    pipe.read.Reset(ends[0]);
    pipe.write.Reset(ends[1]);
    return true;
}

// One write may take only part of the data: if 65536 of 100000 bytes go out, the next call starts
// at byte 65536 with 34464 left. A size of 0 succeeds without touching the pointer, which may be
// null for an empty vector.
bool WriteAll(int fd, const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t written = ::write(fd, bytes, size);
        // A signal that arrives before any byte was written is no error; the same bytes are tried
        // again.
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written <= 0)
        {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// In the child: hands each fraction on through a pipe, one double a record, when the whole
// percentage has grown, so that the pipe never fills with progress.
class PipeProgress : public ProgressSink
{
public:
    explicit PipeProgress(int fd) : m_fd(fd) {}

    void Update(double fraction) noexcept override
    {
        // NaN would pass through the clamp, and converting it to int is undefined.
        if (std::isnan(fraction))
        {
            return;
        }
        // Clamped before the conversion, so the result lies from 0 to 100; 0.237 gives 23.
        const int percent = static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 100.0));
        // Starting from -1 lets 0 percent through once. As the value must grow each time, at most
        // 101 records of one double are ever sent. The result of the write is ignored, because
        // lost progress must not fail an import.
        if (percent > m_shownPercent)
        {
            m_shownPercent = percent;
            WriteAll(m_fd, &fraction, sizeof fraction);
        }
    }

private:
    int m_fd;
    int m_shownPercent = -1;
};

// The order of the four writes is the format that ReceiveResult expects, so both must change
// together. A failed import is sent too, with its message and no mesh.
bool SendResult(int fd, bool succeeded, const MeshData& mesh, const ImportReport& report, const Failure& failure)
{
    ResultHeader header{};
    header.magic = kResultMagic;
    header.succeeded = succeeded ? 1u : 0u;
    header.code = static_cast<std::int32_t>(failure.code);
    // The write below uses this capped length and not the string's own, so header and data agree
    // even for a message longer than the field can express.
    header.messageBytes = static_cast<std::uint32_t>(std::min<std::size_t>(failure.message.size(), UINT32_MAX));
    header.report = report;
    header.vertexCount = succeeded ? mesh.vertices.size() : 0;
    header.indexCount = succeeded ? mesh.indices.size() : 0;
    return WriteAll(fd, &header, sizeof header) && WriteAll(fd, failure.message.data(), header.messageBytes) &&
           WriteAll(fd, mesh.vertices.data(), sizeof(Vertex) * header.vertexCount) &&
           WriteAll(fd, mesh.indices.data(), sizeof(std::uint32_t) * header.indexCount);
}

// What the process holds in private writable mappings now (VmData: the heap, anonymous mappings,
// thread stacks), which RLIMIT_DATA bounds; 0 where the system does not say.
std::uint64_t PrivateDataBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // If the file cannot be opened, the loop body never runs and the result is 0.
    while (std::getline(status, line))
    {
        std::uint64_t kibibytes = 0;
        // The blank in the format matches any run of spaces and tabs. The value is in KiB: 1234 kB
        // gives 1263616 bytes.
        if (std::sscanf(line.c_str(), "VmData: %" SCNu64 " kB", &kibibytes) == 1)
        {
            return kibibytes * 1024;
        }
    }
    return 0;
}

// NOTE: RLIMIT_DATA, not RLIMIT_AS. Since Linux 4.7 it bounds the private writable mappings, which
// is what a model's data take, and not the address space that libraries, glibc's reserved arenas
// and AddressSanitizer's shadow hold without using it. The limit is set above what the process
// held when it was forked (the shadow alone makes that terabytes), so that the model has the same
// room in every build, and never above a limit that the user set already (ulimit -d).
void LimitPrivateData(std::uint64_t heldBytes, std::uint64_t allowedMiB)
{
    constexpr std::uint64_t kMost = std::numeric_limits<rlim_t>::max();
    // Dividing the room that is left avoids a multiplication that could overflow, and the sum
    // below cannot exceed kMost. With 10 MiB held and 2048 MiB allowed, the limit becomes 2058
    // MiB.
    const std::uint64_t allowed =
        allowedMiB > (kMost - heldBytes) / (1024 * 1024) ? kMost - heldBytes : allowedMiB * 1024 * 1024;
    rlimit limit{};
    // Without the present limit there is no telling whether a lower one is set, so nothing is
    // changed.
    if (::getrlimit(RLIMIT_DATA, &limit) != 0)
    {
        return;
    }
    const rlim_t wanted = static_cast<rlim_t>(heldBytes + allowed);
    // Only the soft limit is changed, and only downwards from a finite value; the hard limit is
    // passed back as it was read.
    if (limit.rlim_cur == RLIM_INFINITY || wanted < limit.rlim_cur)
    {
        limit.rlim_cur = wanted;
        ::setrlimit(RLIMIT_DATA, &limit);
    }
}

// Separate pipes keep the importer's own printing from mixing with the binary result or the
// progress records.
struct ChildPipes
{
    Pipe result;
    Pipe progress;
    Pipe output; // the importer's stdout and stderr
};

// Must end in _exit on every path, since returning would let the child run on in the parent's
// code. The exit status tells only whether a result was handed back: a failed import that was
// reported properly still ends with 0.
[[noreturn]] void RunChild(const std::string& path, const ImportOptions& options, ChildPipes& pipes, pid_t parent,
                           std::uint64_t heldBytes, std::uint64_t memoryLimitMiB, double progressEnd)
{
#if defined(__linux__)
    // NOTE: a hanging importer must not outlive a tool that is itself killed; the parent may have
    // died before this call, hence the check after it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    // A child whose parent has died is given another parent, so a different id means that nobody
    // is left to read the result.
    if (::getppid() != parent)
    {
        ::_exit(kChildCannotReport);
    }
    ::dup2(pipes.output.write.Get(), STDOUT_FILENO);
    ::dup2(pipes.output.write.Get(), STDERR_FILENO);
    // With the read ends gone from the child, a write fails instead of blocking forever once the
    // parent is dead. The original output end can go because stdout and stderr now refer to the
    // same pipe.
    pipes.result.read.Close();
    pipes.progress.read.Close();
    pipes.output.read.Close();
    pipes.output.write.Close();
    LimitPrivateData(heldBytes, memoryLimitMiB);
    int status = kChildCannotReport;
    // Any exception, such as std::bad_alloc when the limit is reached, leaves status at
    // kChildCannotReport, which the parent turns into a message of its own.
    try
    {
        MeshData mesh;
        ImportReport report;
        Failure failure;
        PipeProgress progress(pipes.progress.write.Get());
        const bool succeeded = ImportModel(path, options, mesh, report, failure, &progress, progressEnd);
        if (SendResult(pipes.result.write.Get(), succeeded, mesh, report, failure))
        {
            status = 0;
        }
    }
    catch (...)
    {
    }
    // _exit, not exit: the parent's buffered output was copied into this process and must not
    // be written a second time.
    ::_exit(status);
}

// The parent's view of one pipe. The descriptor is borrowed from ChildPipes and not closed here;
// open turns false at end of file.
struct Channel
{
    int fd;
    std::vector<std::uint8_t> bytes;
    bool open = true;
};

// A read can end in the middle of a record, so only whole doubles are used up: of 20 bytes, 16
// make two records and 4 wait for the next read. The records are removed even when there is no
// sink.
void HandOnProgress(Channel& channel, ProgressSink* progress)
{
    const std::size_t records = channel.bytes.size() / sizeof(double);
    for (std::size_t r = 0; r < records; ++r)
    {
        double fraction = 0.0;
        // Copied because the bytes in the vector need not be aligned for a double.
        std::memcpy(&fraction, channel.bytes.data() + r * sizeof(double), sizeof fraction);
        if (progress != nullptr)
        {
            progress->Update(fraction);
        }
    }
    channel.bytes.erase(channel.bytes.begin(), channel.bytes.begin() + std::ptrdiff_t(records * sizeof(double)));
}

// Reads the child's three pipes until it has closed them all (true) or the deadline has passed
// (false).
bool CollectUntilClosed(Channel& result, Channel& progressChannel, Channel& output, Clock::time_point deadline,
                        ProgressSink* progress)
{
    // All three pipes are served together: were only one read, the child could block on another
    // that is full, and both processes would wait for each other.
    Channel* channels[3] = {&result, &progressChannel, &output};
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (;;)
    {
        // The list is rebuilt in each round without the closed channels, as a pipe at end of file
        // would wake poll at once every time.
        pollfd polled[3];
        nfds_t count = 0;
        for (Channel* channel : channels)
        {
            if (channel->open)
            {
                polled[count++] = pollfd{channel->fd, POLLIN, 0};
            }
        }
        if (count == 0)
        {
            return true;
        }
        // Taken anew in each round, so a child that keeps printing does not extend its time.
        // Rounding up keeps the last fraction of a millisecond from counting as already expired.
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (remaining <= 0)
        {
            return false;
        }
        // poll takes an int, so a very long wait is cut to INT_MAX milliseconds (about 24 days)
        // and the loop simply goes round again.
        const int ready = ::poll(polled, count, static_cast<int>(std::min<long long>(remaining, INT_MAX)));
        if (ready < 0 && errno != EINTR)
        {
            return false;
        }
        // ready is 0 after a timeout and negative after an interrupting signal; the list is then
        // skipped and the deadline checked again.
        for (nfds_t i = 0; ready > 0 && i < count; ++i)
        {
            if (polled[i].revents == 0)
            {
                continue;
            }
            // Positions in the two arrays differ once a channel has closed: with the result pipe
            // at its end, polled[0] is the progress pipe. The descriptor identifies the channel
            // instead.
            Channel& channel = **std::find_if(std::begin(channels), std::end(channels),
                                              [&](const Channel* c) { return c->fd == polled[i].fd; });
            const ssize_t got = ::read(channel.fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR)
            {
                continue;
            }
            // 0 means that every write end is closed; a read error is treated the same way.
            if (got <= 0)
            {
                channel.open = false;
                continue;
            }
            channel.bytes.insert(channel.bytes.end(), buffer.begin(), buffer.begin() + got);
            if (&channel == &progressChannel)
            {
                HandOnProgress(channel, progress);
            }
            else if (&channel == &output && channel.bytes.size() > kKeptOutputBytes)
            {
                // Drops the oldest bytes, so an importer that prints without end cannot fill the
                // parent's memory.
                channel.bytes.erase(channel.bytes.begin(), channel.bytes.end() - std::ptrdiff_t(kKeptOutputBytes));
            }
        }
    }
}

// The return value says whether the bytes form a whole result; succeeded says whether the import
// inside it worked. The outputs are left untouched when it returns false.
bool ReceiveResult(const std::vector<std::uint8_t>& bytes, MeshData& mesh, ImportReport& report, Failure& failure,
                   bool& succeeded)
{
    ResultHeader header;
    if (bytes.size() < sizeof header)
    {
        return false;
    }
    std::memcpy(&header, bytes.data(), sizeof header);
    // The counts are bounded before they are multiplied into a size. The total must then match
    // exactly, so the copies below stay inside the buffer, and a cut-off or overlong result is
    // refused.
    if (header.magic != kResultMagic || header.vertexCount > kMostMeshVertices ||
        header.indexCount > std::uint64_t{3} * kMostMeshTriangles ||
        bytes.size() != sizeof header + std::uint64_t(header.messageBytes) + sizeof(Vertex) * header.vertexCount +
                            sizeof(std::uint32_t) * header.indexCount)
    {
        return false;
    }
    const std::uint8_t* at = bytes.data() + sizeof header;
    succeeded = header.succeeded != 0;
    failure.code = static_cast<ExitCode>(header.code);
    failure.message.assign(reinterpret_cast<const char*>(at), header.messageBytes);
    at += header.messageBytes;
    report = header.report;
    mesh.vertices.resize(static_cast<std::size_t>(header.vertexCount));
    // Skipped when empty because data() may then be null, which memcpy does not accept even for 0
    // bytes.
    if (!mesh.vertices.empty())
    {
        std::memcpy(mesh.vertices.data(), at, sizeof(Vertex) * mesh.vertices.size());
    }
    at += sizeof(Vertex) * mesh.vertices.size();
    mesh.indices.resize(static_cast<std::size_t>(header.indexCount));
    if (!mesh.indices.empty())
    {
        std::memcpy(mesh.indices.data(), at, sizeof(std::uint32_t) * mesh.indices.size());
    }
    return true;
}

// The last line that the importer printed, for the message: "" when it printed nothing.
std::string LastLine(const std::vector<std::uint8_t>& output)
{
    std::string text(output.begin(), output.end());
    // Trailing newlines go first, or the last line would be empty: "a\nb\n\n" gives "b".
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    {
        text.pop_back();
    }
    const std::size_t lineStart = text.find_last_of('\n');
    std::string line = lineStart == std::string::npos ? text : text.substr(lineStart + 1);
    if (line.size() > kLongestQuotedOutput)
    {
        line = line.substr(0, kLongestQuotedOutput) + "...";
    }
    return line;
}

std::string Seconds(double seconds)
{
    std::ostringstream text;
    text << seconds << (seconds == 1.0 ? " second" : " seconds");
    return text.str();
}

// Collects the ended child so that it does not stay behind as a zombie, and tries again when a
// signal interrupts the wait.
void WaitForExit(pid_t child, int& status)
{
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
}

// Called only when the child did not exit with 0. SIGKILL is tested before the other signals, and
// kChildCannotReport before the other exit statuses, because each has its own explanation.
bool ReportEnd(const std::string& path, int status, const std::vector<std::uint8_t>& output, Failure& failure)
{
    const std::string said = LastLine(output);
    std::string message = "cannot import " + Quoted(path) + ": ";
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
    {
        // The kernel's out-of-memory killer, and a memory cgroup's, end a process with SIGKILL.
        message += "the importer was killed (signal 9, Killed): it may have run out of memory (with less than "
                   "the system can give, --memory-limit ends such an import with a message instead)";
    }
    else if (WIFSIGNALED(status))
    {
        const int signal = WTERMSIG(status);
        const char* name = ::strsignal(signal);
        message += "the importer crashed (signal " + std::to_string(signal) +
                   (name != nullptr ? std::string(", ") + name : std::string()) + ")";
    }
    else if (WIFEXITED(status) && WEXITSTATUS(status) == kChildCannotReport)
    {
        return Fail(failure, ExitCode::Internal,
                    message + "the import process could not hand back its result (out of memory?)");
    }
    else
    {
        // Reached when the importer itself ended the process, for instance by calling exit with
        // some other status.
        message += "the importer ended its process with exit status " + std::to_string(WEXITSTATUS(status));
    }
    return Fail(failure, ExitCode::ImporterFailed, said.empty() ? message : message + ": " + said);
}
} // namespace

bool ImportModelIsolated(const std::string& path, const ImportOptions& options, const ImporterLimits& limits,
                         MeshData& mesh, ImportReport& report, Failure& failure, ProgressSink* progress,
                         double progressEnd)
{
    ChildPipes pipes;
    if (!OpenPipe(pipes.result) || !OpenPipe(pipes.progress) || !OpenPipe(pipes.output))
    {
        return Fail(failure, ExitCode::Internal,
                    "cannot import " + Quoted(path) + ": cannot make a pipe: " + std::strerror(errno));
    }
    // Both values are taken before the fork: the child compares its parent's id with this one, and
    // it starts with the memory that the parent holds here.
    const pid_t parent = ::getpid();
    const std::uint64_t heldBytes = PrivateDataBytes();
    const pid_t child = ::fork();
    if (child < 0)
    {
        return Fail(failure, ExitCode::Internal,
                    "cannot import " + Quoted(path) + ": cannot start a process: " + std::strerror(errno));
    }
    if (child == 0)
    {
        RunChild(path, options, pipes, parent, heldBytes, limits.memoryLimitMiB, progressEnd);
    }
    // While the parent held these ends open, the pipes would never reach end of file and each
    // import would run into the time limit.
    pipes.result.write.Close();
    pipes.progress.write.Close();
    pipes.output.write.Close();

    // A steady clock is used, so setting the system time does not shorten or lengthen the limit.
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(limits.timeLimitSeconds));
    Channel result{pipes.result.read.Get(), {}};
    Channel progressChannel{pipes.progress.read.Get(), {}};
    Channel output{pipes.output.read.Get(), {}};
    const bool finished = CollectUntilClosed(result, progressChannel, output, deadline, progress);
    int status = 0;
    // The child is killed before it is waited for, as a hanging importer would otherwise block the
    // wait. The mesh and the report are not touched on this path.
    if (!finished)
    {
        ::kill(child, SIGKILL);
        WaitForExit(child, status);
        return Fail(failure, ExitCode::ImporterFailed,
                    "cannot import " + Quoted(path) + ": the importer did not finish within " +
                        Seconds(limits.timeLimitSeconds) + " and was stopped (see --time-limit)");
    }
    WaitForExit(child, status);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        return ReportEnd(path, status, output.bytes, failure);
    }
    bool succeeded = false;
    if (!ReceiveResult(result.bytes, mesh, report, failure, succeeded))
    {
        return Fail(failure, ExitCode::Internal,
                    "cannot import " + Quoted(path) + ": the import process handed back an incomplete result");
    }
    // Only the parent's message can name the limit that was set, so it is added to the text that
    // came from the child.
    if (!succeeded && report.ranOutOfMemory != 0)
    {
        failure.message +=
            " (the importer may take " + std::to_string(limits.memoryLimitMiB) + " MiB: see --memory-limit)";
    }
    return succeeded;
}
} // namespace krvmesh

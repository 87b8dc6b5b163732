/*
 * Carries the tools' messages and their standard output. Notes go where a file-wide pointer leads;
 * each destination keeps the one before it, so destinations must end in the reverse order of their
 * making. Standard output runs through a buffer put under std::cout, whose first write error
 * sticks. Finish flushes what is left, then turns that error into a message and an exit code.
 */
#include "ToolOutput.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <errno.h> // program_invocation_short_name
#include <unistd.h>

namespace
{
const NoteDestination* g_noteDestination = nullptr;
} // namespace

ExitCode ReportFailure(std::ostream& err, const std::string& who, const Failure& failure)
{
    err << who << ": " << failure.message << '\n';
    if (failure.code == ExitCode::Usage)
    {
        err << "Try '" << who << " --help'.\n";
    }
    return failure.code;
}

NoteDestination::NoteDestination(std::ostream& err, std::string who)
    : m_err(err), m_who(std::move(who)), m_previous(g_noteDestination)
{
    g_noteDestination = this;
}

NoteDestination::~NoteDestination()
{
    g_noteDestination = m_previous;
}

void Note(const std::string& text)
{
    if (g_noteDestination != nullptr)
    {
        g_noteDestination->Stream() << g_noteDestination->Who() << ": note: " << text << '\n';
        return;
    }
    std::cerr << program_invocation_short_name << ": note: " << text << '\n';
}

// A buffer in front of file descriptor 1.
class StandardOutput::Buffer final : public std::streambuf
{
public:
    Buffer() { setp(m_bytes, m_bytes + sizeof m_bytes); }

    // 0, or the errno value of the first write that failed.
    int Error() const { return m_error; }

protected:
    int_type overflow(int_type c) override
    {
        // Emptying the buffer resets it even after an error, so there is room for `c` below.
        WritePending();
        if (!traits_type::eq_int_type(c, traits_type::eof()))
        {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return m_error == 0 ? traits_type::not_eof(c) : traits_type::eof();
    }

    int sync() override
    {
        WritePending();
        return m_error == 0 ? 0 : -1;
    }

private:
    // What cannot be written is dropped: the tool goes on with its work, and Finish says it.
    void WritePending()
    {
        const char* at = pbase();
        while (m_error == 0 && at < pptr())
        {
            const ssize_t written = ::write(STDOUT_FILENO, at, static_cast<std::size_t>(pptr() - at));
            if (written < 0 && errno == EINTR)
            {
                continue;
            }
            if (written <= 0)
            {
                // A write that returns 0 sets no errno, so EIO stands in; m_error must become
                // non-zero to stop later writes.
                m_error = written < 0 ? errno : EIO;
                break;
            }
            at += written;
        }
        setp(m_bytes, m_bytes + sizeof m_bytes);
    }

    char m_bytes[8192];
    int m_error = 0;
};

// m_buffer is declared before m_previous, so the buffer exists by the time std::cout is pointed at
// it.
StandardOutput::StandardOutput() : m_buffer(std::make_unique<Buffer>()), m_previous(std::cout.rdbuf(m_buffer.get()))
{
}

StandardOutput::~StandardOutput()
{
    // Both steps must come before m_buffer is freed, or std::cout would be left with a dangling
    // buffer.
    std::cout.flush();
    std::cout.rdbuf(m_previous);
}

int StandardOutput::Finish(const std::string& tool, int exitCode)
{
    std::cout.flush();
    if (m_buffer->Error() == 0)
    {
        return exitCode;
    }
    std::cerr << tool << ": cannot write the standard output: " << std::strerror(m_buffer->Error()) << '\n';
    // A failure the tool already has outranks the lost output: 0 becomes InputOutput, any other
    // code stays.
    return exitCode != 0 ? exitCode : static_cast<int>(ExitCode::InputOutput);
}

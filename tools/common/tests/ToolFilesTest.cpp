// What the tools' file layer leaves when the process is ended while it writes, which outputs it
// refuses, what a replaced file keeps and how links lead to files. The tools' own tests cover
// the refusals one by one, failed writes and the messages that say which files were replaced.

#include "ToolFiles.h"
#include "ToolOutput.h"

#include "NonFileEntries.h"
#include "ToolTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
using tool_tests::Bytes;
using tool_tests::FolderEntries;
using tool_tests::ReadText;
using tool_tests::TemporaryFolder;
using tool_tests::WriteTextFile;

constexpr const char* kTemporaryPrefix = ".tools_common_tests-";

// The temporary files that this test program's writer makes: ".tools_common_tests-XXXXXX".
std::size_t TemporaryFileCount(const std::string& folder)
{
    const std::vector<std::string> names = FolderEntries(folder);
    return static_cast<std::size_t>(std::count_if(
        names.begin(), names.end(), [](const std::string& name) { return name.rfind(kTemporaryPrefix, 0) == 0; }));
}

// A folder in memory where there is one: the tests that write many files or large ones would
// spend their time syncing them to a disk.
std::string FastBase()
{
    return ::access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string();
}

class SignalWhileWriting : public ::testing::TestWithParam<int>
{
};

// A child replaces two files, a small one and then a large one, and is sent the signal once both
// temporary files are there: it ends by the signal and leaves the folder as it was. A child that
// finishes before it is caught is tried again with twice the bytes.
TEST_P(SignalWhileWriting, RemovesEveryTemporaryFile)
{
    const int signal = GetParam();
    TemporaryFolder folder;
    std::size_t largeBytes = 64u << 20;
    for (int attempt = 0; attempt < 3; ++attempt, largeBytes *= 2)
    {
        std::filesystem::remove(folder.Path("new.mesh"));
        WriteTextFile(folder.Path("old.mesh"), "the old file");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0) << std::strerror(errno);
        if (child == 0)
        {
            const std::vector<std::uint8_t> small = Bytes("small");
            const std::vector<std::uint8_t> large(largeBytes, 7);
            std::size_t replaced = 0;
            Failure failure;
            tool_files::ReplaceFiles({{folder.Path("new.mesh"), &small}, {folder.Path("old.mesh"), &large}}, replaced,
                                     failure);
            ::_exit(0);
        }
        int status = 0;
        pid_t ended = 0;
        const bool caught = tool_tests::WaitUntil(
            [&] { return TemporaryFileCount(folder.Path()) >= 2 || (ended = ::waitpid(child, &status, WNOHANG)) != 0; },
            60);
        if (ended == child)
        {
            continue; // done before it was caught
        }
        ::kill(child, caught && ended == 0 ? signal : SIGKILL);
        ASSERT_TRUE(tool_tests::WaitForChild(child, status, 60));

        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended with " << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"old.mesh"}));
        EXPECT_EQ(ReadText(folder.Path("old.mesh")), "the old file");
        return;
    }
    FAIL() << "the writer finished each time before both of its temporary files were seen";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileWriting, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& testInfo)
                         { return std::string(sigabbrev_np(testInfo.param)); });

// A child replaces many files together and is sent SIGTERM as soon as the first of them is
// renamed into place: the signal waits until the last one is, so the set comes out all new.
TEST(ReplaceFiles, SignalDuringTheRenamesWaitsUntilAllAreInPlace)
{
    TemporaryFolder folder(FastBase());
    constexpr int kFiles = 300;
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i)
    {
        paths.push_back(folder.Path("file" + std::to_string(i) + ".mesh"));
        WriteTextFile(paths.back(), "old");
    }
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0) << std::strerror(errno);
    ASSERT_GE(::inotify_add_watch(watch, folder.Path().c_str(), IN_MOVED_TO), 0) << std::strerror(errno);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0)
    {
        const std::vector<std::uint8_t> bytes = Bytes("new");
        std::vector<tool_files::OutputFile> outputs;
        for (const std::string& path : paths)
        {
            outputs.push_back({path, &bytes});
        }
        std::size_t replaced = 0;
        Failure failure;
        tool_files::ReplaceFiles(outputs, replaced, failure);
        // A signal that came during the renames has ended the process by now; a later one ends it here.
        ::sleep(30);
        ::_exit(0);
    }
    pollfd renamed{watch, POLLIN, 0};
    const int ready = ::poll(&renamed, 1, 60000);
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_TRUE(tool_tests::WaitForChild(child, status, 60));
    ::close(watch);

    ASSERT_EQ(ready, 1) << "no file was renamed into place";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended with " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    const auto oldFiles =
        std::count_if(paths.begin(), paths.end(), [](const std::string& path) { return ReadText(path) != "new"; });
    EXPECT_EQ(oldFiles, 0) << "files left old by a signal during the renames";
    EXPECT_EQ(TemporaryFileCount(folder.Path()), 0u);
}

TEST(ReplaceFiles, HardLinksAreReplacedOneByOneWithANote)
{
    TemporaryFolder folder;
    WriteTextFile(folder.Path("a.mesh"), "old");
    std::filesystem::create_hard_link(folder.Path("a.mesh"), folder.Path("b.mesh"));
    std::filesystem::create_hard_link(folder.Path("a.mesh"), folder.Path("c.mesh"));
    const std::vector<std::uint8_t> first = Bytes("first");
    const std::vector<std::uint8_t> second = Bytes("second");
    std::size_t replaced = 0;
    Failure failure;
    std::ostringstream notes;
    {
        const NoteDestination destination(notes, "tool");

        ASSERT_TRUE(tool_files::ReplaceFiles({{folder.Path("a.mesh"), &first}, {folder.Path("b.mesh"), &second}},
                                             replaced, failure))
            << failure.message;
    }

    EXPECT_EQ(replaced, 2u);
    EXPECT_EQ(ReadText(folder.Path("a.mesh")), "first");
    EXPECT_EQ(ReadText(folder.Path("b.mesh")), "second");
    EXPECT_EQ(ReadText(folder.Path("c.mesh")), "old");
    EXPECT_EQ(notes.str(), "tool: note: \"" + folder.Path("a.mesh") +
                               "\" had 2 other names (hard links), which keep the old content: the new content has "
                               "this name alone\n"
                               "tool: note: \"" +
                               folder.Path("b.mesh") +
                               "\" had 1 other name (a hard link), which keeps the old content: the new content has "
                               "this name alone\n");
}

TEST(ReplaceFiles, LinksToOneFileAreRefusedUntouched)
{
    TemporaryFolder folder;
    WriteTextFile(folder.Path("a.mesh"), "old");
    std::filesystem::create_symlink("a.mesh", folder.Path("b.mesh"));
    std::filesystem::create_symlink("missing.mesh", folder.Path("c.mesh"));
    std::filesystem::create_symlink(folder.Path("missing.mesh"), folder.Path("d.mesh"));
    const std::vector<std::uint8_t> bytes = Bytes("new");
    struct Case
    {
        const char* first;
        const char* second;
    };
    const Case cases[] = {{"a.mesh", "b.mesh"}, {"b.mesh", "a.mesh"}, {"c.mesh", "d.mesh"}, {"missing.mesh", "c.mesh"}};
    for (const Case& c : cases)
    {
        std::size_t replaced = 7;
        Failure failure;

        EXPECT_FALSE(tool_files::ReplaceFiles({{folder.Path(c.first), &bytes}, {folder.Path(c.second), &bytes}},
                                              replaced, failure));

        EXPECT_EQ(failure.code, ExitCode::InputOutput);
        EXPECT_EQ(failure.message, "cannot write \"" + folder.Path(c.second) + "\": it leads to the same file as \"" +
                                       folder.Path(c.first) + "\", which is written too");
        EXPECT_EQ(replaced, 0u);
        EXPECT_EQ(ReadText(folder.Path("a.mesh")), "old");
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.mesh", "b.mesh", "c.mesh", "d.mesh"}));
    }
}

// The kernel follows 40 symbolic links in a row and fails on the 41st (ELOOP); the tools read and
// write through exactly the chains that it follows.
TEST(SymbolicLinks, AChainLeadsAsFarAsTheKernelFollowsIt)
{
    for (const int links : {40, 41})
    {
        TemporaryFolder folder;
        WriteTextFile(folder.Path("end.mesh"), "old");
        std::string previous = "end.mesh";
        for (int link = 1; link <= links; ++link)
        {
            const std::string name = "link" + std::to_string(link);
            std::filesystem::create_symlink(previous, folder.Path(name));
            previous = name;
        }
        const std::string chain = folder.Path(previous);
        const int fd = ::open(chain.c_str(), O_RDONLY);
        const bool kernelFollows = fd >= 0;
        if (fd >= 0)
        {
            ::close(fd);
        }
        Failure writeFailure;
        Failure readFailure;
        std::vector<std::uint8_t> bytes;

        const bool written = tool_files::ReplaceFile(chain, Bytes("new"), writeFailure);
        const bool read = tool_files::ReadWholeFile(chain, bytes, readFailure);

        EXPECT_EQ(kernelFollows, links == 40) << "the kernel's own limit";
        EXPECT_EQ(written, kernelFollows) << links << " links: " << writeFailure.message;
        EXPECT_EQ(read, kernelFollows) << links << " links: " << readFailure.message;
        if (links == 40)
        {
            EXPECT_EQ(ReadText(folder.Path("end.mesh")), "new");
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new");
            continue;
        }
        EXPECT_EQ(writeFailure.message, "cannot write \"" + chain + "\": Too many levels of symbolic links");
        EXPECT_EQ(readFailure.message, "cannot open \"" + chain + "\": Too many levels of symbolic links");
        EXPECT_EQ(ReadText(folder.Path("end.mesh")), "old");
        EXPECT_EQ(TemporaryFileCount(folder.Path()), 0u);
    }
}

// A file that opens but cannot be read: /proc/self/mem fails every read at address 0.
TEST(ReadWholeFile, SaysWhatCannotBeReadOrOpened)
{
    TemporaryFolder folder;
    struct Case
    {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {"/proc/self/mem", "cannot read \"/proc/self/mem\": Input/output error"},
        {folder.Path("missing.mesh"), "cannot open \"" + folder.Path("missing.mesh") + "\": No such file or directory"},
        {folder.Path(), "cannot open \"" + folder.Path() + "\": Is a directory"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> bytes;
        Failure failure;

        EXPECT_FALSE(tool_files::ReadWholeFile(c.path, bytes, failure)) << c.path;

        EXPECT_EQ(failure.code, ExitCode::InputOutput) << c.path;
        EXPECT_EQ(failure.message, c.message);
    }
}

class NonFileToRead : public ::testing::TestWithParam<non_file_entries::NonFileCase>
{
};

// A named pipe would block the read until a writer came, and a device may never end: each is
// refused before it is opened. (A folder gets the system's reason, as above.)
TEST_P(NonFileToRead, IsRefusedBeforeItIsOpened)
{
    const non_file_entries::NonFileCase& c = GetParam();
    TemporaryFolder folder;
    std::string why;
    if (!non_file_entries::PlaceEntry(c, folder.Path("entry"), folder.Path("input.txt"), why))
    {
        GTEST_SKIP() << why;
    }
    std::vector<std::uint8_t> bytes;
    Failure failure;

    EXPECT_FALSE(tool_files::ReadWholeFile(folder.Path("input.txt"), bytes, failure));

    const std::string what =
        c.throughLink ? "it leads to \"" + folder.Path("entry") + "\", which is " : std::string("it is ");
    EXPECT_EQ(failure.code, ExitCode::InputOutput);
    EXPECT_EQ(failure.message, "cannot open \"" + folder.Path("input.txt") + "\": " + what + c.kind + ", not a file");
}

std::vector<non_file_entries::NonFileCase> NonFilesButFolders()
{
    std::vector<non_file_entries::NonFileCase> cases;
    std::copy_if(std::begin(non_file_entries::kNonFiles), std::end(non_file_entries::kNonFiles),
                 std::back_inserter(cases),
                 [](const non_file_entries::NonFileCase& c) { return std::string(c.kind) != "a folder"; });
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, NonFileToRead, ::testing::ValuesIn(NonFilesButFolders()),
                         [](const ::testing::TestParamInfo<non_file_entries::NonFileCase>& testInfo)
                         { return std::string(testInfo.param.name); });

// The user and group nobody of Debian and most other systems.
constexpr uid_t kNobody = 65534;

// Runs `body` in a child process, as nobody when this test runs as root; what it returns comes
// back through a pipe. "" when the child could not become nobody.
template <typename Body> std::string AsAnOrdinaryUser(Body body)
{
    int ends[2] = {-1, -1};
    EXPECT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(ends[0]);
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
        {
            ::_exit(1);
        }
        const std::string said = body();
        const bool sent = ::write(ends[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(ends[1]);
    std::string said;
    char chunk[4096];
    ssize_t count = 1;
    pollfd readable{ends[0], POLLIN, 0};
    // Bounded: a child that hangs ends the wait, and WaitForChild below kills it.
    while (count > 0 && ::poll(&readable, 1, 60000) == 1)
    {
        count = ::read(ends[0], chunk, sizeof chunk);
        said.append(chunk, static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
    }
    ::close(ends[0]);
    int status = 0;
    EXPECT_TRUE(tool_tests::WaitForChild(child, status, 60));
    return said;
}

struct PermissionCase
{
    const char* name;
    bool ownedByTheWriter; // else by root, when the test runs as root
    mode_t mode;
};

// As cp and > do: a file that the writer may not write is refused and left as it is, whoever
// owns it; one it may write is replaced. The kernel's own answer (open for writing) decides.
TEST(OutputFiles, ThatTheUserMayNotWriteAreRefusedAsCpRefusesThem)
{
    const PermissionCase cases[] = {
        {"OwnReadOnly", true, 0444},
        {"OthersReadOnly", false, 0444},
        {"OthersWritable", false, 0666},
        {"OwnWritable", true, 0644},
    };
    for (const PermissionCase& c : cases)
    {
        if (!c.ownedByTheWriter && ::geteuid() != 0)
        {
            continue; // only root can give the file to another user
        }
        TemporaryFolder folder;
        ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
        const std::string path = folder.Path("out.mesh");
        WriteTextFile(path, "old");
        if (c.ownedByTheWriter && ::geteuid() == 0)
        {
            ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
        }
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);

        const std::string said = AsAnOrdinaryUser(
            [&path]
            {
                const int fd = ::open(path.c_str(), O_WRONLY);
                const std::string kernel = fd >= 0 ? "may" : std::strerror(errno);
                if (fd >= 0)
                {
                    ::close(fd);
                }
                Failure checked;
                Failure written;
                const bool checks = tool_files::CheckOutputFile(path, checked);
                const bool writes = tool_files::ReplaceFile(path, Bytes("new"), written);
                return kernel + "|" + (checks ? "checked" : checked.message) + "|" +
                       (writes ? "written" : written.message);
            });

        if (said.empty())
        {
            GTEST_SKIP() << "root here cannot become nobody (a user namespace?)";
        }
        const bool may = (c.mode & (c.ownedByTheWriter ? 0200 : 0002)) != 0;
        const std::string refusal = "cannot write \"" + path + "\": Permission denied";
        EXPECT_EQ(said, may ? "may|checked|written" : "Permission denied|" + refusal + "|" + refusal) << c.name;
        EXPECT_EQ(ReadText(path), may ? "new" : "old") << c.name;
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"out.mesh"})) << c.name;
    }
}

// Root may write any file: a read-only one is replaced and stays read-only.
TEST(OutputFiles, RootReplacesAReadOnlyFile)
{
    if (::geteuid() != 0)
    {
        GTEST_SKIP() << "not root";
    }
    TemporaryFolder folder;
    const std::string path = folder.Path("out.mesh");
    WriteTextFile(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    Failure failure;

    ASSERT_TRUE(tool_files::ReplaceFile(path, Bytes("new"), failure)) << failure.message;

    struct stat status
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0444u);
    EXPECT_EQ(ReadText(path), "new");
}

// What a replaced file keeps: its mode with the sticky bit, set-user-ID and set-group-ID too while
// its owner and group are kept, and its extended attributes.
TEST(OutputFiles, KeepTheirSpecialBitsAndExtendedAttributes)
{
    TemporaryFolder folder;
    const std::string path = folder.Path("out.mesh");
    for (const mode_t mode : {02755u, 01644u, 04755u, 06750u})
    {
        WriteTextFile(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        Failure failure;

        ASSERT_TRUE(tool_files::ReplaceFile(path, Bytes("new"), failure)) << failure.message;

        struct stat status
        {
        };
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode);
    }
    if (::setxattr(path.c_str(), "user.krv.origin", "made by hand", 12, 0) != 0)
    {
        GTEST_SKIP() << "no user extended attributes here (" << std::strerror(errno) << ")";
    }
    std::ostringstream notes;
    Failure failure;
    {
        const NoteDestination destination(notes, "tool");
        ASSERT_TRUE(tool_files::ReplaceFile(path, Bytes("newer"), failure)) << failure.message;
    }

    char value[64] = {};
    const ssize_t size = ::getxattr(path.c_str(), "user.krv.origin", value, sizeof value);
    EXPECT_EQ(std::string(value, static_cast<std::size_t>(std::max<ssize_t>(size, 0))), "made by hand");
    EXPECT_EQ(notes.str(), "");
    EXPECT_EQ(ReadText(path), "newer");
}

struct AnotherUsersFile
{
    const char* name;
    mode_t folderMode;
    mode_t fileMode;
    bool withCapabilities; // security.capability, which only CAP_SETFCAP may set
    const char* said;      // "written" and the notes, or the failure; {path} for the file's path
    const char* text;      // the file's afterwards
    mode_t modeAfter;
    uid_t ownerAfter;
};

// What becomes of root's file when nobody replaces it: in a folder with the sticky bit (as /tmp)
// it may be written into but not replaced, and is refused before anything is written; elsewhere
// it becomes nobody's, losing set-user-ID and set-group-ID as cp -p drops them when it cannot keep
// the owner, and the extended attributes that nobody may not set, which a note names.
TEST(OutputFiles, OfAnotherUserAreReplacedAsTheOwnerWouldNotBeKept)
{
    if (::geteuid() != 0)
    {
        GTEST_SKIP() << "only root can make a file of another user's";
    }
    const AnotherUsersFile cases[] = {
        {"InAStickyFolder", 01777, 0666, false,
         "cannot write \"{path}\": Operation not permitted: it is another user's file in a folder with the sticky "
         "bit (as /tmp has), which only its owner may replace",
         "old", 0666, 0},
        {"SetUserId", 0777, 07777, false, "written", "new", 01777, kNobody},
        {"WithCapabilities", 0777, 0666, true,
         "written|tool: note: \"{path}\" lost its extended attribute \"security.capability\" (Operation not "
         "permitted)\n",
         "new", 0666, kNobody},
    };
    for (const AnotherUsersFile& c : cases)
    {
        TemporaryFolder folder;
        ASSERT_EQ(::chmod(folder.Path().c_str(), c.folderMode), 0);
        const std::string path = folder.Path("out.mesh");
        WriteTextFile(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
        // Revision 2: CAP_NET_BIND_SERVICE permitted.
        const std::uint32_t capabilities[5] = {VFS_CAP_REVISION_2, 1u << CAP_NET_BIND_SERVICE, 0, 0, 0};
        if (c.withCapabilities &&
            ::setxattr(path.c_str(), "security.capability", capabilities, sizeof capabilities, 0) != 0)
        {
            GTEST_SKIP() << "cannot give a file capabilities here (" << std::strerror(errno) << ")";
        }

        const std::string said = AsAnOrdinaryUser(
            [&path]
            {
                std::ostringstream notes;
                const NoteDestination destination(notes, "tool");
                Failure failure;
                const bool written = tool_files::ReplaceFile(path, Bytes("new"), failure);
                return written ? "written" + (notes.str().empty() ? "" : "|" + notes.str()) : failure.message;
            });

        if (said.empty())
        {
            GTEST_SKIP() << "root here cannot become nobody (a user namespace?)";
        }
        EXPECT_EQ(said, tool_tests::Expanded(c.said, {{"{path}", path}})) << c.name;
        EXPECT_EQ(ReadText(path), c.text) << c.name;
        struct stat status
        {
        };
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.modeAfter) << c.name;
        EXPECT_EQ(status.st_uid, c.ownerAfter) << c.name;
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"out.mesh"})) << c.name;
    }
}

TEST(OutputFiles, AnAppendOnlyFolderKeepsTheTemporaryFileAndTheMessageNamesIt)
{
    TemporaryFolder folder;
    const std::string sub = folder.Path("append-only");
    ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
    WriteTextFile(sub + "/out.mesh", "old");
    Failure failure;
    bool written = false;
    std::vector<std::string> names;
    {
        // Files can be made in an append-only folder (chattr +a), but none renamed or removed.
        const tool_tests::InodeFlag appendOnly(sub, FS_APPEND_FL);
        if (!appendOnly.IsSet())
        {
            GTEST_SKIP() << "cannot make a folder append-only here (" << std::strerror(errno) << ")";
        }

        written = tool_files::ReplaceFile(sub + "/out.mesh", Bytes("new"), failure);
        names = FolderEntries(sub);
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(failure.code, ExitCode::InputOutput);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], "out.mesh");
    EXPECT_THAT(names[0], ::testing::StartsWith(kTemporaryPrefix));
    EXPECT_EQ(failure.message, "cannot write \"" + sub + "/out.mesh\": Operation not permitted; the temporary file \"" +
                                   sub + "/" + names[0] +
                                   "\" stayed, as it cannot be removed either (Operation not permitted)");
    EXPECT_EQ(ReadText(sub + "/out.mesh"), "old");
}

// The output's folder is reached through a link that is turned to another folder while the file
// is written: the temporary file is made, renamed and removed in the folder that was checked, so
// the write ends there, whole, and leaves nothing in either folder. A link turned too late (after
// the rename) is tried again with more bytes.
TEST(OutputFiles, AFolderLinkTurnedMidWriteLeavesNothingBehind)
{
    TemporaryFolder folder(FastBase());
    ASSERT_EQ(::mkdir(folder.Path("a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(folder.Path("b").c_str(), 0755), 0);
    WriteTextFile(folder.Path("b/out.mesh"), "old b");
    std::size_t size = 64u << 20;
    for (int attempt = 0; attempt < 3; ++attempt, size *= 2)
    {
        WriteTextFile(folder.Path("a/out.mesh"), "old a");
        std::filesystem::remove(folder.Path("link"));
        std::filesystem::create_symlink("a", folder.Path("link"));
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0) << std::strerror(errno);
        ASSERT_GE(::inotify_add_watch(watch, folder.Path("a").c_str(), IN_CREATE), 0) << std::strerror(errno);
        std::atomic<bool> turnedMidWrite{false};
        std::thread turner(
            [&]
            {
                pollfd made{watch, POLLIN, 0};
                if (::poll(&made, 1, 30000) != 1)
                {
                    return;
                }
                std::filesystem::create_symlink("b", folder.Path("new-link"));
                std::filesystem::rename(folder.Path("new-link"), folder.Path("link"));
                turnedMidWrite = TemporaryFileCount(folder.Path("a")) == 1;
            });
        const std::vector<std::uint8_t> bytes(size, 7);
        Failure failure;

        const bool written = tool_files::ReplaceFile(folder.Path("link/out.mesh"), bytes, failure);

        turner.join();
        ::close(watch);
        if (!turnedMidWrite)
        {
            continue;
        }
        EXPECT_TRUE(written) << failure.message;
        EXPECT_EQ(std::filesystem::file_size(folder.Path("a/out.mesh")), size);
        EXPECT_EQ(ReadText(folder.Path("b/out.mesh")), "old b");
        EXPECT_EQ(FolderEntries(folder.Path("a")), (std::vector<std::string>{"out.mesh"}));
        EXPECT_EQ(FolderEntries(folder.Path("b")), (std::vector<std::string>{"out.mesh"}));
        return;
    }
    FAIL() << "the write was done each time before the link was turned";
}
} // namespace

// What the writer leaves when the process is ended while it writes, and which outputs it
// refuses together. The tools' own tests cover the refusals one by one, failed writes and the
// messages that say which files were replaced.

#include "FileReplacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
class Folder
{
public:
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "krv-file-replacement-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            ADD_FAILURE() << "mkdtemp failed: " << std::strerror(errno);
        }
        m_path = pattern;
    }
    ~Folder() { std::filesystem::remove_all(m_path); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string Path(const std::string& name) const { return m_path + "/" + name; }

    void WriteText(const std::string& name, const std::string& text) const
    {
        std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << text;
    }

    std::string ReadText(const std::string& name) const
    {
        std::ifstream file(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // The names in the folder, hidden ones too, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
        {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_path;
};

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The temporary files that this test program's writer makes: ".file_replacement_tests-XXXXXX".
std::size_t TemporaryFileCount(const Folder& folder)
{
    const std::vector<std::string> names = folder.Names();
    return static_cast<std::size_t>(std::count_if(names.begin(), names.end(),
                                                  [](const std::string& name)
                                                  { return name.rfind(".file_replacement_tests-", 0) == 0; }));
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
    Folder folder;
    std::size_t largeBytes = 64u << 20;
    for (int attempt = 0; attempt < 3; ++attempt, largeBytes *= 2)
    {
        std::filesystem::remove(folder.Path("new.mesh"));
        folder.WriteText("old.mesh", "the old file");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0) << std::strerror(errno);
        if (child == 0)
        {
            const std::vector<std::uint8_t> small = Bytes("small");
            const std::vector<std::uint8_t> large(largeBytes, 7);
            std::size_t replaced = 0;
            std::string error;
            file_replacement::ReplaceFiles({{folder.Path("new.mesh"), &small}, {folder.Path("old.mesh"), &large}},
                                           replaced, error);
            ::_exit(0);
        }
        // Bounded, so that a writer that never makes its files cannot hold the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = 0;
        pid_t ended = 0;
        bool caught = false;
        while (!(caught = TemporaryFileCount(folder) >= 2) && (ended = ::waitpid(child, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        if (ended == child)
        {
            continue; // done before it was caught
        }
        ::kill(child, caught ? signal : SIGKILL);
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended with " << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"old.mesh"}));
        EXPECT_EQ(folder.ReadText("old.mesh"), "the old file");
        return;
    }
    FAIL() << "the writer finished each time before both of its temporary files were seen";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileWriting, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& testInfo)
                         { return std::string(sigabbrev_np(testInfo.param)); });

TEST(ReplaceFiles, HardLinksAreReplacedOneByOne)
{
    Folder folder;
    folder.WriteText("a.mesh", "old");
    std::filesystem::create_hard_link(folder.Path("a.mesh"), folder.Path("b.mesh"));
    const std::vector<std::uint8_t> first = Bytes("first");
    const std::vector<std::uint8_t> second = Bytes("second");
    std::size_t replaced = 0;
    std::string error;

    ASSERT_TRUE(file_replacement::ReplaceFiles({{folder.Path("a.mesh"), &first}, {folder.Path("b.mesh"), &second}},
                                               replaced, error))
        << error;

    EXPECT_EQ(replaced, 2u);
    EXPECT_EQ(folder.ReadText("a.mesh"), "first");
    EXPECT_EQ(folder.ReadText("b.mesh"), "second");
}

TEST(ReplaceFiles, LinksToOneFileAreRefusedUntouched)
{
    Folder folder;
    folder.WriteText("a.mesh", "old");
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
        std::string error;

        EXPECT_FALSE(file_replacement::ReplaceFiles({{folder.Path(c.first), &bytes}, {folder.Path(c.second), &bytes}},
                                                    replaced, error));

        EXPECT_EQ(error, "cannot write \"" + folder.Path(c.second) + "\": it leads to the same file as \"" +
                             folder.Path(c.first) + "\", which is written too");
        EXPECT_EQ(replaced, 0u);
        EXPECT_EQ(folder.ReadText("a.mesh"), "old");
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.mesh", "b.mesh", "c.mesh", "d.mesh"}));
    }
}
} // namespace

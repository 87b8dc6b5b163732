#include "Content.h"
#include "ContentParameters.h"

#include "NonFileEntries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
class ContentFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A parameterised test's name holds a slash: "IsRefused/Fifo".
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        folder =
            std::filesystem::temp_directory_path() / ("krv-content-test-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string Path(const std::string& name) const { return (folder / name).string(); }

    void WriteText(const std::string& name, const std::string& text) const
    {
        std::ofstream(Path(name), std::ios::binary) << text;
    }

    std::string ReadText(const std::string& name) const
    {
        std::ifstream file(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // The names in the folder, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
        {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path folder;
};

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST_F(ContentFolder, FilesAreReplacedWhole)
{
    WriteText("a.mesh", "the old, longer contents");

    std::string error;
    ASSERT_TRUE(content::WriteContent({{"a.mesh", Bytes("new")}, {"b.effect", Bytes("b")}}, folder.string(), error))
        << error;

    EXPECT_EQ(ReadText("a.mesh"), "new");
    EXPECT_EQ(ReadText("b.effect"), "b");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.mesh", "b.effect"}));
}

TEST_F(ContentFolder, WriteThatFailsLeavesTheFilesAsTheyWere)
{
    // The second file is larger than a file may grow in this process: as when the disk fills up
    // half-way through.
    WriteText("a.mesh", "old a");
    WriteText("b.mesh", "old b");
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previousLimit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
    rlimit limit = previousLimit;
    limit.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);

    std::string error;
    const bool written = content::WriteContent(
        {{"a.mesh", Bytes("new a")}, {"b.mesh", std::vector<std::uint8_t>(8192, 7)}, {"c.effect", Bytes("c")}},
        folder.string(), error);

    ::setrlimit(RLIMIT_FSIZE, &previousLimit);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, "cannot write \"" + Path("b.mesh") + "\": File too large");
    EXPECT_EQ(ReadText("a.mesh"), "old a");
    EXPECT_EQ(ReadText("b.mesh"), "old b");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.mesh", "b.mesh"}));
}

class NonFileInContent : public ContentFolder, public ::testing::WithParamInterface<non_file_entries::NonFileCase>
{
};

// b.mesh is what the case puts there (or a link to it); a.mesh, written before it, stays too.
TEST_P(NonFileInContent, IsRefusedBeforeAnythingIsWritten)
{
    const non_file_entries::NonFileCase& c = GetParam();
    WriteText("a.mesh", "old a");
    std::string why;
    if (!non_file_entries::PlaceEntry(c, Path("entry"), Path("b.mesh"), why))
    {
        GTEST_SKIP() << why;
    }
    const non_file_entries::EntryState outputBefore = non_file_entries::StateOf(Path("b.mesh"));
    const non_file_entries::EntryState entryBefore = non_file_entries::StateOf(Path("entry"));
    const std::vector<std::string> namesBefore = Names();

    std::string error;
    const bool written = content::WriteContent(
        {{"a.mesh", Bytes("new a")}, {"b.mesh", Bytes("b")}, {"c.effect", Bytes("c")}}, folder.string(), error);

    EXPECT_FALSE(written);
    const std::string what = c.throughLink ? "it leads to \"" + Path("entry") + "\", which is " : std::string("it is ");
    EXPECT_EQ(error, "cannot write \"" + Path("b.mesh") + "\": " + what + c.kind + ", not a file");
    EXPECT_EQ(ReadText("a.mesh"), "old a");
    EXPECT_TRUE(non_file_entries::StateOf(Path("b.mesh")) == outputBefore);
    EXPECT_TRUE(non_file_entries::StateOf(Path("entry")) == entryBefore);
    EXPECT_EQ(Names(), namesBefore) << "nothing written, nothing left";
}

INSTANTIATE_TEST_SUITE_P(Cases, NonFileInContent, ::testing::ValuesIn(non_file_entries::kNonFiles),
                         [](const ::testing::TestParamInfo<non_file_entries::NonFileCase>& testInfo)
                         { return std::string(testInfo.param.name); });

TEST_F(ContentFolder, FilesNamedPartialSurviveUntouched)
{
    WriteText("a.mesh", "old a");
    WriteText("a.mesh.partial", "a file of the user's own");
    WriteText("b.effect.partial", "another one");

    std::string error;
    ASSERT_TRUE(content::WriteContent({{"a.mesh", Bytes("new")}, {"b.effect", Bytes("b")}}, folder.string(), error))
        << error;

    EXPECT_EQ(ReadText("a.mesh"), "new");
    EXPECT_EQ(ReadText("b.effect"), "b");
    EXPECT_EQ(ReadText("a.mesh.partial"), "a file of the user's own");
    EXPECT_EQ(ReadText("b.effect.partial"), "another one");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.mesh", "a.mesh.partial", "b.effect", "b.effect.partial"}));
}

TEST_F(ContentFolder, SymbolicLinkIsWrittenThrough)
{
    std::filesystem::create_directory(Path("elsewhere"));
    WriteText("elsewhere/a.mesh", "old a");
    std::filesystem::create_symlink("elsewhere/a.mesh", Path("a.mesh"));
    std::filesystem::create_symlink("elsewhere/b.mesh", Path("b.mesh")); // to nothing yet

    std::string error;
    ASSERT_TRUE(content::WriteContent({{"a.mesh", Bytes("new a")}, {"b.mesh", Bytes("new b")}}, folder.string(), error))
        << error;

    EXPECT_TRUE(std::filesystem::is_symlink(Path("a.mesh")));
    EXPECT_TRUE(std::filesystem::is_symlink(Path("b.mesh")));
    EXPECT_EQ(ReadText("elsewhere/a.mesh"), "new a");
    EXPECT_EQ(ReadText("elsewhere/b.mesh"), "new b");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.mesh", "b.mesh", "elsewhere"}));
}

TEST_F(ContentFolder, TwoNamesForOneFileAreRefused)
{
    WriteText("a.mesh", "old a");
    std::filesystem::create_symlink("a.mesh", Path("b.mesh"));

    std::string error;
    EXPECT_FALSE(
        content::WriteContent({{"a.mesh", Bytes("new a")}, {"b.mesh", Bytes("new b")}}, folder.string(), error));

    EXPECT_EQ(error, "cannot write \"" + Path("b.mesh") + "\": it leads to the same file as \"" + Path("a.mesh") +
                         "\", which is written too");
    EXPECT_EQ(ReadText("a.mesh"), "old a");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.mesh", "b.mesh"}));
}

// Marks a file immutable (chattr +i) while it exists: no rename may replace it, though every check
// before passes. Only root may, on a file system that has the flag.
class ImmutableFile
{
public:
    explicit ImmutableFile(const std::string& path) : m_path(path) { m_set = SetImmutable(true); }
    ~ImmutableFile()
    {
        if (m_set)
        {
            SetImmutable(false);
        }
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;

    bool IsSet() const { return m_set; }

private:
    bool SetImmutable(bool immutable) const
    {
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        bool set = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        set = set && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0)
        {
            ::close(fd);
        }
        return set;
    }

    std::string m_path;
    bool m_set = false;
};

TEST_F(ContentFolder, RenameThatFailsSaysWhichFilesWereReplaced)
{
    struct Case
    {
        const char* name;
        const char* immutable;
        const char* error; // after "cannot write "FOLDER/"
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"First", "a.mesh", "a.mesh\": Operation not permitted", {"old a", "old b", "old c"}},
        {"Second",
         "b.mesh",
         "b.mesh\": Operation not permitted (replaced: \"FOLDER/a.mesh\"; left as they were: \"FOLDER/b.mesh\", "
         "\"FOLDER/c.effect\")",
         {"new a", "old b", "old c"}},
        {"Last",
         "c.effect",
         "c.effect\": Operation not permitted (replaced: \"FOLDER/a.mesh\", \"FOLDER/b.mesh\"; left as they were: "
         "\"FOLDER/c.effect\")",
         {"new a", "new b", "old c"}},
    };
    for (const Case& c : cases)
    {
        WriteText("a.mesh", "old a");
        WriteText("b.mesh", "old b");
        WriteText("c.effect", "old c");
        std::string error;
        bool written = false;
        {
            const ImmutableFile immutable(Path(c.immutable));
            if (!immutable.IsSet())
            {
                GTEST_SKIP() << "cannot make a file immutable here (" << std::strerror(errno) << ")";
            }

            written = content::WriteContent(
                {{"a.mesh", Bytes("new a")}, {"b.mesh", Bytes("new b")}, {"c.effect", Bytes("new c")}}, folder.string(),
                error);
        }

        EXPECT_FALSE(written) << c.name;
        std::string expected = "cannot write \"FOLDER/" + std::string(c.error);
        for (std::size_t at = expected.find("FOLDER"); at != std::string::npos; at = expected.find("FOLDER", at))
        {
            expected.replace(at, 6, folder.string());
        }
        EXPECT_EQ(error, expected) << c.name;
        EXPECT_EQ((std::vector<std::string>{ReadText("a.mesh"), ReadText("b.mesh"), ReadText("c.effect")}), c.texts)
            << c.name;
        EXPECT_EQ(Names(), (std::vector<std::string>{"a.mesh", "b.mesh", "c.effect"})) << c.name << ": nothing left";
    }
}

TEST_F(ContentFolder, ReadingNamesTheFileAndWhy)
{
    std::vector<std::uint8_t> bytes;
    std::string missingError;
    std::string folderError;

    EXPECT_FALSE(content::ReadWholeFile(Path("missing.txt"), bytes, missingError));
    EXPECT_FALSE(content::ReadWholeFile(folder.string(), bytes, folderError));

    EXPECT_EQ(missingError, "cannot open \"" + Path("missing.txt") + "\": No such file or directory");
    EXPECT_EQ(folderError, "cannot open \"" + folder.string() + "\": Is a directory");
}

class NonFileToRead : public ContentFolder, public ::testing::WithParamInterface<non_file_entries::NonFileCase>
{
};

// A named pipe would block the read until a writer came, and a device may never end: each is
// refused before it is opened. (A folder gets the system's reason, as above.)
TEST_P(NonFileToRead, IsRefusedBeforeItIsOpened)
{
    const non_file_entries::NonFileCase& c = GetParam();
    std::string why;
    if (!non_file_entries::PlaceEntry(c, Path("entry"), Path("input.txt"), why))
    {
        GTEST_SKIP() << why;
    }
    std::vector<std::uint8_t> bytes;
    std::string error;

    EXPECT_FALSE(content::ReadWholeFile(Path("input.txt"), bytes, error));

    const std::string what = c.throughLink ? "it leads to \"" + Path("entry") + "\", which is " : std::string("it is ");
    EXPECT_EQ(error, "cannot open \"" + Path("input.txt") + "\": " + what + c.kind + ", not a file");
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

struct NameCase
{
    const char* name;
    std::string description;
    const char* error;
};

// A complete block of the effects description for the effect file `name`.
std::string Block(const std::string& name)
{
    return "[" + name + "]\nfragment = f\nvertex = v\nstates = none\n";
}

void PrintTo(const NameCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class EffectFileNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(EffectFileNames, ThatNameAnotherFileAreRefused)
{
    std::vector<content::ContentFile> files;
    std::string error;
    ASSERT_TRUE(content::GenerateMeshes(content::ShippedContent(), files, error)) << error;

    EXPECT_FALSE(content::GenerateEffects(GetParam().description, files, error));

    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    ContentNames, EffectFileNames,
    ::testing::Values(
        NameCase{"ATorusMesh", Block("torus.mesh"),
                 "the effect file \"torus.mesh\" and the mesh \"torus.mesh\" would be one file (names are compared "
                 "ignoring case, as Windows does): name the effect file otherwise"},
        NameCase{"AFloorMeshInCapitals", Block("a.effect") + Block("FLOOR.Mesh"),
                 "the effect file \"FLOOR.Mesh\" and the mesh \"floor.mesh\" would be one file (names are compared "
                 "ignoring case, as Windows does): name the effect file otherwise"},
        NameCase{"AnotherEffectInOtherCase", Block("glass.effect") + Block("Glass.effect"),
                 "the effect file \"Glass.effect\" and the effect file \"glass.effect\" would be one file (names are "
                 "compared ignoring case, as Windows does): name the effect file otherwise"}),
    [](const ::testing::TestParamInfo<NameCase>& testInfo) { return std::string(testInfo.param.name); });
} // namespace

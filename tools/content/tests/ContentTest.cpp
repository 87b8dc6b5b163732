#include "Content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace
{
class ContentFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder =
            std::filesystem::temp_directory_path() / ("krv-content-test-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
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

TEST_F(ContentFolder, OnlyARegularFileIsReplaced)
{
    WriteText("a.mesh", "old a");
    std::filesystem::create_directory(Path("b.mesh"));
    std::filesystem::create_symlink(Path("a.mesh"), Path("c.effect"));

    std::string directoryError;
    std::string linkError;
    EXPECT_FALSE(
        content::WriteContent({{"a.mesh", Bytes("new")}, {"b.mesh", Bytes("b")}}, folder.string(), directoryError));
    EXPECT_FALSE(
        content::WriteContent({{"a.mesh", Bytes("new")}, {"c.effect", Bytes("c")}}, folder.string(), linkError));

    EXPECT_EQ(directoryError, "cannot write \"" + Path("b.mesh") + "\": it is there and is not a regular file");
    EXPECT_EQ(linkError, "cannot write \"" + Path("c.effect") + "\": it is there and is not a regular file");
    EXPECT_EQ(ReadText("a.mesh"), "old a");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.mesh", "b.mesh", "c.effect"}));
}

TEST_F(ContentFolder, ReadingNamesTheFileAndWhy)
{
    std::vector<std::uint8_t> bytes;
    std::string missingError;
    std::string folderError;

    EXPECT_FALSE(content::ReadWholeFile(Path("missing.txt"), bytes, missingError));
    EXPECT_FALSE(content::ReadWholeFile(folder.string(), bytes, folderError));

    EXPECT_EQ(missingError, "cannot open \"" + Path("missing.txt") + "\": No such file or directory");
    EXPECT_EQ(folderError, "cannot read \"" + folder.string() + "\": Is a directory");
}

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
    ASSERT_TRUE(content::GenerateMeshes(files, error)) << error;

    EXPECT_FALSE(content::GenerateEffects(GetParam().description, files, error));

    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    ContentNames, EffectFileNames,
    ::testing::Values(
        NameCase{"ATorusMesh", Block("torus.mesh"),
                 "the effect file \"torus.mesh\" and the file \"torus.mesh\" would be one file (names are compared "
                 "ignoring case, as Windows does): name the effect file otherwise"},
        NameCase{"AFloorMeshInCapitals", Block("a.effect") + Block("FLOOR.Mesh"),
                 "the effect file \"FLOOR.Mesh\" and the file \"floor.mesh\" would be one file (names are compared "
                 "ignoring case, as Windows does): name the effect file otherwise"},
        NameCase{"AnotherEffectInOtherCase", Block("glass.effect") + Block("Glass.effect"),
                 "the effect file \"Glass.effect\" and the file \"glass.effect\" would be one file (names are "
                 "compared ignoring case, as Windows does): name the effect file otherwise"}),
    [](const ::testing::TestParamInfo<NameCase>& testInfo) { return std::string(testInfo.param.name); });
} // namespace

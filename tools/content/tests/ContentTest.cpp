/*
 * Runs content::WriteContent on real temporary folders and checks that a set of files is either
 * written or refused with an exact message. A typical test puts old files in the folder, calls
 * WriteContent with a list of names and bytes, then compares the result, the Failure, the texts
 * and the folder listing, so that a stray temporary file shows up too. Some tests change process
 * limits or inode flags, which have to be put back before the checks and the clean-up. The last
 * suite passes a list filled by GenerateMeshes on to GenerateEffects, where names that differ just
 * in case count as one file.
 */
#include "Content.h"
#include "ContentParameters.h"

#include "NonFileEntries.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <linux/fs.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
using tool_tests::Bytes;
using tool_tests::WriteTextFile;

class ContentFolder : public ::testing::Test
{
protected:
    std::string Path(const std::string& name) const { return temporary.Path(name); }
    void WriteText(const std::string& name, const std::string& text) const { WriteTextFile(Path(name), text); }
    std::string ReadText(const std::string& name) const { return tool_tests::ReadText(Path(name)); }
    std::vector<std::string> Names() const { return temporary.Names(); }

    // Must stay declared before folder, whose initialiser calls temporary.Path(): members are
    // initialised in the order of their declaration.
    tool_tests::TemporaryFolder temporary;
    const std::filesystem::path folder{temporary.Path()};
};

TEST_F(ContentFolder, FilesAreReplacedWhole)
{
    // The old text is longer than the new one, so overwriting in place without truncation would
    // leave its tail behind "new" and fail the comparison.
    WriteText("a.mesh", "the old, longer contents");

    Failure failure;
    ASSERT_TRUE(content::WriteContent({{"a.mesh", Bytes("new")}, {"b.effect", Bytes("b")}}, folder.string(), failure))
        << failure.message;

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
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with EFBIG instead, whose text is the "File too large" expected
    // below.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previousLimit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
    // The copy keeps the hard limit as it was, so lowering the soft one can be undone without
    // privileges.
    rlimit limit = previousLimit;
    // The 8192 bytes for b.mesh cross this limit while the 5 bytes of "new a" stay under it, so
    // the failure comes at the second file of three.
    limit.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);

    Failure failure;
    // The result is kept and checked later, so that no assertion can leave the test before the
    // limit and the signal handler are restored; later tests in this process would inherit both.
    const bool written = content::WriteContent(
        {{"a.mesh", Bytes("new a")}, {"b.mesh", std::vector<std::uint8_t>(8192, 7)}, {"c.effect", Bytes("c")}},
        folder.string(), failure);

    ::setrlimit(RLIMIT_FSIZE, &previousLimit);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(failure.message, "cannot write \"" + Path("b.mesh") + "\": File too large");
    // The new a.mesh fitted under the limit, yet the old text must still be there: no file may be
    // replaced until the contents of the whole set are on disk.
    EXPECT_EQ(ReadText("a.mesh"), "old a");
    EXPECT_EQ(ReadText("b.mesh"), "old b");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.mesh", "b.mesh"}));
}

// ContentFolder already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class NonFileInContent : public ContentFolder, public ::testing::WithParamInterface<non_file_entries::NonFileCase>
{
};

// b.mesh is what the case puts there (or a link to it); a.mesh, written before it, stays too.
TEST_P(NonFileInContent, IsRefusedBeforeAnythingIsWritten)
{
    const non_file_entries::NonFileCase& c = GetParam();
    WriteText("a.mesh", "old a");
    std::string why;
    // Not every system lets the test create each kind of entry, so a failed placement skips the
    // case with its reason instead of failing it.
    if (!non_file_entries::PlaceEntry(c, Path("entry"), Path("b.mesh"), why))
    {
        GTEST_SKIP() << why;
    }
    // Both states and the listing are taken after PlaceEntry and before the call, so the
    // comparisons at the end measure just what WriteContent did.
    const non_file_entries::EntryState outputBefore = non_file_entries::StateOf(Path("b.mesh"));
    const non_file_entries::EntryState entryBefore = non_file_entries::StateOf(Path("entry"));
    const std::vector<std::string> namesBefore = Names();

    Failure failure;
    const bool written = content::WriteContent(
        {{"a.mesh", Bytes("new a")}, {"b.mesh", Bytes("b")}, {"c.effect", Bytes("c")}}, folder.string(), failure);

    EXPECT_FALSE(written);
    // For a kind K the message ends in "it is K, not a file" when b.mesh is the entry itself, and
    // in "it leads to ".../entry", which is K, not a file" when b.mesh is a link to it.
    const std::string what = c.throughLink ? "it leads to \"" + Path("entry") + "\", which is " : std::string("it is ");
    EXPECT_EQ(failure.message, "cannot write \"" + Path("b.mesh") + "\": " + what + c.kind + ", not a file");
    EXPECT_EQ(ReadText("a.mesh"), "old a");
    EXPECT_TRUE(non_file_entries::StateOf(Path("b.mesh")) == outputBefore);
    EXPECT_TRUE(non_file_entries::StateOf(Path("entry")) == entryBefore);
    EXPECT_EQ(Names(), namesBefore) << "nothing written, nothing left";
}

// GoogleTest appends the returned text to the test's name, so the case names must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, NonFileInContent, ::testing::ValuesIn(non_file_entries::kNonFiles),
                         [](const ::testing::TestParamInfo<non_file_entries::NonFileCase>& testInfo)
                         { return std::string(testInfo.param.name); });

// A writer whose temporary file was simply the name plus ".partial" would overwrite or remove
// these. One belongs to a file that is replaced (a.mesh), the other to a file that is created
// (b.effect), so both paths are covered.
TEST_F(ContentFolder, FilesNamedPartialSurviveUntouched)
{
    WriteText("a.mesh", "old a");
    WriteText("a.mesh.partial", "a file of the user's own");
    WriteText("b.effect.partial", "another one");

    Failure failure;
    ASSERT_TRUE(content::WriteContent({{"a.mesh", Bytes("new")}, {"b.effect", Bytes("b")}}, folder.string(), failure))
        << failure.message;

    EXPECT_EQ(ReadText("a.mesh"), "new");
    EXPECT_EQ(ReadText("b.effect"), "b");
    EXPECT_EQ(ReadText("a.mesh.partial"), "a file of the user's own");
    EXPECT_EQ(ReadText("b.effect.partial"), "another one");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.mesh", "a.mesh.partial", "b.effect", "b.effect.partial"}));
}

// Renaming a temporary file onto the link's own name would turn the link into a plain file, so the
// new bytes have to go to the place it leads to.
TEST_F(ContentFolder, SymbolicLinkIsWrittenThrough)
{
    std::filesystem::create_directory(Path("elsewhere"));
    WriteText("elsewhere/a.mesh", "old a");
    // A relative link target is resolved from the folder that holds the link, not from the working
    // directory, so this leads to the file written just above.
    std::filesystem::create_symlink("elsewhere/a.mesh", Path("a.mesh"));
    std::filesystem::create_symlink("elsewhere/b.mesh", Path("b.mesh")); // to nothing yet

    Failure failure;
    ASSERT_TRUE(
        content::WriteContent({{"a.mesh", Bytes("new a")}, {"b.mesh", Bytes("new b")}}, folder.string(), failure))
        << failure.message;

    EXPECT_TRUE(std::filesystem::is_symlink(Path("a.mesh")));
    EXPECT_TRUE(std::filesystem::is_symlink(Path("b.mesh")));
    EXPECT_EQ(ReadText("elsewhere/a.mesh"), "new a");
    EXPECT_EQ(ReadText("elsewhere/b.mesh"), "new b");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.mesh", "b.mesh", "elsewhere"}));
}

// Writing both would leave one file with the bytes of whichever came last. The later name in the
// list is the one reported, with the earlier one as its rival.
TEST_F(ContentFolder, TwoNamesForOneFileAreRefused)
{
    WriteText("a.mesh", "old a");
    std::filesystem::create_symlink("a.mesh", Path("b.mesh"));

    Failure failure;
    EXPECT_FALSE(
        content::WriteContent({{"a.mesh", Bytes("new a")}, {"b.mesh", Bytes("new b")}}, folder.string(), failure));

    EXPECT_EQ(failure.message, "cannot write \"" + Path("b.mesh") + "\": it leads to the same file as \"" +
                                   Path("a.mesh") + "\", which is written too");
    EXPECT_EQ(ReadText("a.mesh"), "old a");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.mesh", "b.mesh"}));
}

// An immutable file (chattr +i) cannot be replaced: it is found when the names are checked, and
// nothing is written.
TEST_F(ContentFolder, ImmutableFileIsRefusedBeforeAnythingIsWritten)
{
    WriteText("a.mesh", "old a");
    WriteText("b.mesh", "old b");
    Failure failure;
    // Declared outside the block because the flag object must be gone before the checks and the
    // removal of the folder: Linux does not let an immutable file be deleted.
    bool written = false;
    {
        const tool_tests::InodeFlag immutable(Path("b.mesh"), FS_IMMUTABLE_FL);
        // Setting this flag takes a privilege and a file system that supports it, so the test is
        // skipped where either is lacking.
        if (!immutable.IsSet())
        {
            GTEST_SKIP() << "cannot make a file immutable here (" << std::strerror(errno) << ")";
        }

        written =
            content::WriteContent({{"a.mesh", Bytes("new a")}, {"b.mesh", Bytes("new b")}}, folder.string(), failure);
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(failure.code, ExitCode::InputOutput);
    EXPECT_EQ(failure.message, "cannot write \"" + Path("b.mesh") + "\": Operation not permitted");
    EXPECT_EQ(ReadText("a.mesh"), "old a");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.mesh", "b.mesh"}));
}

// One name leads into an append-only folder (chattr +a), where the checks pass but no rename
// does: the files before it are replaced, it and those after it are not, its temporary file
// stays there (the folder forbids its removal), and the message says all of that.
TEST_F(ContentFolder, RenameThatFailsSaysWhichFilesWereReplaced)
{
    struct Case
    {
        const char* name;
        const char* locked;   // the name that leads into the append-only folder
        const char* replaced; // what the message ends with, after "FOLDER/NAME": ... stayed ..."
        // The expected texts of a.mesh, b.mesh and c.effect after the call, in that order.
        std::vector<std::string> texts;
    };
    // The locked name is the first, second and last of the three files in turn. With the first one
    // locked nothing has been replaced yet, so the message has no list of replaced files.
    const Case cases[] = {
        {"First", "a.mesh", "", {"old a", "old b", "old c"}},
        {"Second",
         "b.mesh",
         " (replaced: \"FOLDER/a.mesh\"; left as they were: \"FOLDER/b.mesh\", \"FOLDER/c.effect\")",
         {"new a", "old b", "old c"}},
        {"Last",
         "c.effect",
         " (replaced: \"FOLDER/a.mesh\", \"FOLDER/b.mesh\"; left as they were: \"FOLDER/c.effect\")",
         {"new a", "new b", "old c"}},
    };
    for (const Case& c : cases)
    {
        // Each case gets a folder of its own, as the fixture's would still hold the files of the
        // case before.
        tool_tests::TemporaryFolder temporaryOfTheCase;
        const std::string caseFolder = temporaryOfTheCase.Path();
        const std::string locked = temporaryOfTheCase.Path("locked");
        ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
        for (const char* name : {"a.mesh", "b.mesh", "c.effect"})
        {
            const std::string text = std::string("old ") + name[0];
            // The std::string makes this compare the characters; two const char* would compare
            // addresses.
            if (std::string(name) == c.locked)
            {
                WriteTextFile(locked + "/" + name, text);
                std::filesystem::create_symlink(std::string("locked/") + name, temporaryOfTheCase.Path(name));
                continue;
            }
            WriteTextFile(temporaryOfTheCase.Path(name), text);
        }
        Failure failure;
        bool written = false;
        std::vector<std::string> lockedNames;
        {
            // Set after the folder has been filled and dropped at the end of the block, since
            // files cannot be removed from an append-only folder and the temporary folder has to
            // be cleaned up.
            const tool_tests::InodeFlag appendOnly(locked, FS_APPEND_FL);
            if (!appendOnly.IsSet())
            {
                GTEST_SKIP() << "cannot make a folder append-only here (" << std::strerror(errno) << ")";
            }

            written = content::WriteContent(
                {{"a.mesh", Bytes("new a")}, {"b.mesh", Bytes("new b")}, {"c.effect", Bytes("new c")}}, caseFolder,
                failure);
            lockedNames = tool_tests::FolderEntries(locked);
        }

        EXPECT_FALSE(written) << c.name;
        // The two entries are the temporary file that stayed and the locked file. The checks count
        // on the temporary file's name sorting first, and its name is taken from the listing
        // because the test cannot know it beforehand.
        ASSERT_EQ(lockedNames.size(), 2u) << c.name;
        EXPECT_EQ(lockedNames[1], c.locked) << c.name;
        std::string expected = "cannot write \"FOLDER/" + std::string(c.locked) +
                               "\": Operation not permitted; the temporary file \"FOLDER/locked/" + lockedNames[0] +
                               "\" stayed, as it cannot be removed either (Operation not permitted)" + c.replaced;
        // Each pass replaces one FOLDER, 6 characters long, and searches again from the same
        // place. This relies on the folder's path not containing that word itself.
        for (std::size_t at = expected.find("FOLDER"); at != std::string::npos; at = expected.find("FOLDER", at))
        {
            expected.replace(at, 6, caseFolder);
        }
        EXPECT_EQ(failure.message, expected) << c.name;
        // Reading follows the link, so for the locked name this gives the text of the file inside
        // "locked".
        const auto text = [&](const char* name) { return tool_tests::ReadText(temporaryOfTheCase.Path(name)); };
        EXPECT_EQ((std::vector<std::string>{text("a.mesh"), text("b.mesh"), text("c.effect")}), c.texts) << c.name;
        EXPECT_EQ(temporaryOfTheCase.Names(), (std::vector<std::string>{"a.mesh", "b.mesh", "c.effect", "locked"}))
            << c.name << ": nothing left beside them";
    }
}

// One effects description and the whole message it must be refused with.
struct NameCase
{
    const char* name;
    std::string description;
    const char* error;
};

// A complete block of the effects description for the effect file `name`.
std::string Block(const std::string& name)
{
    // All three settings are present, so a refusal can come from nothing but the name.
    return "[" + name + "]\nfragment = f\nvertex = v\nstates = none\n";
}

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct.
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
    Failure failure;
    // The meshes must come first: the same list goes on to GenerateEffects, whose messages name
    // the mesh that an effect file collides with.
    ASSERT_TRUE(content::GenerateMeshes(content::ShippedContent(), files, failure)) << failure.message;

    EXPECT_FALSE(content::GenerateEffects(GetParam().description, files, failure));

    EXPECT_EQ(failure.message, GetParam().error);
    EXPECT_EQ(failure.code, ExitCode::InvalidInput);
}

// Covers an exact match with a mesh, a match that differs in case, and two effect files that
// differ in case. The message spells both names as they were given and begins with the one
// refused: after "glass.effect" it is the later "Glass.effect".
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

// How krvmesh treats what stands at its output paths: anything but a regular file is refused
// untouched, every output is checked before anything is written, a file is replaced whole with
// its permissions, and no temporary file is ever left behind or named. Inputs too must be
// regular files.

#include "MeshWriter.h"
#include "NonFileEntries.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace krvmesh::test
{
namespace
{
using ::testing::HasSubstr;

// A small mesh for the commands that read one.
MeshData Triangle()
{
    // The mesh has exactly one triangle, so a later TriangleCount() of 1 shows that a file came
    // from here and not from the cube model, which has 12.
    MeshData mesh;
    mesh.vertices = {{0, 0, 0, 255, 0, 0, 255}, {1, 0, 0, 0, 255, 0, 255}, {0, 1, 0, 0, 0, 255, 255}};
    mesh.indices = {0, 1, 2};
    return mesh;
}

using non_file_entries::EntryState;
using non_file_entries::NonFileCase;
using non_file_entries::StateOf;

// Each case puts one kind of non-file at out.png, either directly or as a link to "entry", and
// leaves a good in.mesh beside it. The commands then have nothing but the output path to complain
// about.
class NonFileOutput : public ::testing::TestWithParam<NonFileCase>
{
protected:
    void SetUp() override
    {
        std::string why;
        // Where the system cannot make this kind of entry the case is skipped with the reason. The
        // macro returns from SetUp, so in.mesh is not written and the test body does not run.
        if (!non_file_entries::PlaceEntry(GetParam(), directory.Path("entry"), directory.Path("out.png"), why))
        {
            GTEST_SKIP() << why;
        }
        Failure failure;
        ASSERT_TRUE(WriteMeshFile(directory.Path("in.mesh"), Triangle(), failure)) << failure.message;
    }

    // "cannot write "{tmp}/out.png": it is a folder, not a file", or through the link.
    std::string Refusal(const std::string& command) const
    {
        // The kind brings its own article, because both wordings put it straight after "is ": "a
        // folder" gives "it is a folder, not a file". Through a link the message names the target
        // as well, while the path after "cannot write" stays the one that the user gave.
        const NonFileCase& c = GetParam();
        const std::string what =
            c.throughLink ? "it leads to \"" + directory.Path("entry") + "\", which is " : std::string("it is ");
        return "krvmesh " + command + ": cannot write \"" + directory.Path("out.png") + "\": " + what + c.kind +
               ", not a file\n";
    }

    // GoogleTest makes a new fixture object for each case, so no case sees the entry that another
    // one placed.
    TemporaryDirectory directory;
};

TEST_P(NonFileOutput, IsRefusedAndLeftAsItIs)
{
    const std::string out = directory.Path("out.png");
    const std::string model = ModelPath("PLY/cube.ply");
    // The same path is tried as the mesh and the image of import, the mesh of optimise and the
    // image of inspect. The second run also names a good new.mesh: were the image checked only
    // after the mesh was written, new.mesh would turn up in the folder listing below.
    const struct
    {
        std::vector<std::string> arguments;
        std::string command;
    } runs[] = {
        {{"import", model, out}, "import"},
        {{"import", model, directory.Path("new.mesh"), "--image", out}, "import"},
        {{"optimise", directory.Path("in.mesh"), out}, "optimise"},
        {{"inspect", directory.Path("in.mesh"), "--image", out}, "inspect"},
    };
    // The states and the listing are taken once, before the first run, and compared after every
    // run. A change made by one run therefore also shows in the runs after it; the first label
    // that fails is the one to look at.
    const EntryState outBefore = StateOf(out);
    const EntryState entryBefore = StateOf(directory.Path("entry"));
    const std::vector<std::string> entriesBefore = FolderEntries(directory.Path());
    for (const auto& run : runs)
    {
        const std::string label = ::testing::PrintToString(run.arguments);

        const RunResult result = RunCommand(run.arguments);

        EXPECT_EQ(result.exitCode, static_cast<int>(ExitCode::InputOutput)) << label;
        EXPECT_EQ(result.err, Refusal(run.command)) << label;
        EXPECT_EQ(result.out, "") << label;
        EXPECT_TRUE(StateOf(out) == outBefore) << label;
        EXPECT_TRUE(StateOf(directory.Path("entry")) == entryBefore) << label;
        EXPECT_EQ(FolderEntries(directory.Path()), entriesBefore) << label << ": nothing written, nothing left";
    }
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique, so
// the name of a new entry in kNonFiles must keep to that.
INSTANTIATE_TEST_SUITE_P(Cases, NonFileOutput, ::testing::ValuesIn(non_file_entries::kNonFiles),
                         [](const ::testing::TestParamInfo<NonFileCase>& testInfo)
                         { return std::string(testInfo.param.name); });

// A named pipe would block the read until a writer comes, /dev/zero never ends: neither is read.
TEST(InputFiles, ThatAreNoFilesAreRefusedUnread)
{
    TemporaryDirectory directory;
    const std::string fifo = directory.Path("model.fifo");
    // errno is read only when the call has failed, before another call can change it.
    ASSERT_TRUE(non_file_entries::MakeFifo(fifo)) << std::strerror(errno);
    // The target is stored relative to the link's own folder. The refusal expected below names the
    // pipe with its folder, so printing the stored text "model.fifo" would not pass.
    std::filesystem::create_symlink("model.fifo", directory.Path("link"));
    const std::string out = directory.Path("out.mesh");
    struct Case
    {
        std::vector<std::string> arguments;
        std::string err;
    };
    const std::string pipe = ": it is a named pipe (FIFO), not a file\n";
    // The pipe is tried with all three commands, then once through the link, where the message
    // names both the link and what it leads to. The device shows that the wording follows the kind
    // of entry.
    const Case cases[] = {
        {{"import", fifo, out}, "krvmesh import: cannot open \"" + fifo + "\"" + pipe},
        {{"optimise", fifo, out}, "krvmesh optimise: cannot open \"" + fifo + "\"" + pipe},
        {{"inspect", fifo, "--as", "mesh"}, "krvmesh inspect: cannot open \"" + fifo + "\"" + pipe},
        {{"import", directory.Path("link"), out},
         "krvmesh import: cannot open \"" + directory.Path("link") + "\": it leads to \"" + fifo +
             "\", which is a named pipe (FIFO), not a file\n"},
        {{"inspect", "/dev/zero", "--as", "mesh"},
         "krvmesh inspect: cannot open \"/dev/zero\": it is a character device, not a file\n"},
    };
    for (const Case& c : cases)
    {
        const std::string label = ::testing::PrintToString(c.arguments);

        // The command runs inside the test process, so a regression that opens the pipe for
        // reading makes this test hang instead of fail.
        const RunResult result = RunCommand(c.arguments);

        EXPECT_EQ(result.exitCode, static_cast<int>(ExitCode::InputOutput)) << label;
        EXPECT_EQ(result.err, c.err) << label;
        EXPECT_EQ(result.out, "") << label;
        EXPECT_FALSE(FileExists(out)) << label;
    }
}

TEST(OutputFiles, CheckedBeforeTheModelIsRead)
{
    TemporaryDirectory directory;
    const std::string model = ModelPath("PLY/cube.ply");
    const std::string mesh = directory.Path("out.mesh");
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        std::string err;
    };
    // The first two cases have a good model and mesh path, so the fault lies in the image path
    // alone. The last two name an input that does not exist, yet the error must be about the
    // output; reading the input first would report the missing input instead. In ImageInsideAFile
    // the model itself stands where a folder should be, hence "Not a directory".
    const Case cases[] = {
        {"ImageInAMissingFolder",
         {"import", model, mesh, "--image", directory.Path("missing/out.png")},
         "krvmesh import: cannot write \"" + directory.Path("missing/out.png") + "\": No such file or directory\n"},
        {"ImageInsideAFile",
         {"import", model, mesh, "--image", model + "/out.png"},
         "krvmesh import: cannot write \"" + model + "/out.png\": Not a directory\n"},
        {"MeshIsAFolderAndTheModelMissing",
         {"import", directory.Path("missing.obj"), directory.Path()},
         "krvmesh import: cannot write \"" + directory.Path() + "\": it is a folder, not a file\n"},
        {"OptimiseIntoAMissingFolder",
         {"optimise", directory.Path("missing.mesh"), directory.Path("missing/out.mesh")},
         "krvmesh optimise: cannot write \"" + directory.Path("missing/out.mesh") + "\": No such file or directory\n"},
    };
    for (const Case& c : cases)
    {
        const RunResult result = RunCommand(c.arguments);

        EXPECT_EQ(result.exitCode, static_cast<int>(ExitCode::InputOutput)) << c.name;
        EXPECT_EQ(result.err, c.err) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
        // The cases share one folder, which must be empty after each of them. For the image cases
        // this also shows that out.mesh was not written before the image path was refused.
        EXPECT_TRUE(FolderEntries(directory.Path()).empty()) << c.name;
    }
}

TEST(OutputFiles, NamedPartialSurviveUntouched)
{
    TemporaryDirectory directory;
    const std::string out = directory.Path("out.mesh");
    const std::string image = directory.Path("out.png");
    // Both names are ones that a writer might pick for its own temporary file. Their contents are
    // compared at the end, so overwriting, renaming or removing either of them fails the test.
    WriteTextFile(out + ".partial", "a file of the user's own");
    WriteTextFile(image + ".partial", "another one");
    Failure failure;
    ASSERT_TRUE(WriteMeshFile(directory.Path("in.mesh"), Triangle(), failure)) << failure.message;

    // The order matters: import creates out.mesh with the cube's 12 triangles, then optimise
    // replaces it with the single triangle of in.mesh. The count of 1 below proves that the second
    // run really replaced the file, while the image is still the one from the first.
    const RunResult imported = RunCommand({"import", ModelPath("PLY/cube.ply"), out, "--image", image});
    const RunResult optimised = RunCommand({"optimise", directory.Path("in.mesh"), out});

    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    ASSERT_EQ(optimised.exitCode, 0) << optimised.err;
    EXPECT_EQ(ReadMeshOrFail(out).TriangleCount(), 1u);
    EXPECT_EQ(DecodeImageFile(image).width, 800);
    const std::vector<std::uint8_t> user = ReadBytes(out + ".partial");
    EXPECT_EQ(std::string(user.begin(), user.end()), "a file of the user's own");
    const std::vector<std::uint8_t> other = ReadBytes(image + ".partial");
    EXPECT_EQ(std::string(other.begin(), other.end()), "another one");
    // The match is exact and in order, so a temporary file left behind under any name that
    // FolderEntries lists fails here.
    EXPECT_THAT(FolderEntries(directory.Path()),
                ::testing::ElementsAre("in.mesh", "out.mesh", "out.mesh.partial", "out.png", "out.png.partial"));
}

// umask is the process's; each case sets its own and the old one comes back.
class Umask
{
public:
    // umask() hands back the old mask as it sets the new one, which is the value that the
    // destructor needs.
    explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }
    // A copy would set the old mask back a second time, perhaps in the middle of another case.
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t m_old;
};

TEST(OutputFiles, KeepTheModeOrTakeTheUmask)
{
    struct Case
    {
        const char* name;
        int existingMode; // -1: no file there yet
        mode_t umask;
        mode_t expected;
    };
    // A new file gets 0666 without the bits of the umask: 022 leaves 0644, 077 leaves 0600 and 002
    // leaves 0664. A replaced file keeps its mode whatever the umask is: 0755 stays 0755 under
    // 077, which would have cut it to 0700.
    const Case cases[] = {
        {"NewWithUmask022", -1, 022, 0644}, {"NewWithUmask077", -1, 077, 0600}, {"NewWithUmask002", -1, 002, 0664},
        {"Replaced0640", 0640, 022, 0640},  {"Replaced0755", 0755, 077, 0755},  {"ReplacedReadOnly", 0444, 022, 0444},
    };
    for (const Case& c : cases)
    {
        // 0200 is the owner's write bit. 0640 and 0755 have it, so among the existing modes only
        // 0444 is passed over, and only when the test does not run as root.
        if ((c.existingMode & 0200) == 0 && c.existingMode >= 0 && ::geteuid() != 0)
        {
            continue; // only root may replace a read-only file (ReadOnlyOutputIsRefusedAsCpRefusesIt)
        }
        TemporaryDirectory directory;
        const std::string path = directory.Path("out.mesh");
        if (c.existingMode >= 0)
        {
            WriteTextFile(path, "old");
            // The mode is set after the file is written because chmod, unlike the creation of a
            // file, does not go through the umask.
            ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.existingMode)), 0);
        }
        Failure failure;
        {
            // The inner block ends the changed umask right after the write. The destructor also
            // runs when the assertion returns early, so a failing case cannot pass its mask on to
            // other tests.
            const Umask mask(c.umask);
            ASSERT_TRUE(WriteMeshFile(path, Triangle(), failure)) << c.name << ": " << failure.message;
        }

        struct stat status
        {
        };
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        // st_mode also holds the file type; 07777 keeps the permission bits together with setuid,
        // setgid and sticky, so an extra one of those would fail too.
        EXPECT_EQ(status.st_mode & 07777, c.expected) << c.name;
        EXPECT_EQ(ReadMeshOrFail(path).TriangleCount(), 1u) << c.name;
        EXPECT_THAT(FolderEntries(directory.Path()), ::testing::ElementsAre("out.mesh")) << c.name;
    }
}

// Root may write into any folder, so a test that runs as root runs the program as nobody.
TEST(OutputFiles, UnwritableFolderIsNamedAsTheOutput)
{
    TemporaryDirectory directory;
    // The program may run as another user, who must be able to pass through this folder to reach
    // the read-only one inside it.
    ASSERT_EQ(::chmod(directory.Path().c_str(), 0755), 0);
    const std::string folder = directory.Path("read-only");
    ASSERT_EQ(::mkdir(folder.c_str(), 0555), 0);
    ProgramLimits limits;
    limits.asNobody = ::geteuid() == 0;

    // The program is started as a process of its own here, so that the change of user does not
    // touch the test process, which RunCommand would share with it.
    const RunResult result = RunProgram({"import", ModelPath("PLY/cube.ply"), folder + "/out.mesh"}, limits);

    // This code means that the program did not run as nobody, so it has to be handled before
    // anything is expected of the result.
    if (result.exitCode == kCannotRunAsNobody)
    {
        GTEST_SKIP() << "root here cannot become nobody (a user namespace?)";
    }
    EXPECT_EQ(result.exitCode, static_cast<int>(ExitCode::InputOutput));
    // The path must be the output that the user asked for. If the failure came from creating a
    // temporary file in the folder, naming that file would confuse the user and fail this line.
    EXPECT_EQ(result.err, "krvmesh import: cannot write \"" + folder + "/out.mesh\": Permission denied\n");
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(FolderEntries(folder).empty());
}

// As an ordinary user, a read-only OUT.mesh is refused as cp and > refuse it, and left as it is;
// root may replace it (KeepTheModeOrTakeTheUmask). A test that runs as root runs krvmesh as nobody.
TEST(OutputFiles, ReadOnlyOutputIsRefusedAsCpRefusesIt)
{
    TemporaryDirectory directory;
    // Everyone may write into this folder, so creating a temporary file and renaming it over
    // out.mesh would succeed. The refusal can therefore only come from the mode of the old file
    // itself.
    ASSERT_EQ(::chmod(directory.Path().c_str(), 0777), 0);
    const std::string out = directory.Path("out.mesh");
    WriteTextFile(out, "the old file");
    ProgramLimits limits;
    limits.asNobody = ::geteuid() == 0;
    // Only root can give a file away, and only then is it needed: an ordinary user already owns
    // what the test wrote. The program thus meets a read-only file of its own, not one of somebody
    // else.
    if (limits.asNobody)
    {
        ASSERT_EQ(::chown(out.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(out.c_str(), 0444), 0);

    const RunResult result = RunProgram({"import", ModelPath("PLY/cube.ply"), out}, limits);

    if (result.exitCode == kCannotRunAsNobody)
    {
        GTEST_SKIP() << "root here cannot become nobody (a user namespace?)";
    }
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.err, "krvmesh import: cannot write \"" + out + "\": Permission denied\n");
    EXPECT_EQ(result.out, "");
    const std::vector<std::uint8_t> old = ReadBytes(out);
    EXPECT_EQ(std::string(old.begin(), old.end()), "the old file");
    EXPECT_THAT(FolderEntries(directory.Path()), ::testing::ElementsAre("out.mesh"));
}

// A replaced OUT.mesh with another name (a hard link) is a new file under its name alone; the
// note says that the other name keeps the old content.
TEST(OutputFiles, OtherNamesOfAReplacedFileAreNoted)
{
    TemporaryDirectory directory;
    const std::string out = directory.Path("out.mesh");
    WriteTextFile(out, "the old file");
    // Both names now stand for one file with a link count of 2, which is the "1 other name" of the
    // note.
    std::filesystem::create_hard_link(out, directory.Path("other.mesh"));

    const RunResult result = RunCommand({"import", ModelPath("PLY/cube.ply"), out});

    // The note goes to the error stream although the command succeeds, so text there does not by
    // itself mean failure.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "krvmesh import: note: \"" + out +
                              "\" had 1 other name (a hard link), which keeps the old content: the new content has "
                              "this name alone\n");
    EXPECT_EQ(ReadMeshOrFail(out).TriangleCount(), 12u);
    const std::vector<std::uint8_t> other = ReadBytes(directory.Path("other.mesh"));
    // Writing into the existing file would have changed the content under both names. The old text
    // here shows that out.mesh was replaced by a new file.
    EXPECT_EQ(std::string(other.begin(), other.end()), "the old file");
}

// A file size limit (ulimit -f) stands in for a full disk: the write fails with EFBIG once the
// file grows past it. 1,024 bytes hold the cube's .mesh file (280 bytes) and the summary, but no
// 800 x 600 PNG image, however plain.
TEST(OutputFiles, FailedWriteSaysWhatWasWritten)
{
    TemporaryDirectory directory;
    const std::string mesh = directory.Path("cube.mesh");
    const std::string image = directory.Path("cube.png");
    ProgramLimits limits;
    limits.fileSizeBytes = 1024;

    // The limit holds for a whole process, so the program must run outside the test process.
    const RunResult result = RunProgram({"import", ModelPath("PLY/cube.ply"), mesh, "--image", image}, limits);

    EXPECT_EQ(result.exitCode, static_cast<int>(ExitCode::InputOutput));
    // The mesh is finished before the image fails. The command still reports failure, but the
    // message has to say which of the two outputs the user can rely on.
    EXPECT_EQ(result.err, "krvmesh import: cannot write \"" + image + "\": File too large (the .mesh file \"" + mesh +
                              "\" was written; the image was not)\n");
    EXPECT_THAT(result.out, HasSubstr("\nWrote \"" + mesh + "\": 8 vertices, 12 triangles\n"));
    // The summary reports the mesh that was written and must not claim an image that was not.
    EXPECT_THAT(result.out, ::testing::Not(HasSubstr("Drew")));
    EXPECT_EQ(ReadMeshOrFail(mesh).TriangleCount(), 12u);
    EXPECT_THAT(FolderEntries(directory.Path()), ::testing::ElementsAre("cube.mesh"));
}

TEST(OutputFiles, FailedWriteLeavesTheOldFile)
{
    TemporaryDirectory directory;
    const std::string input = directory.Path("wuson.mesh");
    const std::string output = directory.Path("out.mesh");
    Failure failure;
    // The input is written by the test process, which has no size limit; only the optimise run
    // below is held to 1,024 bytes.
    ASSERT_TRUE(WriteMeshFile(input, ImportOrFail(ModelPath("PLY/Wuson.ply")), failure)) << failure.message;
    WriteTextFile(output, "the old file");
    ProgramLimits limits;
    limits.fileSizeBytes = 1024; // the optimised Wuson is some 78 kB

    const RunResult result = RunProgram({"optimise", input, output}, limits);

    EXPECT_EQ(result.exitCode, static_cast<int>(ExitCode::InputOutput));
    EXPECT_EQ(result.err, "krvmesh optimise: cannot write \"" + output + "\": File too large\n");
    const std::vector<std::uint8_t> old = ReadBytes(output);
    // The write breaks off partway, so the old text can only survive if the new content does not
    // go straight into out.mesh.
    EXPECT_EQ(std::string(old.begin(), old.end()), "the old file");
    EXPECT_THAT(FolderEntries(directory.Path()), ::testing::ElementsAre("out.mesh", "wuson.mesh"));
}
} // namespace
} // namespace krvmesh::test

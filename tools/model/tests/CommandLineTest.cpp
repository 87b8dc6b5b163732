/*
 * Tests the krvmesh commands by what a user sees: the exit code, the text on stdout and stderr,
 * and the files left behind. Failing commands come from one table that feeds a parameterised test,
 * help pages from another, and the import and optimise tests read their output back to compare it
 * with the expected geometry. These tests go through RunCommand, while the last two use
 * RunProgram. Each test that writes files has a TemporaryDirectory of its own, whose path is known
 * only at run time; the failure table therefore holds placeholders that Expand fills in.
 */
#include "CommandLine.h"

#include "MeshWriter.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace krvmesh::test
{
namespace
{
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Replaces "{tmp}" with the test's directory and "{models}" with Assimp's test models.
std::string Expand(std::string text, const TemporaryDirectory& directory)
{
    // The pair type is spelled out for both elements because a loop over a braced list needs one
    // element type to deduce.
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"{tmp}", directory.Path()},
                                      std::pair<std::string, std::string>{"{models}", KRVMESH_TEST_MODELS_DIR}})
    {
        // The search resumes behind the inserted value. If it started again at the same place, a
        // value that contained the placeholder itself would be expanded without end.
        for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
        {
            text.replace(at, name.size(), value);
        }
    }
    return text;
}

// Each argument is expanded on its own, so a directory with spaces in its path still gives a
// single argument.
std::vector<std::string> Expand(const std::vector<std::string>& arguments, const TemporaryDirectory& directory)
{
    std::vector<std::string> expanded;
    for (const std::string& argument : arguments)
    {
        expanded.push_back(Expand(argument, directory));
    }
    return expanded;
}

// One command that has to fail, with the outcome expected of it. `arguments` and `err` may hold
// placeholders and pass through Expand before they are used.
struct FailureCase
{
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters and digits only.
    const char* name;
    std::vector<std::string> arguments;
    ExitCode code;
    // The whole of stderr, final newline included, not just a fragment of it.
    const char* err;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of FailureCase. Without it a failing case would be printed as a dump of the struct's bytes.
void PrintTo(const FailureCase& c, std::ostream* stream)
{
    *stream << c.name;
}

// The fixture creates neither a.obj nor a.mesh, so the usage rows also require that the arguments
// are judged before the input is opened. NegativeColourComponent shows in addition that the value
// after an option may begin with a dash: "-1,0,0" is reported as a bad colour, not as an unknown
// option. Some rows quote the reasons given by the system or by Assimp word for word, so a change
// of wording there makes them fail.
const FailureCase kFailures[] = {
    // Usage errors: exit code 2 and a pointer to the help.
    {"NoCommand", {}, ExitCode::Usage, "krvmesh: no command given\nTry 'krvmesh --help'.\n"},
    {"UnknownCommand", {"convert"}, ExitCode::Usage, "krvmesh: unknown command 'convert'\nTry 'krvmesh --help'.\n"},
    {"HelpOnAnUnknownCommand",
     {"help", "frob"},
     ExitCode::Usage,
     "krvmesh: unknown command 'frob'\nTry 'krvmesh --help'.\n"},
    {"ImportWithOneOperand",
     {"import", "a.obj"},
     ExitCode::Usage,
     "krvmesh import: expected MODEL and OUT.mesh, but got 1 argument\nTry 'krvmesh import --help'.\n"},
    {"ImportWithThreeOperands",
     {"import", "a.obj", "b.mesh", "c"},
     ExitCode::Usage,
     "krvmesh import: expected MODEL and OUT.mesh, but got 3 arguments\nTry 'krvmesh import --help'.\n"},
    {"UnknownOption",
     {"import", "a.obj", "b.mesh", "--colour-all"},
     ExitCode::Usage,
     "krvmesh import: unknown option '--colour-all'\nTry 'krvmesh import --help'.\n"},
    {"OptionWithoutItsValue",
     {"import", "a.obj", "b.mesh", "--fit"},
     ExitCode::Usage,
     "krvmesh import: option '--fit' needs a value\nTry 'krvmesh import --help'.\n"},
    {"RepeatedOption",
     {"import", "a.obj", "b.mesh", "--fit", "1", "--fit=2"},
     ExitCode::Usage,
     "krvmesh import: option '--fit' is given more than once\nTry 'krvmesh import --help'.\n"},
    {"ValueOnAFlag",
     {"import", "a.obj", "b.mesh", "--no-optimise=yes"},
     ExitCode::Usage,
     "krvmesh import: option '--no-optimise' takes no value\nTry 'krvmesh import --help'.\n"},
    {"ZeroSize",
     {"import", "a.obj", "b.mesh", "--fit", "0"},
     ExitCode::Usage,
     "krvmesh import: invalid size '0': expected a number greater than 0\nTry 'krvmesh import --help'.\n"},
    {"NegativeSize",
     {"import", "a.obj", "b.mesh", "--fit=-2"},
     ExitCode::Usage,
     "krvmesh import: invalid size '-2': expected a number greater than 0\nTry 'krvmesh import --help'.\n"},
    {"SizeWithUnit",
     {"import", "a.obj", "b.mesh", "--fit", "2m"},
     ExitCode::Usage,
     "krvmesh import: invalid size '2m': expected a number greater than 0\nTry 'krvmesh import --help'.\n"},
    {"InfiniteSize",
     {"import", "a.obj", "b.mesh", "--fit", "inf"},
     ExitCode::Usage,
     "krvmesh import: invalid size 'inf': expected a number greater than 0\nTry 'krvmesh import --help'.\n"},
    {"ColourComponentAbove255",
     {"import", "a.obj", "b.mesh", "--colour", "256,0,0"},
     ExitCode::Usage,
     "krvmesh import: invalid colour '256,0,0': expected R,G,B or R,G,B,A, each an integer from 0 to 255\n"
     "Try 'krvmesh import --help'.\n"},
    {"ColourWithTwoComponents",
     {"import", "a.obj", "b.mesh", "--colour", "1,2"},
     ExitCode::Usage,
     "krvmesh import: invalid colour '1,2': expected R,G,B or R,G,B,A, each an integer from 0 to 255\n"
     "Try 'krvmesh import --help'.\n"},
    {"ColourWithFiveComponents",
     {"import", "a.obj", "b.mesh", "--colour", "1,2,3,4,5"},
     ExitCode::Usage,
     "krvmesh import: invalid colour '1,2,3,4,5': expected R,G,B or R,G,B,A, each an integer from 0 to 255\n"
     "Try 'krvmesh import --help'.\n"},
    {"NegativeColourComponent",
     {"import", "a.obj", "b.mesh", "--colour", "-1,0,0"},
     ExitCode::Usage,
     "krvmesh import: invalid colour '-1,0,0': expected R,G,B or R,G,B,A, each an integer from 0 to 255\n"
     "Try 'krvmesh import --help'.\n"},
    {"BothOptimiseOptions",
     {"import", "a.obj", "b.mesh", "--optimise-order", "--no-optimise"},
     ExitCode::Usage,
     "krvmesh import: --optimise-order and --no-optimise exclude each other\nTry 'krvmesh import --help'.\n"},
    {"OptimiseWithOneOperand",
     {"optimise", "a.mesh"},
     ExitCode::Usage,
     "krvmesh optimise: expected IN.mesh and OUT.mesh, but got 1 argument\nTry 'krvmesh optimise --help'.\n"},
    {"OptimiseWithAnImportOption",
     {"optimise", "a.mesh", "b.mesh", "--optimise-order"},
     ExitCode::Usage,
     "krvmesh optimise: unknown option '--optimise-order'\nTry 'krvmesh optimise --help'.\n"},

    // Files that cannot be read or written: exit code 3 with the system's reason.
    {"MissingModel",
     {"import", "{tmp}/missing.obj", "{tmp}/out.mesh"},
     ExitCode::InputOutput,
     "krvmesh import: cannot open \"{tmp}/missing.obj\": No such file or directory\n"},
    {"ModelIsADirectory",
     {"import", "{tmp}", "{tmp}/out.mesh"},
     ExitCode::InputOutput,
     "krvmesh import: cannot open \"{tmp}\": Is a directory\n"},
    {"OutputFolderMissing",
     {"import", "{models}/PLY/cube.ply", "{tmp}/no/out.mesh"},
     ExitCode::InputOutput,
     "krvmesh import: cannot write \"{tmp}/no/out.mesh\": No such file or directory\n"},
    {"MissingMesh",
     {"optimise", "{tmp}/missing.mesh", "{tmp}/out.mesh"},
     ExitCode::InputOutput,
     "krvmesh optimise: cannot open \"{tmp}/missing.mesh\": No such file or directory\n"},

    // Files that are there but wrong: exit code 1.
    {"UnreadableModel",
     {"import", "{tmp}/garbage.xyz", "{tmp}/out.mesh"},
     ExitCode::InvalidInput,
     "krvmesh import: cannot import \"{tmp}/garbage.xyz\": No suitable reader found for the file format of file "
     "\"{tmp}/garbage.xyz\".\n"},
    {"ModelWithoutTriangles",
     {"import", "{models}/OBJ/testpoints.obj", "{tmp}/out.mesh"},
     ExitCode::InvalidInput,
     "krvmesh import: cannot import \"{models}/OBJ/testpoints.obj\": No meshes remaining\n"},
    {"ModelWithInfinitePositions",
     {"import", "{models}/glTF2/BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb", "{tmp}/out.mesh"},
     ExitCode::InvalidInput,
     "krvmesh import: \"{models}/glTF2/BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb\" has a vertex position "
     "that is not a finite number\n"},
    {"FitOfAPoint",
     {"import", "{tmp}/point.obj", "{tmp}/out.mesh", "--fit", "1"},
     ExitCode::InvalidInput,
     "krvmesh import: cannot fit \"{tmp}/point.obj\" to a size: all its vertices lie at one point\n"},
    {"TruncatedMesh",
     {"optimise", "{tmp}/truncated.mesh", "{tmp}/out.mesh"},
     ExitCode::InvalidInput,
     "krvmesh optimise: The mesh file \"{tmp}/truncated.mesh\" is too short for its 2 vertices: it ends at byte 20 "
     "inside the vertex data, which runs to byte 36\n"},
};

// GoogleTest constructs a new fixture for each row, so no row sees files that another one has
// left.
class CommandFailure : public ::testing::TestWithParam<FailureCase>
{
protected:
    void SetUp() override
    {
        // Neither the extension nor the content belongs to a model format, which leads to Assimp's
        // "No suitable reader" message.
        WriteTextFile(directory.Path("garbage.xyz"), "this is not a model\n");
        // Three vertices at the same place still form a face, so the import itself gets through
        // and the failure comes from --fit, which has no extent to scale.
        WriteTextFile(directory.Path("point.obj"), "v 1 1 1\nv 1 1 1\nv 1 1 1\nf 1 2 3\n");
        // The explicit length 4 is needed because a string built from the literal alone would end
        // at its first zero byte. The count says 2 vertices, which would run to byte 4 + 2 x 16 =
        // 36, but only one vertex's worth of data follows and the file ends at byte 4 + 16 = 20.
        // Both numbers appear in the expected message.
        WriteTextFile(directory.Path("truncated.mesh"), std::string("\x02\0\0\0", 4) + std::string(16, 'x'));
    }

    // Protected rather than private because the body of a TEST_P is a member of a class derived
    // from this fixture.
    TemporaryDirectory directory;
};

TEST_P(CommandFailure, PrintsItsExactMessageOnStderrAndEndsWithItsExitCode)
{
    const RunResult result = RunCommand(Expand(GetParam().arguments, directory));

    EXPECT_EQ(result.exitCode, static_cast<int>(GetParam().code));
    // Expanded with the same directory as the arguments, so the paths in the message match those
    // the command was given.
    EXPECT_EQ(result.err, Expand(GetParam().err, directory));
    EXPECT_EQ(result.out, "");
    // These two checks bear on the rows that name {tmp}/out.mesh as their output: whichever step
    // failed, neither the output nor a .partial file may remain.
    EXPECT_FALSE(FileExists(directory.Path("out.mesh")));
    EXPECT_FALSE(FileExists(directory.Path("out.mesh.partial")));
}

// The generator names each test after its row, such as
// Cases/CommandFailure.PrintsItsExactMessageOnStderrAndEndsWithItsExitCode/NoCommand. By default
// the suffix would be the row's index, which shifts when rows are inserted.
INSTANTIATE_TEST_SUITE_P(Cases, CommandFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& testInfo)
                         { return std::string(testInfo.param.name); });

// `begins` has to open the output, while `mentions` may appear anywhere in it and in any order.
struct HelpCase
{
    std::vector<std::string> arguments;
    const char* begins;
    std::vector<const char*> mentions;
};

TEST(CommandHelp, GoesToStdoutWithExitCode0AndDocumentsTheOptionsAndExitCodes)
{
    // The general page has three spellings, and each command's page is reached both by "help"
    // before its name and by a help option after it. The row with "-h" before "--fit bad" requires
    // that a request for help wins over an invalid value: the page is printed with exit code 0
    // instead of a usage error.
    const HelpCase cases[] = {
        {{"--help"}, "Usage: krvmesh COMMAND [ARGUMENTS]\n", {"import", "optimise", "inspect"}},
        {{"-h"}, "Usage: krvmesh COMMAND [ARGUMENTS]\n", {"import", "optimise", "inspect"}},
        {{"help"}, "Usage: krvmesh COMMAND [ARGUMENTS]\n", {"import", "optimise", "inspect"}},
        {{"import", "--help"},
         "Usage: krvmesh import MODEL OUT.mesh",
         {"--colour R,G,B[,A]", "--fit SIZE", "--optimise-order", "--no-optimise", "counter-clockwise", "blending"}},
        {{"import", "a.obj", "-h", "--fit", "bad"}, "Usage: krvmesh import MODEL OUT.mesh", {"--fit SIZE"}},
        {{"help", "import"}, "Usage: krvmesh import MODEL OUT.mesh", {"--optimise-order"}},
        {{"optimise", "--help"},
         "Usage: krvmesh optimise IN.mesh OUT.mesh [--keep-triangle-order]\n",
         {"--keep-triangle-order", "transparent", "ACMR"}},
        {{"help", "optimise"}, "Usage: krvmesh optimise IN.mesh OUT.mesh", {"--keep-triangle-order"}},
        {{"inspect", "--help"},
         "Usage: krvmesh inspect FILE... [--as mesh|effect]\n",
         {"--as mesh|effect", ".mesh", ".effect", "AlphaTransparency", "FaceCulling", "byte offset"}},
        {{"help", "inspect"}, "Usage: krvmesh inspect FILE...", {"--as mesh|effect"}},
    };
    for (const HelpCase& c : cases)
    {
        const RunResult result = RunCommand(c.arguments);
        // The rows share one test, so each check carries the arguments to show which row failed.
        // The checks are EXPECT rather than ASSERT so that the remaining rows still run.
        const std::string label = ::testing::PrintToString(c.arguments);

        EXPECT_EQ(result.exitCode, 0) << label;
        EXPECT_EQ(result.err, "") << label;
        EXPECT_THAT(result.out, StartsWith(c.begins)) << label;
        // Every page, general or for one command, has to contain the same text about exit codes.
        EXPECT_THAT(result.out, HasSubstr(kExitCodeHelp)) << label;
        for (const char* mention : c.mentions)
        {
            EXPECT_THAT(result.out, HasSubstr(mention)) << label;
        }
    }
}

TEST(ImportCommand, WritesTheFittedColouredCubeAndSummarisesWhatItDid)
{
    TemporaryDirectory directory;
    const std::string output = directory.Path("cube.mesh");

    const RunResult result = RunCommand(
        {"import", ModelPath("PLY/cube.ply"), output, "--fit", "2", "--colour", "255,128,0,255", "--optimise-order"});

    // Without success there is no file to read back, so the test stops here and shows the
    // command's own error.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // ACMR is the number of vertices processed per triangle. 8 / 12 = 0.667 means that each vertex
    // of the cube is processed once, the least possible when all 8 are used, so reordering cannot
    // lower it.
    EXPECT_EQ(result.out, "Imported \"" + ModelPath("PLY/cube.ply") +
                              "\": 1 mesh, colour 255,128,0,255\n"
                              "  fitted: centred on the origin, largest extent 2\n"
                              "  ACMR (FIFO cache of 16/32 vertices): before 0.667/0.667, after 0.667/0.667 "
                              "(triangles reordered)\n"
                              "Wrote \"" +
                              output + "\": 8 vertices, 12 triangles\n");
    const MeshData mesh = ReadMeshOrFail(output);
    ASSERT_EQ(mesh.vertices.size(), 8u);
    ASSERT_EQ(mesh.TriangleCount(), 12u);
    for (const MeshVertex& vertex : mesh.vertices)
    {
        // A largest extent of 2 centred on the origin runs from -1 to 1, so each coordinate of a
        // cube's corner is exactly 1 or -1.
        EXPECT_EQ(std::abs(vertex.x), 1.0f);
        EXPECT_EQ(std::abs(vertex.y), 1.0f);
        EXPECT_EQ(std::abs(vertex.z), 1.0f);
        // The channels are widened to int so that a mismatch prints numbers instead of characters.
        // The outer parentheses keep the macro from taking the commas inside the braces as
        // argument separators.
        EXPECT_EQ((std::array<int, 4>{vertex.r, vertex.g, vertex.b, vertex.a}), (std::array<int, 4>{255, 128, 0, 255}));
    }
    // Checks the winding in the written file, that is, after fitting and reordering.
    EXPECT_EQ(CountTrianglesNotFacingOutward(mesh), 0u);
}

TEST(ImportCommand, KeepsTheTriangleOrderByDefaultAndSkipsAllReorderingWhenAsked)
{
    TemporaryDirectory directory;
    const std::string model = ModelPath("PLY/Wuson.ply");
    // The same model imported without the command serves as the reference for all three output
    // files.
    const MeshData imported = ImportOrFail(model);

    // The three runs differ only in their options and write to separate files, so any difference
    // between the results comes from the options.
    const RunResult byDefault = RunCommand({"import", model, directory.Path("default.mesh")});
    const RunResult reordered = RunCommand({"import", model, directory.Path("reordered.mesh"), "--optimise-order"});
    const RunResult unoptimised = RunCommand({"import", model, directory.Path("plain.mesh"), "--no-optimise"});

    ASSERT_EQ(byDefault.exitCode, 0) << byDefault.err;
    ASSERT_EQ(reordered.exitCode, 0) << reordered.err;
    ASSERT_EQ(unoptimised.exitCode, 0) << unoptimised.err;
    // The figures before and after are equal because the triangle order decides how often a cached
    // vertex is reused, and this run keeps it.
    EXPECT_THAT(byDefault.out, HasSubstr("  ACMR (FIFO cache of 16/32 vertices): before 1.413/1.213, after "
                                         "1.413/1.213 (triangle order kept)\n"));
    // With the model's 3,732 triangles and the cache of 16, this is a fall from about 5,273
    // processed vertices (1.413 x 3,732) to about 2,743 (0.735 x 3,732).
    EXPECT_THAT(reordered.out, HasSubstr("  ACMR (FIFO cache of 16/32 vertices): before 1.413/1.213, after "
                                         "0.735/0.680 (triangles reordered)\n"));
    EXPECT_THAT(unoptimised.out, HasSubstr("  ACMR (FIFO cache of 16/32 vertices): 1.413/1.213 (not optimised)\n"));

    // The default run has to keep the sequence of triangles, but its index values are not
    // compared. After --optimise-order only the set can be compared, since the sequence is what
    // that option changes.
    EXPECT_EQ(TriangleSequence(ReadMeshOrFail(directory.Path("default.mesh"))), TriangleSequence(imported));
    EXPECT_EQ(TriangleSet(ReadMeshOrFail(directory.Path("reordered.mesh"))), TriangleSet(imported));
    const MeshData plain = ReadMeshOrFail(directory.Path("plain.mesh"));
    // Stricter than the check of the default run: with --no-optimise the index buffer itself has
    // to come through unchanged, value by value.
    EXPECT_EQ(plain.indices, imported.indices);
    EXPECT_EQ(TriangleSequence(plain), TriangleSequence(imported));
}

TEST(ImportCommand, SaysHowManyMeshesItMergedWhereColoursCameFromAndWhatItTurnedRound)
{
    TemporaryDirectory directory;

    const RunResult result =
        RunCommand({"import", ModelPath("FBX/cubes_with_mirroring_and_pivot.fbx"), directory.Path("cubes.mesh")});

    ASSERT_EQ(result.exitCode, 0) << result.err;
    // No --colour is given, so the colour reported is opaque white, the same as MeshColour's
    // default. StartsWith leaves the lines after the winding count open.
    EXPECT_THAT(result.out, StartsWith("Imported \"" + ModelPath("FBX/cubes_with_mirroring_and_pivot.fbx") +
                                       "\": 4 meshes merged, colour 255,255,255,255\n"
                                       "  winding: 24 triangles turned round to face their normals\n"));
}

TEST(OptimiseCommand, ReordersAMeshFileInPlaceOrKeepsItsTriangleOrderWhenAsked)
{
    TemporaryDirectory directory;
    const std::string path = directory.Path("wuson.mesh");
    const MeshData imported = ImportOrFail(ModelPath("PLY/Wuson.ply"));
    Failure failure;
    // The input is written straight from the import, without any optimising, so both runs begin
    // with the model's own triangle order.
    ASSERT_TRUE(WriteMeshFile(path, imported, failure));
    const std::string keptPath = directory.Path("kept.mesh");

    // This run has to come before the one in place, which overwrites `path`. In the reverse order
    // it would read triangles already reordered, and both its "before" figures and the sequence
    // check would fail.
    const RunResult kept = RunCommand({"optimise", path, keptPath, "--keep-triangle-order"});
    // Input and output are the same file, so the command has to be done with reading before it
    // replaces the content.
    const RunResult inPlace = RunCommand({"optimise", path, path});

    ASSERT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_EQ(kept.err, "");
    EXPECT_EQ(kept.out, "Optimised \"" + path +
                            "\": 2117 vertices, 3732 triangles\n"
                            "  ACMR (FIFO cache of 16/32 vertices): before 1.413/1.213, after 1.413/1.213 (triangle "
                            "order kept)\n"
                            "Wrote \"" +
                            keptPath + "\"\n");
    EXPECT_EQ(TriangleSequence(ReadMeshOrFail(keptPath)), TriangleSequence(imported));

    ASSERT_EQ(inPlace.exitCode, 0) << inPlace.err;
    EXPECT_EQ(inPlace.out, "Optimised \"" + path +
                               "\": 2117 vertices, 3732 triangles\n"
                               "  ACMR (FIFO cache of 16/32 vertices): before 1.413/1.213, after 0.735/0.680 "
                               "(triangles reordered)\n"
                               "Wrote \"" +
                               path + "\"\n");
    // Reading `path` again shows that the result replaced the original and that no triangle was
    // lost or altered on the way.
    EXPECT_EQ(TriangleSet(ReadMeshOrFail(path)), TriangleSet(imported));
}

TEST(OptimiseCommand, WarnsAboutBytesAfterTheLastIndexAndDropsThem)
{
    TemporaryDirectory directory;
    const std::string input = directory.Path("padded.mesh");
    const std::string output = directory.Path("out.mesh");
    // Eight zero bytes are a complete empty mesh: a vertex count of 0 followed directly by a
    // triangle count of 0. The three letters after them belong to neither part.
    WriteTextFile(input, std::string(8, '\0') + "xyz");

    const RunResult result = RunCommand({"optimise", input, output});

    // Trailing bytes call for a warning only, so the command still succeeds and writes its normal
    // summary to stdout.
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "krvmesh optimise: warning: ignoring 3 bytes after the last index of \"" + input + "\"\n");
    // Without triangles there is nothing to divide by, so the summary says "none" in place of an
    // ACMR.
    EXPECT_EQ(result.out, "Optimised \"" + input +
                              "\": 0 vertices, 0 triangles\n"
                              "  ACMR (FIFO cache of 16/32 vertices): none (no triangles)\n"
                              "Wrote \"" +
                              output + "\"\n");
    // The parentheses matter: this is eight bytes of value 0, whereas braces would make a list of
    // the two bytes 8 and 0.
    EXPECT_EQ(ReadBytes(output), std::vector<std::uint8_t>(8, 0));
}

// The built program itself: arguments, streams and exit codes reach the shell unchanged, and
// with stderr not a terminal nothing but errors appears there.
TEST(KrvmeshProgram, ConvertsAModelWithOnlyTheSummaryOnStdout)
{
    TemporaryDirectory directory;
    const std::string output = directory.Path("box.mesh");

    // The colour has three components here, which leaves alpha to its default; the last check of
    // this test looks at that.
    const RunResult result = RunProgram({"import", ModelPath("OBJ/box.obj"), output, "--colour", "10,20,30"});

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_THAT(result.out, HasSubstr("Wrote \"" + output + "\": 8 vertices, 12 triangles\n"));
    const MeshData mesh = ReadMeshOrFail(output);
    EXPECT_EQ(mesh.TriangleCount(), 12u);
    // at() throws if the mesh is empty, which GoogleTest reports as a failure, where [] would read
    // out of bounds.
    EXPECT_EQ(mesh.vertices.at(0).a, 255);
}

TEST(KrvmeshProgram, EndsWithTheDocumentedExitCodes)
{
    TemporaryDirectory directory;
    // Unlike FailureCase, this holds the exit code as a plain int, which pins the numbers a shell
    // script sees rather than the names in ExitCode. `err` is a std::string because its paths are
    // put together at run time.
    struct Case
    {
        std::vector<std::string> arguments;
        int exitCode;
        std::string err;
    };
    // One row for each of the codes 0, 2, 3 and 1.
    const Case cases[] = {
        {{"--help"}, 0, ""},
        {{}, 2, "krvmesh: no command given\nTry 'krvmesh --help'.\n"},
        {{"import", directory.Path("missing.obj"), directory.Path("out.mesh")},
         3,
         "krvmesh import: cannot open \"" + directory.Path("missing.obj") + "\": No such file or directory\n"},
        {{"import", ModelPath("OBJ/testpoints.obj"), directory.Path("out.mesh")},
         1,
         "krvmesh import: cannot import \"" + ModelPath("OBJ/testpoints.obj") + "\": No meshes remaining\n"},
    };
    for (const Case& c : cases)
    {
        const RunResult result = RunProgram(c.arguments);
        // Stdout is not compared, since the --help row prints its page there.
        EXPECT_EQ(result.exitCode, c.exitCode) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(result.err, c.err);
    }
}
} // namespace
} // namespace krvmesh::test

/*
 * Runs whole commands and checks what a user sees of them: the exit code, the two output streams
 * and the files left behind. RunCommand takes an argument list and returns a RunResult; RunProgram
 * does the same with the built program, for tests that need a process of their own. Tests that
 * write files each use their own TemporaryDirectory, so none depends on what another left. Wrong
 * arguments and bad files are table rows run by one parameterised test, while the later tests go
 * through imports, optimising, crashing importers, symbolic links and images and often read back
 * the file that was written.
 */
#include "CommandLine.h"

#include "MeshWriter.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace krvmesh::test
{
namespace
{
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Replaces "{tmp}" with the test's directory and "{models}" with Assimp's test models.
std::string Expand(const std::string& text, const TemporaryDirectory& directory)
{
    // Placeholders are needed because the table is built before a test has a directory:
    // '{tmp}/out.mesh' becomes a path inside the directory of the running test.
    return tool_tests::Expanded(text, {{"{tmp}", directory.Path()}, {"{models}", KRVMESH_TEST_MODELS_DIR}});
}

std::vector<std::string> Expand(const std::vector<std::string>& arguments, const TemporaryDirectory& directory)
{
    std::vector<std::string> expanded;
    for (const std::string& argument : arguments)
    {
        expanded.push_back(Expand(argument, directory));
    }
    return expanded;
}

// One command line that must fail. The name becomes part of the gtest name, so it must be unique
// in the table and hold only letters, digits and underscores. err is the complete text expected on
// stderr, compared for equality after its placeholders are filled in, so a change of one word in a
// message needs a change here.
struct FailureCase
{
    const char* name;
    std::vector<std::string> arguments;
    ExitCode code;
    const char* err;
};

// gtest finds this by argument-dependent lookup, which is why it sits in the namespace of the
// type; without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* stream)
{
    *stream << c.name;
}

// The rows are grouped by exit code: 2, then 3, then 1. Usage errors end with a line that points
// to the help; the others do not. Many usage rows name a.obj, which the fixture does not create,
// so they also show that the options are checked before the model is opened. The size rows follow
// ParseSize: '0' and 'nan' fail its first test, while '1e400' (read as infinity) and '1e-400'
// (raised to the smallest double) fail its range test. The long row of nines is refused by its
// length alone, before any conversion.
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
     "krvmesh import: invalid size 'inf': out of range: a size must lie between 1.17549435e-38 and 3.40282347e+38 "
     "(what a float holds)\nTry 'krvmesh import --help'.\n"},
    {"SizeBeyondAFloat",
     {"import", "a.obj", "b.mesh", "--fit", "1e39"},
     ExitCode::Usage,
     "krvmesh import: invalid size '1e39': out of range: a size must lie between 1.17549435e-38 and 3.40282347e+38 "
     "(what a float holds)\nTry 'krvmesh import --help'.\n"},
    {"SizeBeyondADouble",
     {"import", "a.obj", "b.mesh", "--fit", "1e400"},
     ExitCode::Usage,
     "krvmesh import: invalid size '1e400': out of range: a size must lie between 1.17549435e-38 and 3.40282347e+38 "
     "(what a float holds)\nTry 'krvmesh import --help'.\n"},
    {"SizeBelowAFloat",
     {"import", "a.obj", "b.mesh", "--fit", "1e-400"},
     ExitCode::Usage,
     "krvmesh import: invalid size '1e-400': out of range: a size must lie between 1.17549435e-38 and "
     "3.40282347e+38 (what a float holds)\nTry 'krvmesh import --help'.\n"},
    {"SizeNotANumber",
     {"import", "a.obj", "b.mesh", "--fit", "nan"},
     ExitCode::Usage,
     "krvmesh import: invalid size 'nan': expected a number greater than 0\nTry 'krvmesh import --help'.\n"},
    {"ZeroTimeLimit",
     {"import", "a.obj", "b.mesh", "--time-limit", "0"},
     ExitCode::Usage,
     "krvmesh import: invalid time limit '0': expected a number of seconds greater than 0\n"
     "Try 'krvmesh import --help'.\n"},
    {"TimeLimitBeyondItsRange",
     {"import", "a.obj", "b.mesh", "--time-limit", "1e7"},
     ExitCode::Usage,
     "krvmesh import: invalid time limit '1e7': out of range: at most 1000000 seconds\n"
     "Try 'krvmesh import --help'.\n"},
    {"ZeroMemoryLimit",
     {"import", "a.obj", "b.mesh", "--memory-limit", "0"},
     ExitCode::Usage,
     "krvmesh import: invalid memory limit '0': expected a whole number of MiB greater than 0\n"
     "Try 'krvmesh import --help'.\n"},
    {"MemoryLimitWithUnit",
     {"import", "a.obj", "b.mesh", "--memory-limit", "2G"},
     ExitCode::Usage,
     "krvmesh import: invalid memory limit '2G': expected a whole number of MiB greater than 0\n"
     "Try 'krvmesh import --help'.\n"},
    {"MemoryLimitBeyondItsRange",
     {"import", "a.obj", "b.mesh", "--memory-limit", "99999999999999999999999"},
     ExitCode::Usage,
     "krvmesh import: invalid memory limit '99999999999999999999999': out of range: at most 1048576 MiB\n"
     "Try 'krvmesh import --help'.\n"},
    {"OutputIsTheModel",
     {"import", "{tmp}/point.obj", "{tmp}/point.obj"},
     ExitCode::Usage,
     "krvmesh import: OUT.mesh \"{tmp}/point.obj\" is the model file \"{tmp}/point.obj\": writing it would "
     "overwrite the model; name another file\nTry 'krvmesh import --help'.\n"},
    {"OutputIsTheModelThroughALink",
     {"import", "{tmp}/point.obj", "{tmp}/link-to-point.obj"},
     ExitCode::Usage,
     "krvmesh import: OUT.mesh \"{tmp}/link-to-point.obj\" is the model file \"{tmp}/point.obj\": writing it "
     "would overwrite the model; name another file\nTry 'krvmesh import --help'.\n"},
    {"ImageIsTheMeshFile",
     {"import", "{tmp}/point.obj", "{tmp}/out.mesh", "--image", "{tmp}/out.mesh"},
     ExitCode::Usage,
     "krvmesh import: the image \"{tmp}/out.mesh\" would overwrite the model or the .mesh file; name another "
     "file\nTry 'krvmesh import --help'.\n"},
    {"ImageOfAnUnknownFormat",
     {"import", "{tmp}/point.obj", "{tmp}/out.mesh", "--image", "{tmp}/out.jpg"},
     ExitCode::Usage,
     "krvmesh import: cannot tell the image format of \"{tmp}/out.jpg\" from its name: name it .png or .ppm\n"
     "Try 'krvmesh import --help'.\n"},
    {"InspectImageOfTwoFiles",
     {"inspect", "{tmp}/a.mesh", "{tmp}/b.mesh", "--image", "{tmp}/out.png"},
     ExitCode::Usage,
     "krvmesh inspect: --image draws one mesh: give exactly one .mesh FILE\nTry 'krvmesh inspect --help'.\n"},
    {"InspectImageOfAnEffect",
     {"inspect", "{tmp}/a.effect", "--image", "{tmp}/out.png"},
     ExitCode::Usage,
     "krvmesh inspect: --image draws one mesh: give exactly one .mesh FILE\nTry 'krvmesh inspect --help'.\n"},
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
     "krvmesh import: \"{models}/OBJ/testpoints.obj\" holds no triangles\n"},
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

// Gives each row of kFailures a fresh directory with the input files that the rows share.
// missing.obj and missing.mesh are not among them, which is what the rows naming them rely on.
class CommandFailure : public ::testing::TestWithParam<FailureCase>
{
protected:
    void SetUp() override
    {
        WriteTextFile(directory.Path("garbage.xyz"), "this is not a model\n");
        // One triangle whose corners coincide: it can be imported, but has no extent for --fit to
        // scale. Four lines of 8 bytes make 32 bytes, the size the test checks afterwards.
        WriteTextFile(directory.Path("point.obj"), "v 1 1 1\nv 1 1 1\nv 1 1 1\nf 1 2 3\n");
        // The count 2 in little-endian order, then 16 bytes, which is one vertex: the file ends at
        // byte 20, while two vertices would run to 4 + 2 x 16 = 36. The length 4 is given because
        // the text holds zero bytes, at which a plain string would stop.
        WriteTextFile(directory.Path("truncated.mesh"), std::string("\x02\0\0\0", 4) + std::string(16, 'x'));
        // The target is relative and is looked up from the folder of the link, not from the
        // working directory.
        std::filesystem::create_symlink("point.obj", directory.Path("link-to-point.obj"));
    }

    TemporaryDirectory directory;
};

// Covers every row: the message and the code must match exactly, stdout must stay empty, and
// neither OUT.mesh nor its temporary file may be left behind.
TEST_P(CommandFailure, PrintsItsMessageAndExitCode)
{
    const RunResult result = RunCommand(Expand(GetParam().arguments, directory));

    EXPECT_EQ(result.exitCode, static_cast<int>(GetParam().code));
    EXPECT_EQ(result.err, Expand(GetParam().err, directory));
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(FileExists(directory.Path("out.mesh")));
    EXPECT_FALSE(FileExists(directory.Path("out.mesh.partial")));
    // Rows that name the model as the output must not have touched it, so its 32 bytes are counted
    // after every run.
    EXPECT_EQ(ReadBytes(directory.Path("point.obj")).size(), 32u) << "the model was changed";
}

// The lambda turns the row into the end of the test name, such as
// Cases/CommandFailure.PrintsItsMessageAndExitCode/ZeroSize, so one row can be run by itself with
// a filter.
INSTANTIATE_TEST_SUITE_P(Cases, CommandFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& testInfo)
                         { return std::string(testInfo.param.name); });

// The help text must open with begins, and each of mentions must occur somewhere in it, so the
// wording may change as long as these pieces stay.
struct HelpCase
{
    std::vector<std::string> arguments;
    const char* begins;
    std::vector<const char*> mentions;
};

TEST(CommandHelp, DocumentsOptionsAndExitCodes)
{
    // Each kind of help is asked for both as an option and through the help command. The row with
    // 'a.obj -h --fit bad' shows that a request for help wins: the value of --fit would be refused
    // as a size if it were read.
    const HelpCase cases[] = {
        {{"--help"}, "Usage: krvmesh COMMAND [ARGUMENTS]\n", {"import", "optimise", "inspect"}},
        {{"-h"}, "Usage: krvmesh COMMAND [ARGUMENTS]\n", {"import", "optimise", "inspect"}},
        {{"help"}, "Usage: krvmesh COMMAND [ARGUMENTS]\n", {"import", "optimise", "inspect"}},
        {{"import", "--help"},
         "Usage: krvmesh import MODEL OUT.mesh",
         {"--colour R,G,B[,A]", "--fit SIZE", "--optimise-order", "--no-optimise", "--image FILE.png",
          "--time-limit SECONDS", "--memory-limit MiB", "(default 2048)", "counter-clockwise", "volume", "material",
          "blending", "symbolic link", "must not name the model file"}},
        {{"import", "a.obj", "-h", "--fit", "bad"}, "Usage: krvmesh import MODEL OUT.mesh", {"--fit SIZE"}},
        {{"help", "import"}, "Usage: krvmesh import MODEL OUT.mesh", {"--optimise-order"}},
        {{"optimise", "--help"},
         "Usage: krvmesh optimise IN.mesh OUT.mesh [--keep-triangle-order]\n",
         {"--keep-triangle-order", "transparent", "ACMR"}},
        {{"help", "optimise"}, "Usage: krvmesh optimise IN.mesh OUT.mesh", {"--keep-triangle-order"}},
        {{"inspect", "--help"},
         "Usage: krvmesh inspect FILE... [--as mesh|effect] [--image FILE.png | --counts]\n",
         {"--as mesh|effect", ".mesh", ".effect", "AlphaTransparency", "FaceCulling", "byte offset", "--image",
          "--counts"}},
        {{"help", "inspect"}, "Usage: krvmesh inspect FILE...", {"--as mesh|effect"}},
    };
    for (const HelpCase& c : cases)
    {
        const RunResult result = RunCommand(c.arguments);
        const std::string label = ::testing::PrintToString(c.arguments);

        EXPECT_EQ(result.exitCode, 0) << label;
        EXPECT_EQ(result.err, "") << label;
        EXPECT_THAT(result.out, StartsWith(c.begins)) << label;
        EXPECT_THAT(result.out, HasSubstr(kExitCodeHelp)) << label;
        for (const char* mention : c.mentions)
        {
            EXPECT_THAT(result.out, HasSubstr(mention)) << label;
        }
    }
}

TEST(ImportCommand, WritesTheCubeAndSummarises)
{
    TemporaryDirectory directory;
    const std::string output = directory.Path("cube.mesh");

    const RunResult result = RunCommand(
        {"import", ModelPath("PLY/cube.ply"), output, "--fit", "2", "--colour", "255,128,0,255", "--optimise-order"});

    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // Eight vertices for 12 triangles give 8 / 12 = 0.667, the least this cube can have, as each
    // vertex must be shaded once; the reordering therefore cannot lower it, and before equals
    // after. The triangles are reported as reordered all the same, because the new order does not
    // raise the ratio.
    EXPECT_EQ(result.out, "Imported \"" + ModelPath("PLY/cube.ply") +
                              "\": 1 mesh, colour 255,128,0,255\n"
                              "  winding: 1 closed part faces outward by its volume (0 triangles turned round)\n"
                              "  fitted: centred on the origin, largest extent 2\n"
                              "  ACMR (FIFO cache of 16/32 vertices): before 0.667/0.667, after 0.667/0.667 "
                              "(triangles reordered)\n"
                              "Wrote \"" +
                              output + "\": 8 vertices, 12 triangles\n");
    const MeshData mesh = ReadMeshOrFail(output);
    ASSERT_EQ(mesh.vertices.size(), 8u);
    ASSERT_EQ(mesh.TriangleCount(), 12u);
    for (const Vertex& vertex : mesh.vertices)
    {
        // Centred on the origin with a largest extent of 2, the cube reaches from -1 to 1 on each
        // axis.
        EXPECT_EQ(std::abs(vertex.x), 1.0f);
        EXPECT_EQ(std::abs(vertex.y), 1.0f);
        EXPECT_EQ(std::abs(vertex.z), 1.0f);
        // Widened to int, because gtest would print 8-bit values as characters.
        EXPECT_EQ((std::array<int, 4>{vertex.r, vertex.g, vertex.b, vertex.a}), (std::array<int, 4>{255, 128, 0, 255}));
    }
    EXPECT_EQ(CountTrianglesNotFacingOutward(mesh), 0u);
}

TEST(ImportCommand, OrdersTrianglesAsAsked)
{
    TemporaryDirectory directory;
    const std::string model = ModelPath("PLY/Wuson.ply");
    // The reference: ImportOrFail goes round the commands, so the results of all three runs can be
    // held against it.
    const MeshData imported = ImportOrFail(model);

    const RunResult byDefault = RunCommand({"import", model, directory.Path("default.mesh")});
    const RunResult reordered = RunCommand({"import", model, directory.Path("reordered.mesh"), "--optimise-order"});
    const RunResult unoptimised = RunCommand({"import", model, directory.Path("plain.mesh"), "--no-optimise"});

    ASSERT_EQ(byDefault.exitCode, 0) << byDefault.err;
    ASSERT_EQ(reordered.exitCode, 0) << reordered.err;
    ASSERT_EQ(unoptimised.exitCode, 0) << unoptimised.err;
    EXPECT_THAT(byDefault.out, HasSubstr("  ACMR (FIFO cache of 16/32 vertices): before 1.413/1.213, after "
                                         "1.413/1.213 (triangle order kept)\n"));
    // An ACMR of 0.735 is about 2743 vertex shader runs for the 3732 triangles, against about 5273
    // at 1.413.
    EXPECT_THAT(reordered.out, HasSubstr("  ACMR (FIFO cache of 16/32 vertices): before 1.413/1.213, after "
                                         "0.735/0.680 (triangles reordered)\n"));
    EXPECT_THAT(unoptimised.out, HasSubstr("  ACMR (FIFO cache of 16/32 vertices): 1.413/1.213 (not optimised)\n"));

    // The default keeps the triangles in sequence but may renumber the vertices, so the triangles
    // are compared by TriangleSequence and not by their indices.
    EXPECT_EQ(TriangleSequence(ReadMeshOrFail(directory.Path("default.mesh"))), TriangleSequence(imported));
    // With a new order only the set of triangles can be the same.
    EXPECT_EQ(TriangleSet(ReadMeshOrFail(directory.Path("reordered.mesh"))), TriangleSet(imported));
    const MeshData plain = ReadMeshOrFail(directory.Path("plain.mesh"));
    // Without optimisation even the vertex numbers stay as imported, so the raw indices can be
    // compared.
    EXPECT_EQ(plain.indices, imported.indices);
    EXPECT_EQ(TriangleSequence(plain), TriangleSequence(imported));
}

// Five closed parts come out of four meshes, so parts are not counted per mesh. A transform that
// mirrors reverses the winding of what it moves, and the summary has to state how many triangles
// were turned round.
TEST(ImportCommand, SummarisesMergeColoursWinding)
{
    TemporaryDirectory directory;

    const RunResult result =
        RunCommand({"import", ModelPath("FBX/cubes_with_mirroring_and_pivot.fbx"), directory.Path("cubes.mesh")});

    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out, StartsWith("Imported \"" + ModelPath("FBX/cubes_with_mirroring_and_pivot.fbx") +
                                       "\": 4 meshes merged, material colours from the model\n"
                                       "  winding: 5 closed parts face outward by their volume (216 triangles "
                                       "turned round)\n"));
}

TEST(ImportCommand, SummarisesColoursPerPart)
{
    // An open square without a material, then two closed cubes of a material that no .mtl file
    // defines (NOTE: Assimp gives it its default grey, and faces before the first usemtl take the
    // first material of an .mtl file when there is one).
    TemporaryDirectory directory;
    // Vertices 1 to 8 are a cube at x 0 to 1, 9 to 16 a cube at x 5 to 6, and 17 to 20 the square
    // at x 9 to 10. They share no position, so they stay three separate parts after merging. The
    // faces of the cubes are listed counter-clockwise seen from outside, so none has to be turned:
    // 1 4 3 2 lies at z = 0 and faces towards -z.
    WriteTextFile(directory.Path("parts.obj"),
                  "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                  "v 5 0 0\nv 6 0 0\nv 6 1 0\nv 5 1 0\nv 5 0 1\nv 6 0 1\nv 6 1 1\nv 5 1 1\n"
                  "v 9 0 0\nv 10 0 0\nv 10 1 0\nv 9 1 0\n"
                  "g plain\nf 17 18 19 20\n"
                  "g first\nusemtl Grey\nf 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 4 8 7 3\nf 1 5 8 4\nf 2 3 7 6\n"
                  "g second\nusemtl Grey\nf 9 12 11 10\nf 13 14 15 16\nf 9 10 14 13\nf 12 16 15 11\n"
                  "f 9 13 16 12\nf 10 11 15 14\n");

    // Three components leave the alpha at its default, which is why the summary shows 0,0,255,255.
    const RunResult result =
        RunCommand({"import", directory.Path("parts.obj"), directory.Path("parts.mesh"), "--colour", "0,0,255"});

    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The colour counts add up to the 3 meshes (2 + 1), as do the 2 closed parts and the open one.
    // An open part encloses no volume, so its winding is judged by its normals instead.
    EXPECT_THAT(result.out, StartsWith("Imported \"" + directory.Path("parts.obj") +
                                       "\": 3 meshes merged, material colours for 2, colour 0,0,255,255 for 1 of "
                                       "the 3 meshes\n"
                                       "  winding: 2 closed parts face outward by their volume (0 triangles turned "
                                       "round), 1 open part faces its normals (0 triangles turned round)\n"));
}

TEST(OptimiseCommand, ReordersInPlaceOrKeepsOrder)
{
    TemporaryDirectory directory;
    const std::string path = directory.Path("wuson.mesh");
    const MeshData imported = ImportOrFail(ModelPath("PLY/Wuson.ply"));
    Failure failure;
    ASSERT_TRUE(WriteMeshFile(path, imported, failure));
    const std::string keptPath = directory.Path("kept.mesh");

    // This run must come first: the second one overwrites its own input, and the reordered
    // triangles would then be the ones kept.
    const RunResult kept = RunCommand({"optimise", path, keptPath, "--keep-triangle-order"});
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
    // The input was read whole before the file was replaced, so no triangle is lost or changed.
    EXPECT_EQ(TriangleSet(ReadMeshOrFail(path)), TriangleSet(imported));
}

TEST(OptimiseCommand, DropsTrailingBytesWithAWarning)
{
    TemporaryDirectory directory;
    const std::string input = directory.Path("padded.mesh");
    const std::string output = directory.Path("out.mesh");
    // Eight zero bytes are a complete mesh: a vertex count of 0 and an index count of 0, four
    // bytes each. The 3 bytes after them belong to nothing.
    WriteTextFile(input, std::string(8, '\0') + "xyz");

    const RunResult result = RunCommand({"optimise", input, output});

    EXPECT_EQ(result.exitCode, 0);
    // Both warnings go to stderr, the one about the input first because it is printed right after
    // the reading, the other only after the file has been written; neither changes the exit code.
    EXPECT_EQ(result.err, "krvmesh optimise: warning: ignoring 3 bytes after the last index of \"" + input +
                              "\"\nkrvmesh optimise: warning: nothing of \"" + output +
                              "\" can be seen: it has no triangles\n");
    EXPECT_EQ(result.out, "Optimised \"" + input +
                              "\": 0 vertices, 0 triangles\n"
                              "  ACMR (FIFO cache of 16/32 vertices): none (no triangles)\n"
                              "Wrote \"" +
                              output + "\"\n");
    // The output is the two zero counts without the 3 trailing bytes.
    EXPECT_EQ(ReadBytes(output), std::vector<std::uint8_t>(8, 0));
}

// --- An importer that crashes or hangs -------------------------------------------------------

// The first 3,000 bytes of PLY/Wuson.ply: Assimp's triangulation asserts on what it reads of them.
std::string WriteTruncatedPly(const TemporaryDirectory& directory)
{
    const std::vector<std::uint8_t> whole = ReadBytes(ModelPath("PLY/Wuson.ply"));
    const std::string path = directory.Path("truncated.ply");
    // The model must be at least 3000 bytes long, or the end of the range would lie beyond the
    // data. The cut falls by bytes, not by lines.
    WriteTextFile(path, std::string(whole.begin(), whole.begin() + 3000));
    return path;
}

// A PLY file that ends inside its header: Assimp reads it forever.
std::string WriteHeaderOnlyPly(const TemporaryDirectory& directory)
{
    const std::string path = directory.Path("header.ply");
    // There is no end_header line, which closes the header of a PLY file.
    WriteTextFile(path, "ply\nformat ascii 1.0\nelement vertex 3\n");
    return path;
}

// The importer aborts in a process of its own, so the command, and this test with it, goes on and
// can report the crash.
TEST(ImportCommand, CrashingImporterEndsWith5)
{
    TemporaryDirectory directory;
    const std::string model = WriteTruncatedPly(directory);

    const RunResult result = RunCommand({"import", model, directory.Path("out.mesh")});

    EXPECT_EQ(result.exitCode, 5);
    EXPECT_EQ(result.out, "");
    // What Assimp printed ends the message: "ai_assert failure in ...TriangulateProcess.cpp(238): ..."
    EXPECT_THAT(result.err, StartsWith("krvmesh import: cannot import \"" + model +
                                       "\": the importer crashed (signal 6, Aborted): ai_assert failure in "));
    EXPECT_THAT(result.err, ::testing::EndsWith("\n"));
    // A single line end shows that the text taken from the importer adds no further lines to the
    // message.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
    EXPECT_FALSE(FileExists(directory.Path("out.mesh")));
    EXPECT_FALSE(FileExists(directory.Path("out.mesh.partial")));
}

TEST(ImportCommand, HangingImporterEndsWith5)
{
    TemporaryDirectory directory;
    const std::string model = WriteHeaderOnlyPly(directory);

    // Half a second keeps the test short. The limit is printed as given, with the plural for a
    // value other than 1; the program test below has '1 second'.
    const RunResult result = RunCommand({"import", model, directory.Path("out.mesh"), "--time-limit", "0.5"});

    EXPECT_EQ(result.exitCode, 5);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "krvmesh import: cannot import \"" + model +
                  "\": the importer did not finish within 0.5 seconds and was stopped (see --time-limit)\n");
    EXPECT_FALSE(FileExists(directory.Path("out.mesh")));
}

// The system kills a process that takes more memory than it can give with SIGKILL; so does the
// kernel at a hard CPU time limit, which only the importer's loop reaches here.
TEST(ImportCommand, KilledImporterMayHaveRunOutOfMemory)
{
    TemporaryDirectory directory;
    const std::string model = WriteHeaderOnlyPly(directory);
    ProgramLimits limits;
    limits.cpuSeconds = 1;

    // A limit of 60 seconds is far beyond the 1 second of processor time, so the tool's own time
    // limit does not end the importer first and the message is the one for signal 9. RunProgram is
    // used because the processor limit would otherwise hold for the test process itself.
    const RunResult result = RunProgram({"import", model, directory.Path("out.mesh"), "--time-limit", "60"}, limits);

    EXPECT_EQ(result.exitCode, 5);
    // Signal 9 carries no cause, hence the careful 'may have run out of memory'.
    EXPECT_EQ(result.err, "krvmesh import: cannot import \"" + model +
                              "\": the importer was killed (signal 9, Killed): it may have run out of memory (with "
                              "less than the system can give, --memory-limit ends such an import with a message "
                              "instead)\n");
    EXPECT_FALSE(FileExists(directory.Path("out.mesh")));
}

// --- Output files ------------------------------------------------------------------------------

TEST(OutputFiles, AreWrittenThroughASymlink)
{
    TemporaryDirectory directory;
    std::filesystem::create_directory(directory.Path("elsewhere"));
    // Three bytes of text, which is no mesh, so reading a mesh from here later shows that the file
    // was replaced.
    WriteTextFile(directory.Path("elsewhere/old.mesh"), "old");
    std::filesystem::create_symlink("elsewhere/old.mesh", directory.Path("link.mesh"));
    // The target does not exist yet; the import has to create it and leave the link in place.
    std::filesystem::create_symlink(directory.Path("elsewhere/new.mesh"), directory.Path("dangling.mesh"));
    // Two links in a row: chain.mesh leads to link.mesh and that to elsewhere/old.mesh.
    std::filesystem::create_symlink("link.mesh", directory.Path("chain.mesh"));
    const std::string model = ModelPath("PLY/cube.ply");
    struct Case
    {
        std::vector<std::string> arguments;
        std::string link;
        std::string target;
    };
    // The order matters: the second row creates elsewhere/new.mesh, which the third one reads.
    const Case cases[] = {
        {{"import", model, directory.Path("link.mesh")}, "link.mesh", "elsewhere/old.mesh"},
        {{"import", model, directory.Path("dangling.mesh")}, "dangling.mesh", "elsewhere/new.mesh"},
        {{"optimise", directory.Path("elsewhere/new.mesh"), directory.Path("chain.mesh")},
         "chain.mesh",
         "elsewhere/old.mesh"},
    };
    for (const Case& c : cases)
    {
        const RunResult result = RunCommand(c.arguments);

        ASSERT_EQ(result.exitCode, 0) << result.err;
        // Renaming a finished file onto the link itself would turn the link into a plain file, so
        // the link has to be followed first.
        EXPECT_TRUE(std::filesystem::is_symlink(directory.Path(c.link))) << c.link;
        EXPECT_EQ(ReadMeshOrFail(directory.Path(c.target)).TriangleCount(), 12u) << c.target;
        // The temporary file belongs beside the target of the link, so that is where a leftover is
        // looked for.
        EXPECT_FALSE(FileExists(directory.Path(c.target + ".partial")));
    }
}

// Each link names the other, so following them has no end; the system reports this as an error and
// the command must pass it on as exit code 3.
TEST(OutputFiles, RefuseALoopOfLinks)
{
    TemporaryDirectory directory;
    std::filesystem::create_symlink("b.mesh", directory.Path("a.mesh"));
    std::filesystem::create_symlink("a.mesh", directory.Path("b.mesh"));

    const RunResult result = RunCommand({"import", ModelPath("PLY/cube.ply"), directory.Path("a.mesh")});

    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.err,
              "krvmesh import: cannot write \"" + directory.Path("a.mesh") + "\": Too many levels of symbolic links\n");
}

// --- Images ------------------------------------------------------------------------------------

// A unit cube, counter-clockwise seen from outside, in one colour; its front face (z = 1) is the
// last two triangles, split from the lower left to the upper right corner.
MeshData UnitCube()
{
    MeshData cube;
    // The bits of the number are the coordinates: bit 0 is x, bit 1 is y and bit 2 is z, so corner
    // 5 (binary 101) lies at (1, 0, 1). The index list below relies on this numbering.
    for (int corner = 0; corner < 8; ++corner)
    {
        cube.vertices.push_back(
            {float(corner & 1), float((corner >> 1) & 1), float((corner >> 2) & 1), 200, 200, 0, 255});
    }
    // Six faces of two triangles make 36 indices; entries 30 to 35 are the front face, with 4, 5,
    // 7 as its lower right half and 4, 7, 6 as its upper left half.
    cube.indices = {0, 2, 3, 0, 3, 1, 0, 1, 5, 0, 5, 4, 2, 6, 7, 2, 7, 3,
                    0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5, 4, 5, 7, 4, 7, 6};
    return cube;
}

TEST(MeshImages, ShowTheLitMeshInTheMiddle)
{
    TemporaryDirectory directory;
    const std::string image = directory.Path("cube.png");

    const RunResult result = RunCommand(
        {"import", ModelPath("PLY/cube.ply"), directory.Path("cube.mesh"), "--colour", "255,0,0", "--image", image});

    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("\nDrew \"" + image + "\": 800 x 600 pixels\n"));
    const DecodedImage decoded = DecodeImageFile(image);
    ASSERT_EQ(decoded.width, 800);
    ASSERT_EQ(decoded.height, 600);
    const std::array<int, 3> middle = decoded.At(400, 300);
    // Lighting may darken the red, so only a lower limit is set; green and blue are 0 in the given
    // colour and have to stay 0.
    EXPECT_GT(middle[0], 80);
    EXPECT_EQ(middle[1], 0);
    EXPECT_EQ(middle[2], 0);
    EXPECT_EQ(decoded.At(0, 0), (std::array<int, 3>{41, 41, 46}));
    EXPECT_EQ(decoded.At(799, 599), (std::array<int, 3>{41, 41, 46}));
}

TEST(MeshImages, ShowBackFacesAsHoles)
{
    TemporaryDirectory directory;
    MeshData cube = UnitCube();
    // Turns 4, 5, 7 into 4, 7, 5, which is clockwise seen from outside and therefore a back face.
    std::swap(cube.indices[31], cube.indices[32]); // the lower right half of the front face
    Failure failure;
    ASSERT_TRUE(WriteMeshFile(directory.Path("cube.mesh"), cube, failure)) << failure.message;
    const std::string image = directory.Path("cube.png");

    const RunResult result = RunCommand({"inspect", directory.Path("cube.mesh"), "--image", image});

    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("\n  image:      \"" + image + "\", 800 x 600 pixels\n"));
    const DecodedImage decoded = DecodeImageFile(image);
    ASSERT_EQ(decoded.width, 800);
    // Both points lie 40 pixels from the middle (400, 300) in each direction, this one up and to
    // the left, on the half that still faces the viewer. The cube is yellow (200, 200, 0), so red
    // and green stay equal under the light.
    const std::array<int, 3> upperLeft = decoded.At(360, 260);
    EXPECT_GT(upperLeft[0], 60);
    EXPECT_EQ(upperLeft[0], upperLeft[1]);
    EXPECT_EQ(upperLeft[2], 0);
    // Down and to the right the turned triangle leaves a hole. What lies behind it is the inside
    // of the cube, made of back faces too, so the background shows.
    EXPECT_EQ(decoded.At(440, 340), (std::array<int, 3>{41, 41, 46}));
}

// A vertex that no drawn triangle uses, or a triangle with a corner that is not a finite number,
// leaves the image as it is without them: they are not in the bounds that the view is fitted to.
struct NotDrawnCase
{
    const char* name;
    Vertex extra;
    // Read only by the first of the two suites; the second makes extra a corner of its single
    // triangle whatever this says.
    bool usedByAnExtraTriangle;
};

void PrintTo(const NotDrawnCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class MeshImagesLeaveOut : public ::testing::TestWithParam<NotDrawnCase>
{
};

TEST_P(MeshImagesLeaveOut, WhatNoTriangleDraws)
{
    TemporaryDirectory directory;
    // The extra vertex comes first, where the bounds start.
    MeshData extended = UnitCube();
    extended.vertices.insert(extended.vertices.begin(), GetParam().extra);
    // The inserted vertex has taken number 0, so each corner of the cube moves up by one.
    for (std::uint32_t& index : extended.indices)
    {
        ++index;
    }
    if (GetParam().usedByAnExtraTriangle)
    {
        // Vertices 1 and 2 are corners 0 and 1 of the cube and 0 is the extra vertex, whose
        // coordinate that is not finite keeps the triangle from being drawn.
        extended.indices.insert(extended.indices.end(), {1, 2, 0});
    }
    Failure failure;
    ASSERT_TRUE(WriteMeshFile(directory.Path("cube.mesh"), UnitCube(), failure)) << failure.message;
    ASSERT_TRUE(WriteMeshFile(directory.Path("extended.mesh"), extended, failure)) << failure.message;

    const RunResult plain = RunCommand({"inspect", directory.Path("cube.mesh"), "--image", directory.Path("cube.png")});
    const RunResult result =
        RunCommand({"inspect", directory.Path("extended.mesh"), "--image", directory.Path("extended.png")});

    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out,
                HasSubstr("\n  image:      \"" + directory.Path("extended.png") + "\", 800 x 600 pixels\n"));
    const DecodedImage cube = DecodeImageFile(directory.Path("cube.png"));
    const DecodedImage image = DecodeImageFile(directory.Path("extended.png"));
    ASSERT_EQ(image.width, 800);
    // Guards the comparison: two empty pictures would be equal as well.
    EXPECT_NE(cube.At(400, 300), (std::array<int, 3>{41, 41, 46}));
    EXPECT_TRUE(image.rgb == cube.rgb);
}

// Comparisons with this value are false, so a bound that started from it would never be moved by
// later vertices.
constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The first three vertices are in no triangle and the last two are corners of one. UnusedFarAway
// is finite, so only the fact that no triangle uses it can keep it out; in the bounds it would
// make the cube vanishingly small.
INSTANTIATE_TEST_SUITE_P(
    MeshImages, MeshImagesLeaveOut,
    ::testing::Values(NotDrawnCase{"UnusedNotANumber", {kNotANumber, 0.0f, 0.0f, 255, 0, 0, 255}, false},
                      NotDrawnCase{"UnusedInfinity", {0.0f, -kInfinity, 0.0f, 255, 0, 0, 255}, false},
                      NotDrawnCase{"UnusedFarAway", {1e30f, 1e30f, 1e30f, 255, 0, 0, 255}, false},
                      NotDrawnCase{"CornerNotANumber", {0.0f, 0.0f, kNotANumber, 255, 0, 0, 255}, true},
                      NotDrawnCase{"CornerInfinity", {kInfinity, 0.0f, 0.0f, 255, 0, 0, 255}, true}),
    [](const ::testing::TestParamInfo<NotDrawnCase>& testInfo) { return std::string(testInfo.param.name); });

// A triangle with a corner that is not finite, and one whose corners lie on one line.
class MeshImagesSayWhenNothingCanBeDrawn : public ::testing::TestWithParam<NotDrawnCase>
{
};

// The mesh holds nothing that can be drawn, which is no error: the command ends with 0, says why
// the image is empty and still writes it at full size.
TEST_P(MeshImagesSayWhenNothingCanBeDrawn, AndDrawOnlyTheBackground)
{
    TemporaryDirectory directory;
    MeshData mesh;
    // Two corners lie on the x axis and the case gives the third. At (3, 0, 0) it lies on the same
    // line, so the triangle has no area.
    mesh.vertices = {{0.0f, 0.0f, 0.0f, 255, 0, 0, 255}, {1.0f, 0.0f, 0.0f, 255, 0, 0, 255}, GetParam().extra};
    mesh.indices = {0, 1, 2};
    Failure failure;
    ASSERT_TRUE(WriteMeshFile(directory.Path("mesh.mesh"), mesh, failure)) << failure.message;
    const std::string image = directory.Path("mesh.png");

    const RunResult result = RunCommand({"inspect", directory.Path("mesh.mesh"), "--image", image});

    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out,
                HasSubstr("\n  image:      \"" + image +
                          "\", 800 x 600 pixels, empty: no triangle has three finite corners that enclose an area\n"));
    const DecodedImage decoded = DecodeImageFile(image);
    ASSERT_EQ(decoded.width, 800);
    // Three bytes make a pixel, so i / 3 is the pixel number; ASSERT stops at the first wrong one
    // instead of reporting up to 480,000.
    for (std::size_t i = 0; i < decoded.rgb.size(); i += 3)
    {
        ASSERT_EQ((std::array<int, 3>{decoded.rgb[i], decoded.rgb[i + 1], decoded.rgb[i + 2]}),
                  (std::array<int, 3>{41, 41, 46}))
            << "pixel " << i / 3;
    }
}

INSTANTIATE_TEST_SUITE_P(
    MeshImages, MeshImagesSayWhenNothingCanBeDrawn,
    ::testing::Values(NotDrawnCase{"CornerInfinity", {0.0f, kInfinity, 0.0f, 255, 0, 0, 255}, true},
                      NotDrawnCase{"CornersOnOneLine", {3.0f, 0.0f, 0.0f, 255, 0, 0, 255}, true}),
    [](const ::testing::TestParamInfo<NotDrawnCase>& testInfo) { return std::string(testInfo.param.name); });

TEST(MeshImages, DrawTooLargeTrianglesAtFewerPixels)
{
    // A thousand copies of one triangle that covers much of the image: 12 kB that would take
    // over 100 million pixel tests at the full size.
    TemporaryDirectory directory;
    MeshData mesh;
    mesh.vertices = {
        {-1.0f, -1.0f, 0.0f, 0, 0, 255, 255}, {1.0f, -1.0f, 0.0f, 0, 0, 255, 255}, {0.0f, 1.0f, 0.0f, 0, 0, 255, 255}};
    for (int copy = 0; copy < 1000; ++copy)
    {
        mesh.indices.insert(mesh.indices.end(), {0, 1, 2});
    }
    Failure failure;
    ASSERT_TRUE(WriteMeshFile(directory.Path("mesh.mesh"), mesh, failure)) << failure.message;
    const std::string image = directory.Path("mesh.png");

    const RunResult result = RunCommand({"inspect", directory.Path("mesh.mesh"), "--image", image});

    ASSERT_EQ(result.exitCode, 0) << result.err;
    // MatchesRegex has to match the whole output, hence the leading '.*' and the closing line end.
    // Eleven characters of digits and commas stand for a nine-digit number, such as 100,000,000.
    // Half the width and half the height need about a quarter of the tests, so totals up to about
    // 4 x 30,720,000 = 122,880,000 fit at 400 x 300.
    EXPECT_THAT(result.out,
                ::testing::MatchesRegex(".*\n  image:      \"[^\"]*\", 800 x 600 pixels, drawn at 400 x 300 pixels "
                                        "and scaled up 2 times: at full size its triangles take [0-9,]{11} pixel "
                                        "tests, more than the 30,720,000 allowed\n"));
    const DecodedImage decoded = DecodeImageFile(image);
    ASSERT_EQ(decoded.width, 800);
    // The bounds of the triangle have their middle at (0, 0), and at that height it reaches from x
    // = -0.5 to 0.5, so the middle of the picture lies inside it.
    const std::array<int, 3> middle = decoded.At(400, 300);
    EXPECT_EQ(middle[0], 0);
    EXPECT_GT(middle[2], 80);
    EXPECT_EQ(decoded.At(0, 0), (std::array<int, 3>{41, 41, 46}));
}

TEST(MeshImages, ImportSaysWhenItsImageIsDrawnAtFewerPixels)
{
    // The same thousand triangles as a model: import draws them with the same bound.
    TemporaryDirectory directory;
    std::string model = "v -1 -1 0\nv 1 -1 0\nv 0 1 0\n";
    for (int copy = 0; copy < 1000; ++copy)
    {
        // Every face repeats the same three vertices. The import must keep all the copies: were
        // they dropped as duplicates, the image would be drawn at full size.
        model += "f 1 2 3\n";
    }
    WriteTextFile(directory.Path("copies.obj"), model);
    const std::string image = directory.Path("copies.png");

    const RunResult result =
        RunCommand({"import", directory.Path("copies.obj"), directory.Path("copies.mesh"), "--image", image});

    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out,
                ::testing::MatchesRegex(".*\nDrew \"[^\"]*\": 800 x 600 pixels, drawn at 400 x 300 pixels and scaled "
                                        "up 2 times: at full size its triangles take [0-9,]{11} pixel tests, more "
                                        "than the 30,720,000 allowed\n"));
    EXPECT_EQ(DecodeImageFile(image).width, 800);
}

// The built program itself: arguments, streams and exit codes reach the shell unchanged, and
// with stderr not a terminal nothing but errors appears there.
TEST(KrvmeshProgram, ConvertsWithOnlyTheSummary)
{
    TemporaryDirectory directory;
    const std::string output = directory.Path("box.mesh");

    // Both streams are captured, so stderr is no terminal and no progress line is shown.
    const RunResult result = RunProgram({"import", ModelPath("OBJ/box.obj"), output, "--colour", "10,20,30"});

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_THAT(result.out, HasSubstr("Wrote \"" + output + "\": 8 vertices, 12 triangles\n"));
    const MeshData mesh = ReadMeshOrFail(output);
    EXPECT_EQ(mesh.TriangleCount(), 12u);
    // The colour was given without an alpha, so 255 is the default. at() throws for an empty mesh
    // instead of reading beyond its end.
    EXPECT_EQ(mesh.vertices.at(0).a, 255);
}

TEST(KrvmeshProgram, EndsWithTheDocumentedExitCodes)
{
    TemporaryDirectory directory;
    struct Case
    {
        std::vector<std::string> arguments;
        int exitCode;
        std::string err;
    };
    // The rows run in turn with one shared directory, and the codes 0, 1, 2, 3 and 5 each occur.
    // Of the help only the code and the empty stderr are checked. Building the table already
    // writes header.ply, the file that the last row imports.
    const Case cases[] = {
        {{"--help"}, 0, ""},
        {{}, 2, "krvmesh: no command given\nTry 'krvmesh --help'.\n"},
        {{"import", directory.Path("missing.obj"), directory.Path("out.mesh")},
         3,
         "krvmesh import: cannot open \"" + directory.Path("missing.obj") + "\": No such file or directory\n"},
        {{"import", ModelPath("OBJ/testpoints.obj"), directory.Path("out.mesh")},
         1,
         "krvmesh import: \"" + ModelPath("OBJ/testpoints.obj") + "\" holds no triangles\n"},
        // A file that opens but cannot be read: every read of /proc/self/mem at address 0 fails.
        {{"inspect", "--as", "mesh", "/proc/self/mem"},
         3,
         "krvmesh inspect: cannot read \"/proc/self/mem\": Input/output error\n"},
        {{"import", WriteHeaderOnlyPly(directory), directory.Path("out.mesh"), "--time-limit", "1"},
         5,
         "krvmesh import: cannot import \"" + directory.Path("header.ply") +
             "\": the importer did not finish within 1 second and was stopped (see --time-limit)\n"},
    };
    for (const Case& c : cases)
    {
        const RunResult result = RunProgram(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(result.err, c.err);
    }
    // Outside the table, since its message ends with the assertion's own text, which names a
    // source file and a line, so only the part before that is compared.
    const RunResult crashed = RunProgram({"import", WriteTruncatedPly(directory), directory.Path("out.mesh")});
    EXPECT_EQ(crashed.exitCode, 5);
    EXPECT_THAT(crashed.err, HasSubstr(": the importer crashed (signal 6, Aborted): ai_assert failure in "));
}
} // namespace
} // namespace krvmesh::test

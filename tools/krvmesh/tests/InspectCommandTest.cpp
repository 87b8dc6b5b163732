/*
 * Runs the inspect command on files that each test writes into a temporary directory, then
 * compares exit code, error text and standard output with exact expected values. Two tables drive
 * the parameterized tests: malformed input with its refusal, and well-formed input with its full
 * report; a third set of broken meshes comes from a shared table. The remaining tests cover what a
 * single row cannot: several files in one call, files that cannot be opened, the --counts mode,
 * and the effect and mesh files in the repository's data folder.
 */
#include "CommandLine.h"

#include "TestSupport.h"

#include "formats/MeshData.h"
#include "shared/BrokenMeshFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace krvmesh::test
{
namespace
{
using ::testing::HasSubstr;

// File contents are built as byte strings, field by field as the format lays them out
// (tools/common/tests/ToolTestSupport.h).
using tool_tests::MeshTriangle;
using tool_tests::MeshUint32;
using tool_tests::MeshVertex;

// The size has to be given because a std::string made from a plain char pointer would stop at the
// first NUL, and these contents have NULs in the middle. It counts the bytes wanted without the
// NUL that the compiler adds to the literal: "a.frag\0a.ve" is six characters, a NUL and four
// more, so 11. When a literal changes, its size has to change with it, or the file is cut short or
// gains a byte.
std::string Bytes(const char* text, std::size_t size)
{
    return std::string(text, size);
}

// One file that inspect has to refuse, with the exact refusal. The members are filled by position
// in the table, so their order here has to match the rows.
struct MalformedCase
{
    // Becomes the last part of the test's name, so it has to be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    // The extension takes part in the test: without --as it alone decides whether the bytes are
    // read as a mesh or as an effect.
    const char* fileName;
    // A std::string rather than a char pointer, since the contents hold NUL bytes and the length
    // matters.
    std::string bytes;
    // Placed after the file's path on the command line. The rows use --as both with its value as a
    // separate argument and joined by an equals sign.
    std::vector<std::string> options;
    // InvalidInput where the contents are at fault, Usage where the command line is. The Usage
    // rows carry eight zero bytes, which is a valid empty mesh, so the refusal can come only from
    // the kind.
    ExitCode code;
    // Byte positions count from 0 and the end is the file's size, so a 7-byte file that stops
    // after "a.frag" and its NUL has a vertex path that starts at byte 7 and also ends at byte 7.
    const char* message; // after "krvmesh inspect: "; {file} is the file's path
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing case would be shown as a dump of the struct's raw bytes.
void PrintTo(const MalformedCase& c, std::ostream* stream)
{
    *stream << c.name;
}

// Every rule of the program's effect-file check, each broken once, and how the kind of a file is
// told; the broken mesh files are the shared table's (InspectBrokenMesh).
const MalformedCase kMalformed[] = {
    {"EffectEmpty",
     "e.effect",
     "",
     {},
     ExitCode::InvalidInput,
     "The effect file \"{file}\" is malformed: the file is empty"},
    {"EffectWithoutANulByte",
     "e.effect",
     "data/a.frag",
     {},
     ExitCode::InvalidInput,
     "The effect file \"{file}\" is malformed: the fragment shader's path, which starts at byte 0, has no "
     "terminating NUL byte before the file ends at byte 11"},
    {"EffectEndingAfterTheFragmentPath",
     "e.effect",
     Bytes("a.frag\0", 7),
     {},
     ExitCode::InvalidInput,
     "The effect file \"{file}\" is malformed: the vertex shader's path, which starts at byte 7, has no "
     "terminating NUL byte before the file ends at byte 7"},
    {"EffectEndingInsideTheVertexPath",
     "e.effect",
     Bytes("a.frag\0a.ve", 11),
     {},
     ExitCode::InvalidInput,
     "The effect file \"{file}\" is malformed: the vertex shader's path, which starts at byte 7, has no "
     "terminating NUL byte before the file ends at byte 11"},
    {"EffectWithoutTheRenderStateByte",
     "e.effect",
     Bytes("a.frag\0a.vert\0", 14),
     {},
     ExitCode::InvalidInput,
     "The effect file \"{file}\" is malformed: the render-state byte is missing: the file ends at byte 14, right "
     "after the vertex shader's path"},
    {"EffectOfTwoEmptyPathsOnly",
     "e.effect",
     Bytes("\0\0", 2),
     {},
     ExitCode::InvalidInput,
     "The effect file \"{file}\" is malformed: the render-state byte is missing: the file ends at byte 2, right "
     "after the vertex shader's path"},

    // The kind comes from the extension in any case, or from --as whatever the name.
    {"UpperCaseMeshExtension",
     "M.MESH",
     std::string(3, '\0'),
     {},
     ExitCode::InvalidInput,
     "The mesh file \"{file}\" is too short for its vertex and triangle counts: it ends at byte 3, and the counts "
     "need 8 bytes"},
    {"EffectNamedOtherwise",
     "e.bin",
     "x",
     {"--as", "effect"},
     ExitCode::InvalidInput,
     "The effect file \"{file}\" is malformed: the fragment shader's path, which starts at byte 0, has no "
     "terminating NUL byte before the file ends at byte 1"},
    {"EffectFileTakenAsAMesh",
     "e.effect",
     Bytes("a\0b\0\x0F", 5),
     {"--as=mesh"},
     ExitCode::InvalidInput,
     "The mesh file \"{file}\" is too short for its vertex and triangle counts: it ends at byte 5, and the counts "
     "need 8 bytes"},

    // Nothing is read when a kind is unknown or no file is named.
    {"UnknownExtension",
     "m.obj",
     MeshUint32(0) + MeshUint32(0),
     {},
     ExitCode::Usage,
     "cannot tell the kind of \"{file}\" from its name (not .mesh or .effect): give --as mesh or --as effect\n"
     "Try 'krvmesh inspect --help'."},
    {"UnknownKind",
     "m.mesh",
     MeshUint32(0) + MeshUint32(0),
     {"--as", "model"},
     ExitCode::Usage,
     "invalid kind 'model': expected mesh or effect\nTry 'krvmesh inspect --help'."},
};

// GoogleTest builds a new fixture object for each row, so each case writes into a directory object
// of its own and rows can reuse a name such as e.effect.
class InspectMalformed : public ::testing::TestWithParam<MalformedCase>
{
protected:
    TemporaryDirectory directory;
};

// Compares the error text as a whole, not by a fragment, so a changed word, a second message or a
// missing final newline fails the case.
TEST_P(InspectMalformed, SaysWhatAndWhereAndFails)
{
    const MalformedCase& c = GetParam();
    const std::string path = directory.Path(c.fileName);
    WriteTextFile(path, c.bytes);
    std::vector<std::string> arguments = {"inspect", path};
    // Options follow the path here, so these rows also show that --as takes effect when it comes
    // after the file it applies to.
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());

    const RunResult result = RunCommand(arguments);

    EXPECT_EQ(result.exitCode, static_cast<int>(c.code));
    // The path differs from run to run, so the table holds {file} and the real path is put in just
    // before the comparison.
    EXPECT_EQ(result.err, "krvmesh inspect: " + tool_tests::Expanded(c.message, {{"{file}", path}}) + "\n");
    // A refusal leaves standard output empty, so no partial report comes before the error.
    EXPECT_EQ(result.out, "");
}

// The generator's names replace GoogleTest's default row numbers, giving for example
// Cases/InspectMalformed.SaysWhatAndWhereAndFails/EffectEmpty. A filter for one case then keeps
// working when rows are added or moved.
INSTANTIATE_TEST_SUITE_P(Cases, InspectMalformed, ::testing::ValuesIn(kMalformed),
                         [](const ::testing::TestParamInfo<MalformedCase>& testInfo)
                         { return std::string(testInfo.param.name); });

// Takes its rows from the shared table instead of kMalformed. Those sentences name a fixed
// relative path, so this fixture needs a different set-up from InspectMalformed.
class InspectBrokenMesh : public ::testing::TestWithParam<broken_mesh_files::BrokenMeshFile>
{
protected:
    TemporaryDirectory directory;
};

// Inspected by the path that the program reads, so that the message is the program's sentence
// as the table has it.
TEST_P(InspectBrokenMesh, SaysWhatTheProgramReports)
{
    const std::vector<std::uint8_t>& bytes = GetParam().bytes;
    std::filesystem::create_directory(directory.Path(broken_mesh_files::kFolder));
    // Built from the iterator pair, which keeps NUL bytes that a conversion through a char pointer
    // would lose.
    WriteTextFile(directory.Path(broken_mesh_files::kPath), std::string(bytes.begin(), bytes.end()));
    // Has to be a named object: a temporary would be destroyed at the end of this statement,
    // before the command runs. The directory is a member of the fixture and so outlives it.
    const WorkingDirectory workingDirectory(directory.Path());

    const RunResult result = RunCommand({"inspect", broken_mesh_files::kPath});

    EXPECT_EQ(result.exitCode, static_cast<int>(ExitCode::InvalidInput));
    // No placeholder is filled in here, because the sentence already holds the path exactly as it
    // is passed to the command.
    EXPECT_EQ(result.err, std::string("krvmesh inspect: ") + GetParam().sentence + "\n");
    EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(SharedTable, InspectBrokenMesh, ::testing::ValuesIn(broken_mesh_files::Files()),
                         [](const ::testing::TestParamInfo<broken_mesh_files::BrokenMeshFile>& testInfo)
                         { return std::string(testInfo.param.name); });

// Sets a usage error, where no file is named, apart from input that is named but cannot be opened;
// the two give different exit codes.
TEST(InspectCommand, RefusesUnreadableOrNoFiles)
{
    TemporaryDirectory directory;
    const std::string missing = directory.Path("missing.mesh");

    const RunResult noFile = RunCommand({"inspect", "--as", "mesh"});
    const RunResult missingFile = RunCommand({"inspect", missing});
    // The kind is forced because the directory's name need not end in .mesh or .effect, and an
    // unknown kind would be refused as a usage error before anything is opened.
    const RunResult folder = RunCommand({"inspect", directory.Path(), "--as", "effect"});

    EXPECT_EQ(noFile.exitCode, static_cast<int>(ExitCode::Usage));
    EXPECT_EQ(noFile.err, "krvmesh inspect: expected at least one FILE\nTry 'krvmesh inspect --help'.\n");
    EXPECT_EQ(missingFile.exitCode, static_cast<int>(ExitCode::InputOutput));
    // The ending is the system's text for the error, here in the wording of Linux, as is "Is a
    // directory" below.
    EXPECT_EQ(missingFile.err, "krvmesh inspect: cannot open \"" + missing + "\": No such file or directory\n");
    EXPECT_EQ(folder.exitCode, static_cast<int>(ExitCode::InputOutput));
    EXPECT_EQ(folder.err, "krvmesh inspect: cannot open \"" + directory.Path() + "\": Is a directory\n");
    // The joined string is empty only if each of the three outputs is.
    EXPECT_EQ(noFile.out + missingFile.out + folder.out, "");
}

// One file that inspect accepts, with its whole report. There are no options and no exit code: the
// kind comes from the extension, and success with an empty error stream is expected for each row.
struct WellFormedCase
{
    const char* name;
    const char* fileName;
    std::string bytes;
    // Optional lines are part of the expectation: "not finite", "unused" and "ignored" appear only
    // in rows that have something to report there.
    const char* out; // {file} is the file's path
};

// Needed beside the overload for MalformedCase, as each type is looked up separately.
void PrintTo(const WellFormedCase& c, std::ostream* stream)
{
    *stream << c.name;
}

// NaN and infinity behave differently in a minimum or maximum: comparisons with NaN are false,
// while minus infinity would win as the minimum. The table has one vertex of each sort, so both
// have to be kept out of the bounds.
const float kNotANumber = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// Worked from the first row: 4 + 4 * 16 + 4 + 2 * 12 + 3 = 99 bytes, and mean red is (10 + 10 +
// 250 + 0) / 4 = 67.50. The unused vertex at 7, 7, 7 still counts for bounds, means and colours.
// One coordinate that is not finite drops its whole vertex from the bounds, but not from the
// colours: of three vertices only (1, 2, 3) is left. In the last row 0xF3 splits into low bits
// 0x3, two states on, and 0xF0, reported as ignored.
const WellFormedCase kWellFormed[] = {
    {"UnusedVertexAndTrailingBytes", "shape.mesh",
     MeshUint32(4) + MeshVertex(-1, 0.5f, 2, 10, 20, 30, 255) + MeshVertex(3, -2, 0.25f, 10, 20, 30, 255) +
         MeshVertex(0, 0, -4, 250, 0, 100, 128) + MeshVertex(7, 7, 7, 0, 0, 0, 0) + MeshUint32(2) +
         MeshTriangle(0, 1, 2) + MeshTriangle(2, 1, 0) + "xyz",
     "\"{file}\": mesh file, 99 bytes\n"
     "  vertices:   4\n"
     "  triangles:  2\n"
     "  bounds:     x -1 to 7, y -2 to 7, z -4 to 7\n"
     "  red:        min 0, max 250, mean 67.50\n"
     "  green:      min 0, max 20, mean 10.00\n"
     "  blue:       min 0, max 100, mean 40.00\n"
     "  alpha:      min 0, max 255, mean 159.50 (varies)\n"
     "  colours:    3 distinct\n"
     "  unused:     1 vertex that no triangle uses\n"
     "  ignored:    3 bytes after the last index\n"},
    {"MeshOfOneColour", "flat.mesh",
     MeshUint32(3) + MeshVertex(0, 0, 0, 255, 0, 0, 255) + MeshVertex(1.5f, 0, 0, 255, 0, 0, 255) +
         MeshVertex(0, 0.1f, 0, 255, 0, 0, 255) + MeshUint32(1) + MeshTriangle(0, 1, 2),
     "\"{file}\": mesh file, 68 bytes\n"
     "  vertices:   3\n"
     "  triangles:  1\n"
     "  bounds:     x 0 to 1.5, y 0 to 0.1, z 0 to 0\n"
     "  red:        min 255, max 255, mean 255.00\n"
     "  green:      min 0, max 0, mean 0.00\n"
     "  blue:       min 0, max 0, mean 0.00\n"
     "  alpha:      min 255, max 255, mean 255.00 (the same in every vertex)\n"
     "  colours:    1 distinct\n"},
    {"MeshWithPositionsThatAreNotFinite", "odd.mesh",
     MeshUint32(3) + MeshVertex(kNotANumber, 0, 0) + MeshVertex(1, 2, 3) + MeshVertex(0, -kInfinity, 0) +
         MeshUint32(1) + MeshTriangle(0, 1, 2),
     "\"{file}\": mesh file, 68 bytes\n"
     "  vertices:   3\n"
     "  triangles:  1\n"
     "  bounds:     x 1 to 1, y 2 to 2, z 3 to 3\n"
     "  not finite: 2 vertices have a coordinate that is not a finite number (not in the bounds)\n"
     "  red:        min 0, max 0, mean 0.00\n"
     "  green:      min 0, max 0, mean 0.00\n"
     "  blue:       min 0, max 0, mean 0.00\n"
     "  alpha:      min 255, max 255, mean 255.00 (the same in every vertex)\n"
     "  colours:    1 distinct\n"},
    {"MeshWithoutAFinitePosition", "nan.mesh",
     MeshUint32(1) + MeshVertex(kNotANumber, 0, 0, 1, 2, 3, 4) + MeshUint32(0),
     "\"{file}\": mesh file, 24 bytes\n"
     "  vertices:   1\n"
     "  triangles:  0\n"
     "  bounds:     none (no vertex has a finite position)\n"
     "  red:        min 1, max 1, mean 1.00\n"
     "  green:      min 2, max 2, mean 2.00\n"
     "  blue:       min 3, max 3, mean 3.00\n"
     "  alpha:      min 4, max 4, mean 4.00 (the same in every vertex)\n"
     "  colours:    1 distinct\n"
     "  unused:     1 vertex that no triangle uses\n"},
    {"EmptyMesh", "empty.mesh", std::string(8, '\0'),
     "\"{file}\": mesh file, 8 bytes\n"
     "  vertices:   0\n"
     "  triangles:  0\n"
     "  bounds:     none (no vertices)\n"
     "  colours:    none (no vertices)\n"},

    {"EffectWithEveryState", "all.effect", Bytes("data/shaders/a.frag\0data/shaders/a.vert\0\x0F", 41),
     "\"{file}\": effect file, 41 bytes\n"
     "  fragment shader: \"data/shaders/a.frag\"\n"
     "  vertex shader:   \"data/shaders/a.vert\"\n"
     "  render states:   0x0F\n"
     "    AlphaTransparency  on\n"
     "    DepthTesting       on\n"
     "    DepthWriting       on\n"
     "    FaceCulling        on\n"},
    {"EffectWithNoStateAndEmptyPaths", "none.effect", Bytes("\0\0\0", 3),
     "\"{file}\": effect file, 3 bytes\n"
     "  fragment shader: \"\"\n"
     "  vertex shader:   \"\"\n"
     "  render states:   0x00\n"
     "    AlphaTransparency  off\n"
     "    DepthTesting       off\n"
     "    DepthWriting       off\n"
     "    FaceCulling        off\n"},
    {"EffectWithOddBytesEverywhere", "odd.effect", Bytes("data\\caf\xE9\t\"a\".frag\0b.vert\0\xF3\0\x01", 29),
     "\"{file}\": effect file, 29 bytes\n"
     "  fragment shader: \"data\\\\caf\\xE9\\x09\\\"a\\\".frag\"\n"
     "  vertex shader:   \"b.vert\"\n"
     "  render states:   0xF3\n"
     "    AlphaTransparency  on\n"
     "    DepthTesting       on\n"
     "    DepthWriting       off\n"
     "    FaceCulling        off\n"
     "    bits 4-7           0xF0: set, but they mean nothing (the program ignores them)\n"
     "  ignored:         2 bytes after the render-state byte\n"},
};

class InspectWellFormed : public ::testing::TestWithParam<WellFormedCase>
{
protected:
    TemporaryDirectory directory;
};

// The report is compared in full, so the order of lines, the column spacing and the number format
// are fixed too: 0.1f has to print as 0.1, and means with two decimals.
TEST_P(InspectWellFormed, PrintsTheSummary)
{
    const WellFormedCase& c = GetParam();
    const std::string path = directory.Path(c.fileName);
    WriteTextFile(path, c.bytes);

    const RunResult result = RunCommand({"inspect", path});

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, tool_tests::Expanded(c.out, {{"{file}", path}}));
}

INSTANTIATE_TEST_SUITE_P(Cases, InspectWellFormed, ::testing::ValuesIn(kWellFormed),
                         [](const ::testing::TestParamInfo<WellFormedCase>& testInfo)
                         { return std::string(testInfo.param.name); });

// A file that fails does not stop the run: later files are still reported, and the exit code is
// that of the first failure in argument order.
TEST(InspectCommand, InspectsAllEndsWithFirstFailure)
{
    TemporaryDirectory directory;
    const std::string good = directory.Path("good.effect");
    const std::string bad = directory.Path("bad.mesh");
    const std::string missing = directory.Path("missing.mesh");
    WriteTextFile(good, Bytes("a\0b\0\x02", 5));
    // Four bytes hold one count, and the check wants eight for the two, hence "ends at byte 4".
    WriteTextFile(bad, MeshUint32(0));

    // The good file is named twice, once after each failure, and has to be reported twice, so
    // repeated arguments are not merged.
    const RunResult result = RunCommand({"inspect", missing, good, bad, good});

    EXPECT_EQ(result.exitCode, static_cast<int>(ExitCode::InputOutput));
    // Both errors are expected in argument order, although their exit codes differ and only the
    // first one is returned.
    EXPECT_EQ(result.err, "krvmesh inspect: cannot open \"" + missing +
                              "\": No such file or directory\n"
                              "krvmesh inspect: The mesh file \"" +
                              bad +
                              "\" is too short for its vertex and triangle counts: it ends at byte 4, and the counts "
                              "need 8 bytes\n");
    const std::string goodReport = "\"" + good +
                                   "\": effect file, 5 bytes\n"
                                   "  fragment shader: \"a\"\n"
                                   "  vertex shader:   \"b\"\n"
                                   "  render states:   0x02\n"
                                   "    AlphaTransparency  off\n"
                                   "    DepthTesting       on\n"
                                   "    DepthWriting       off\n"
                                   "    FaceCulling        off\n";
    // Reports follow each other directly, with no blank line between them.
    EXPECT_EQ(result.out, goodReport + goodReport);

    // The same two failures in the other order give the other code, which rules out a fixed
    // ranking of the codes or the last failure winning.
    EXPECT_EQ(RunCommand({"inspect", bad, missing}).exitCode, static_cast<int>(ExitCode::InvalidInput));
}

// What a script reads: one line per mesh, and a broken one refused as without --counts.
TEST(InspectCommand, CountsPrintsOneLinePerMeshForScripts)
{
    TemporaryDirectory directory;
    // The space in the name is deliberate: the path comes last on the line, after two numbers, so
    // a reader that splits off the first two fields still gets it whole.
    const std::string square = directory.Path("a square.mesh");
    const std::string bad = directory.Path("bad.mesh");
    // The upper-case extension shows that --counts tells the kind without regard to case, as the
    // full report does.
    const std::string single = directory.Path("single.MESH");
    WriteTextFile(square, MeshUint32(4) + MeshVertex(0, 0, 0) + MeshVertex(1, 0, 0) + MeshVertex(1, 1, 0) +
                              MeshVertex(0, 1, 0) + MeshUint32(2) + MeshTriangle(0, 1, 2) + MeshTriangle(0, 2, 3));
    WriteTextFile(bad, MeshUint32(0));
    WriteTextFile(single, MeshUint32(3) + MeshVertex(0, 0, 0) + MeshVertex(1, 0, 0) + MeshVertex(0, 1, 0) +
                              MeshUint32(1) + MeshTriangle(0, 1, 2));

    const RunResult result = RunCommand({"inspect", "--counts", square, bad, single});

    EXPECT_EQ(result.exitCode, static_cast<int>(ExitCode::InvalidInput));
    // Vertices come first, then triangles, then the path as given. The broken file leaves no line
    // here, so the output can have fewer lines than there were arguments.
    EXPECT_EQ(result.out, "4 2 " + square + "\n3 1 " + single + "\n");
    EXPECT_EQ(result.err, "krvmesh inspect: The mesh file \"" + bad +
                              "\" is too short for its vertex and triangle counts: it ends at byte 4, and the counts "
                              "need 8 bytes\n");
}

// Both calls are usage errors that have to be found before any file is reported.
TEST(InspectCommand, CountsTakesMeshesAndNoImage)
{
    TemporaryDirectory directory;
    const std::string mesh = directory.Path("m.mesh");
    const std::string effect = directory.Path("e.effect");
    // A valid empty mesh, named first in both calls. If files were handled one by one before the
    // arguments were checked, its counts would show up in the output, which has to be empty.
    WriteTextFile(mesh, MeshUint32(0) + MeshUint32(0));
    WriteTextFile(effect, Bytes("a\0b\0\x02", 5));

    const RunResult withEffect = RunCommand({"inspect", "--counts", mesh, effect});
    const RunResult withImage = RunCommand({"inspect", "--counts", mesh, "--image", directory.Path("m.png")});

    EXPECT_EQ(withEffect.exitCode, static_cast<int>(ExitCode::Usage));
    EXPECT_EQ(withEffect.err, "krvmesh inspect: --counts counts meshes: \"" + effect +
                                  "\" is taken for an effect file\nTry 'krvmesh inspect --help'.\n");
    EXPECT_EQ(withImage.exitCode, static_cast<int>(ExitCode::Usage));
    EXPECT_EQ(withImage.err, "krvmesh inspect: --counts prints counts only: give it or --image, not both\n"
                             "Try 'krvmesh inspect --help'.\n");
    EXPECT_EQ(withEffect.out + withImage.out, "");
    // The refused call must not leave an image behind either.
    EXPECT_FALSE(std::filesystem::exists(directory.Path("m.png")));
}

// The content that ships with the program passes, as the built tool inspects it.
TEST(InspectShippedData, ShippedDataPassesInspection)
{
    // The macro has to be defined by the build as a string with the path of the repository.
    const std::filesystem::path root = KRVMESH_REPOSITORY_ROOT;
    std::vector<std::string> arguments = {"inspect"};
    std::vector<std::filesystem::path> effects;
    std::size_t meshCount = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root / "data"))
    {
        const std::filesystem::path& path = entry.path();
        // This comparison is case-sensitive, unlike the tool's own, and the iterator does not
        // enter subfolders, so a file such as X.MESH or one deeper down is not picked up here.
        if (path.extension() == ".mesh" || path.extension() == ".effect")
        {
            arguments.push_back(path.string());
            if (path.extension() == ".mesh")
            {
                ++meshCount;
            }
            else
            {
                effects.push_back(path);
            }
        }
    }
    // Exact counts, so that a wrong root or a lost file cannot let the test pass on less than the
    // full set. Adding a mesh or effect to the data folder means changing these numbers.
    ASSERT_EQ(meshCount, 3u);
    ASSERT_EQ(effects.size(), 2u);

    // One call takes the whole list through RunProgram, where the other tests use RunCommand. The
    // order of a directory iterator is unspecified, so the output is searched for each effect's
    // report and not compared as a whole.
    const RunResult result = RunProgram(arguments);

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    for (const std::filesystem::path& effect : effects)
    {
        // The paths and the state byte, read here straight from the file.
        const std::vector<std::uint8_t> bytes = ReadBytes(effect.string());
        const std::string text(bytes.begin(), bytes.end());
        // Stops at the first NUL, which ends the fragment path; the copy above still holds the
        // whole file.
        const std::string fragment = text.c_str();
        // Steps over the first path and its NUL, then reads up to the next one.
        const std::string vertex = text.c_str() + fragment.size() + 1;
        // The 2 stands for the two NULs: in a file with paths "a" and "b" the state byte is at 1 +
        // 1 + 2 = 4. A file too short for it makes at() throw instead of reading past the end.
        const unsigned states = bytes.at(fragment.size() + vertex.size() + 2);
        char statesText[8];
        // The widest value, 0xFF, takes four characters and a NUL, so the buffer has room to
        // spare.
        std::snprintf(statesText, sizeof statesText, "0x%02X", states);

        // The paths are expected as they stand in the file, so this matches only while they hold
        // no byte that the report escapes, such as a quote or a backslash.
        EXPECT_THAT(result.out, HasSubstr("\"" + effect.string() + "\": effect file, " + std::to_string(bytes.size()) +
                                          " bytes\n  fragment shader: \"" + fragment + "\"\n  vertex shader:   \"" +
                                          vertex + "\"\n  render states:   " + statesText + "\n"));
        // The program resolves both against its working directory, the folder that holds data/.
        EXPECT_TRUE(std::filesystem::is_regular_file(root / fragment)) << fragment;
        EXPECT_TRUE(std::filesystem::is_regular_file(root / vertex)) << vertex;
    }
}
} // namespace
} // namespace krvmesh::test

/*
 * Checks the .mesh format from both sides: the exact bytes the writer gives, the meshes it
 * refuses, and what the reader makes of good, padded, broken and missing files. Most tests work in
 * a temporary directory on a tiny mesh whose bytes can be worked out by hand, and a real model is
 * written and read back for scale. Bad content must fail as InvalidInput and a refusal by the
 * system as InputOutput, each with an exact message, so changing a message means changing these
 * tests too.
 */
#include "MeshReader.h"
#include "MeshWriter.h"

#include "TestSupport.h"

#include "shared/BrokenMeshFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace krvmesh::test
{
namespace
{
using Bytes = std::vector<std::uint8_t>;

// One triangle over two vertices, with index 1 used twice: it encloses no area, but its indices
// are in range, so the writer must accept it. The first vertex has different values in each field,
// so swapped fields would show in the bytes.
MeshData TwoVertexMesh()
{
    MeshData mesh;
    mesh.vertices = {{1.0f, -2.0f, 0.5f, 1, 2, 3, 4}, {0.0f, 0.0f, 0.0f, 255, 255, 255, 255}};
    mesh.indices = {0, 1, 1};
    return mesh;
}

TEST(MeshWriter, WritesLittleEndianWithNoGaps)
{
    TemporaryDirectory directory;
    Failure failure;

    ASSERT_TRUE(WriteMeshFile(directory.Path("a.mesh"), TwoVertexMesh(), failure)) << failure.message;

    // 4 bytes of vertex count, 2 x 16 of vertices, 4 of triangle count and 3 x 4 of indices make
    // 52 bytes. The second count is of triangles, so three indices are stored as 1. As an example
    // of the byte order, -2.0f is 0xC0000000 and is stored as 00 00 00 C0.
    const Bytes expected = {
        0x02, 0x00, 0x00, 0x00,                                                 // vertexCount
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F, // 1, -2, 0.5
        0x01, 0x02, 0x03, 0x04,                                                 // r g b a
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 0, 0, 0
        0xFF, 0xFF, 0xFF, 0xFF,                                                 // white
        0x01, 0x00, 0x00, 0x00,                                                 // triangleCount
        0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, // 0, 1, 1
    };
    EXPECT_EQ(ReadBytes(directory.Path("a.mesh")), expected);
}

TEST(MeshWriter, WritesEmptyAsEightZeroBytes)
{
    TemporaryDirectory directory;
    Failure failure;

    ASSERT_TRUE(WriteMeshFile(directory.Path("a.mesh"), MeshData(), failure)) << failure.message;

    // An empty mesh still has both counts, each a 4-byte zero.
    EXPECT_EQ(ReadBytes(directory.Path("a.mesh")), Bytes(8, 0));
}

TEST(MeshWriter, RefusesUnloadableIndices)
{
    MeshData outOfRange = TwoVertexMesh();
    // Two vertices allow the indices 0 and 1, so 2 is the smallest that is out of range. It is the
    // third index, hence triangle 0 in the message.
    outOfRange.indices[2] = 2;
    MeshData partialTriangle = TwoVertexMesh();
    partialTriangle.indices.push_back(0);
    TemporaryDirectory directory;
    const std::string path = directory.Path("a.mesh");
    Failure failure;

    EXPECT_FALSE(WriteMeshFile(path, outOfRange, failure));
    EXPECT_EQ(failure.code, ExitCode::InvalidInput);
    EXPECT_EQ(failure.message, "the mesh for \"" + path +
                                   "\" has a vertex index out of range: triangle 0 refers to vertex 2, but the mesh "
                                   "has only 2 vertices");

    EXPECT_FALSE(WriteMeshFile(path, partialTriangle, failure));
    EXPECT_EQ(failure.message, "the mesh for \"" + path + "\" has 4 indices, which is not a whole number of triangles");
    // Both refusals used the same path, so this one check shows that neither of them created the
    // file.
    EXPECT_FALSE(FileExists(path));
}

TEST(MeshLimits, AcceptWhatThe32BitProgramBuffers)
{
    struct Case
    {
        std::uint64_t vertices;
        std::uint64_t triangles;
        const char* message; // empty when accepted
    };
    // The accepted maximum and the first value beyond it, for each count. At 16 bytes a vertex and
    // 12 a triangle the maxima take 2147483632 and 2147483640 bytes, and one more of either
    // reaches 2^31 or passes it. The last row is 2^32, which would become 0 and be accepted if cut
    // to 32 bits; with both counts too large, the vertices are reported.
    const Case cases[] = {
        {0, 0, ""},
        {134217727, 178956970, ""},
        {134217728, 0, "\"m.obj\" has 134217728 vertices; a .mesh file holds at most 134217727"},
        {0, 178956971, "\"m.obj\" has 178956971 triangles; a .mesh file holds at most 178956970"},
        {0x100000000ull, 0x100000000ull, "\"m.obj\" has 4294967296 vertices; a .mesh file holds at most 134217727"},
    };
    for (const Case& c : cases)
    {
        // Made anew for each case, so an accepted one is seen to leave the message empty and the
        // code at Ok.
        Failure failure;
        const bool accepted = CheckMeshLimits("\"m.obj\"", c.vertices, c.triangles, failure);
        EXPECT_EQ(accepted, std::string(c.message).empty()) << c.vertices << ", " << c.triangles;
        EXPECT_EQ(failure.message, c.message);
        EXPECT_EQ(failure.code, accepted ? ExitCode::Ok : ExitCode::InvalidInput);
    }
}

TEST(MeshReader, ReadsBackWhatTheWriterWrote)
{
    const MeshData mesh = ImportOrFail(ModelPath("OBJ/spider.obj"), MeshColour{10, 20, 30, 40});
    TemporaryDirectory directory;
    Failure failure;
    ASSERT_TRUE(WriteMeshFile(directory.Path("spider.mesh"), mesh, failure)) << failure.message;

    MeshData decoded;
    // Starts at a value the file cannot give, so the 0 expected below shows that the reader set
    // it.
    std::uint64_t ignoredBytes = 99;
    ASSERT_TRUE(ReadMeshFile(directory.Path("spider.mesh"), decoded, ignoredBytes, failure)) << failure.message;

    EXPECT_EQ(ignoredBytes, 0u);
    EXPECT_EQ(decoded.indices, mesh.indices);
    // Must stop the test on a mismatch, since the loop below indexes both vectors by the size of
    // one.
    ASSERT_EQ(decoded.vertices.size(), mesh.vertices.size());
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v)
    {
        EXPECT_EQ(KeyOf(decoded.vertices[v]), KeyOf(mesh.vertices[v])) << v;
    }
}

TEST(MeshReader, AcceptsEmptyAndIgnoresTrailing)
{
    // Holds a triangle before the first read, so the empty file also shows that the reader clears
    // what was there.
    MeshData mesh = TwoVertexMesh();
    std::uint64_t ignoredBytes = 99;
    TemporaryDirectory directory;
    Failure failure;
    WriteTextFile(directory.Path("empty.mesh"), std::string(8, '\0'));

    ASSERT_TRUE(ReadMeshFile(directory.Path("empty.mesh"), mesh, ignoredBytes, failure)) << failure.message;
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_TRUE(mesh.indices.empty());
    EXPECT_EQ(ignoredBytes, 0u);

    Bytes padded = EncodeMeshFile(TwoVertexMesh());
    // Three bytes after the last index make 55 in all. The counts at the front say where the mesh
    // ends, so the rest is reported, not refused.
    padded.insert(padded.end(), {7, 7, 7});
    // Built from the iterators because the bytes contain zeros, at which a C string would end.
    WriteTextFile(directory.Path("padded.mesh"), std::string(padded.begin(), padded.end()));
    ASSERT_TRUE(ReadMeshFile(directory.Path("padded.mesh"), mesh, ignoredBytes, failure)) << failure.message;
    EXPECT_EQ(ignoredBytes, 3u);
    EXPECT_EQ(TriangleSequence(mesh), TriangleSequence(TwoVertexMesh()));
}

// The reader takes the program's own check (CheckMeshFile) and its report sentence, for the file
// at the table's path.
class MeshReaderBrokenFile : public ::testing::TestWithParam<broken_mesh_files::BrokenMeshFile>
{
};

TEST_P(MeshReaderBrokenFile, IsRejectedAsTheProgramDoes)
{
    TemporaryDirectory directory;
    const WorkingDirectory inside(directory.Path());
    std::filesystem::create_directories(std::filesystem::path(broken_mesh_files::kPath).parent_path());
    const Bytes& bytes = GetParam().bytes;
    // The path goes to the writer and the reader just as the table gives it, not joined to
    // directory.Path(), so that the message can match the table's sentence word for word. `inside`
    // makes the temporary directory the place it is looked up from.
    WriteTextFile(broken_mesh_files::kPath, std::string(bytes.begin(), bytes.end()));
    MeshData mesh;
    std::uint64_t ignoredBytes = 0;
    Failure failure;

    EXPECT_FALSE(ReadMeshFile(broken_mesh_files::kPath, mesh, ignoredBytes, failure));

    EXPECT_EQ(failure.code, ExitCode::InvalidInput);
    EXPECT_EQ(failure.message, GetParam().sentence);
}

// One test for each file in the shared table. The table's names become test names, so they must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(SharedTable, MeshReaderBrokenFile, ::testing::ValuesIn(broken_mesh_files::Files()),
                         [](const ::testing::TestParamInfo<broken_mesh_files::BrokenMeshFile>& testInfo)
                         { return std::string(testInfo.param.name); });

TEST(MeshFiles, ReplaceWithoutLeftovers)
{
    TemporaryDirectory directory;
    const std::string path = directory.Path("out.mesh");
    WriteTextFile(path, "an older, longer file that must disappear completely");
    Failure failure;

    ASSERT_TRUE(WriteMeshFile(path, TwoVertexMesh(), failure)) << failure.message;

    EXPECT_EQ(ReadBytes(path), EncodeMeshFile(TwoVertexMesh()));
    // The folder may hold nothing but the result, so a helper file left beside it would fail here.
    EXPECT_EQ(FolderEntries(directory.Path()), std::vector<std::string>{"out.mesh"});
}

TEST(MeshFiles, ReportFileAndSystemReason)
{
    TemporaryDirectory directory;
    // The parent folder is never created, so the write must fail instead of making it.
    const std::string unwritable = directory.Path("missing-folder/out.mesh");
    const std::string missing = directory.Path("missing.mesh");
    Failure failure;

    EXPECT_FALSE(WriteMeshFile(unwritable, TwoVertexMesh(), failure));
    EXPECT_EQ(failure.code, ExitCode::InputOutput);
    EXPECT_EQ(failure.message, "cannot write \"" + unwritable + "\": No such file or directory");

    MeshData mesh;
    std::uint64_t ignoredBytes = 0;
    EXPECT_FALSE(ReadMeshFile(missing, mesh, ignoredBytes, failure));
    EXPECT_EQ(failure.code, ExitCode::InputOutput);
    EXPECT_EQ(failure.message, "cannot open \"" + missing + "\": No such file or directory");

    EXPECT_FALSE(ReadMeshFile(directory.Path(), mesh, ignoredBytes, failure));
    // On Linux a directory can be opened for reading and only the read itself fails, yet the
    // reader must report it as a file that cannot be opened.
    EXPECT_EQ(failure.message, "cannot open \"" + directory.Path() + "\": Is a directory");
}
} // namespace
} // namespace krvmesh::test

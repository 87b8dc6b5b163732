#include "MeshReader.h"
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
using Bytes = std::vector<std::uint8_t>;

MeshData TwoVertexMesh()
{
    MeshData mesh;
    mesh.vertices = {{1.0f, -2.0f, 0.5f, 1, 2, 3, 4}, {0.0f, 0.0f, 0.0f, 255, 255, 255, 255}};
    mesh.indices = {0, 1, 1};
    return mesh;
}

// A file with the given counts and zero bytes for the data, cut or padded to `size` bytes.
Bytes FileWithCounts(std::uint32_t vertexCount, std::uint32_t triangleCount, std::size_t size)
{
    Bytes bytes;
    AppendMeshUint32(bytes, vertexCount);
    bytes.resize(4 + 16 * std::size_t{vertexCount});
    AppendMeshUint32(bytes, triangleCount);
    bytes.resize(size);
    return bytes;
}

TEST(MeshWriter, WritesLittleEndianWithNoGaps)
{
    Bytes bytes;
    Failure failure;

    ASSERT_TRUE(EncodeMesh(TwoVertexMesh(), "mesh", bytes, failure)) << failure.message;

    const Bytes expected = {
        0x02, 0x00, 0x00, 0x00,                                                 // vertexCount
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F, // 1, -2, 0.5
        0x01, 0x02, 0x03, 0x04,                                                 // r g b a
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // 0, 0, 0
        0xFF, 0xFF, 0xFF, 0xFF,                                                 // white
        0x01, 0x00, 0x00, 0x00,                                                 // triangleCount
        0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, // 0, 1, 1
    };
    EXPECT_EQ(bytes, expected);
}

TEST(MeshWriter, WritesEmptyAsEightZeroBytes)
{
    Bytes bytes;
    Failure failure;

    ASSERT_TRUE(EncodeMesh(MeshData(), "mesh", bytes, failure));

    EXPECT_EQ(bytes, Bytes(8, 0));
}

TEST(MeshWriter, RefusesUnloadableIndices)
{
    MeshData outOfRange = TwoVertexMesh();
    outOfRange.indices[2] = 2;
    MeshData partialTriangle = TwoVertexMesh();
    partialTriangle.indices.push_back(0);
    Bytes bytes;
    Failure failure;

    EXPECT_FALSE(EncodeMesh(outOfRange, "\"a.mesh\"", bytes, failure));
    EXPECT_EQ(failure.code, ExitCode::InvalidInput);
    EXPECT_EQ(failure.message, "\"a.mesh\": triangle 0 refers to vertex 2, but there are only 2 vertices");

    EXPECT_FALSE(EncodeMesh(partialTriangle, "\"a.mesh\"", bytes, failure));
    EXPECT_EQ(failure.message, "\"a.mesh\" has 4 indices, which is not a whole number of triangles");
}

TEST(MeshLimits, AcceptWhatThe32BitProgramBuffers)
{
    struct Case
    {
        std::uint64_t vertices;
        std::uint64_t triangles;
        const char* message; // empty when accepted
    };
    const Case cases[] = {
        {0, 0, ""},
        {134217727, 178956970, ""},
        {134217728, 0, "\"m.obj\" has 134217728 vertices; a .mesh file holds at most 134217727"},
        {0, 178956971, "\"m.obj\" has 178956971 triangles; a .mesh file holds at most 178956970"},
        {0x100000000ull, 0x100000000ull, "\"m.obj\" has 4294967296 vertices; a .mesh file holds at most 134217727"},
    };
    for (const Case& c : cases)
    {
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
    Bytes bytes;
    Failure failure;
    ASSERT_TRUE(EncodeMesh(mesh, "mesh", bytes, failure));

    MeshData decoded;
    std::uint64_t ignoredBytes = 99;
    ASSERT_TRUE(DecodeMesh(bytes, "mesh", decoded, ignoredBytes, failure)) << failure.message;

    EXPECT_EQ(ignoredBytes, 0u);
    EXPECT_EQ(decoded.indices, mesh.indices);
    ASSERT_EQ(decoded.vertices.size(), mesh.vertices.size());
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v)
    {
        EXPECT_EQ(KeyOf(decoded.vertices[v]), KeyOf(mesh.vertices[v])) << v;
    }
}

TEST(MeshReader, AcceptsEmptyAndIgnoresTrailing)
{
    MeshData mesh = TwoVertexMesh();
    std::uint64_t ignoredBytes = 99;
    Failure failure;

    ASSERT_TRUE(DecodeMesh(Bytes(8, 0), "mesh", mesh, ignoredBytes, failure));
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_TRUE(mesh.indices.empty());
    EXPECT_EQ(ignoredBytes, 0u);

    Bytes padded;
    ASSERT_TRUE(EncodeMesh(TwoVertexMesh(), "mesh", padded, failure));
    padded.insert(padded.end(), {7, 7, 7});
    ASSERT_TRUE(DecodeMesh(padded, "mesh", mesh, ignoredBytes, failure));
    EXPECT_EQ(ignoredBytes, 3u);
    EXPECT_EQ(TriangleSequence(mesh), TriangleSequence(TwoVertexMesh()));
}

// The reader takes the program's own check (CheckMeshFile) and its report sentence.
TEST(MeshReader, RejectsAsTheProgramDoes)
{
    Bytes outOfRange;
    Failure failure;
    ASSERT_TRUE(EncodeMesh(TwoVertexMesh(), "mesh", outOfRange, failure));
    outOfRange[outOfRange.size() - 4] = 2; // the third index of the only triangle becomes 2

    struct Case
    {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    const Case cases[] = {
        {"empty", Bytes(),
         "The mesh file \"x.mesh\" is too short for its vertex and triangle counts: it ends at byte 0, and the "
         "counts need 8 bytes"},
        {"seven bytes", Bytes(7, 0),
         "The mesh file \"x.mesh\" is too short for its vertex and triangle counts: it ends at byte 7, and the "
         "counts need 8 bytes"},
        {"ends inside the vertices", FileWithCounts(2, 0, 20),
         "The mesh file \"x.mesh\" is too short for its 2 vertices: it ends at byte 20 inside the vertex data, "
         "which runs to byte 36"},
        {"ends before the triangle count", FileWithCounts(2, 0, 36),
         "The mesh file \"x.mesh\" is too short for its triangle count: it ends at byte 36, and the count runs to "
         "byte 40"},
        {"ends inside the indices", FileWithCounts(2, 1, 44),
         "The mesh file \"x.mesh\" is too short for its 1 triangle: it ends at byte 44 inside the index data, "
         "which runs to byte 52"},
        {"counts that would wrap 32 bits", FileWithCounts(0, 0xFFFFFFFFu, 8),
         "The mesh file \"x.mesh\" has too many triangles: the count at byte 4 is 4294967295, more than the "
         "178956970 that fit in an index buffer"},
        {"largest vertex count", Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
         "The mesh file \"x.mesh\" has too many vertices: the count at byte 0 is 4294967295, more than the "
         "134217727 that fit in a vertex buffer"},
        {"index equal to the vertex count", outOfRange,
         "The mesh file \"x.mesh\" has a vertex index out of range: the index at byte 48 is 2, but the mesh has "
         "only 2 vertices"},
    };
    for (const Case& c : cases)
    {
        MeshData mesh;
        std::uint64_t ignoredBytes = 0;
        Failure caseFailure;
        EXPECT_FALSE(DecodeMesh(c.bytes, "x.mesh", mesh, ignoredBytes, caseFailure)) << c.name;
        EXPECT_EQ(caseFailure.code, ExitCode::InvalidInput) << c.name;
        EXPECT_EQ(caseFailure.message, c.message) << c.name;
    }
}

TEST(MeshFiles, ReplaceWithoutLeftovers)
{
    TemporaryDirectory directory;
    const std::string path = directory.Path("out.mesh");
    WriteTextFile(path, "an older, longer file that must disappear completely");
    Failure failure;

    ASSERT_TRUE(WriteMeshFile(path, TwoVertexMesh(), failure)) << failure.message;

    Bytes expected;
    ASSERT_TRUE(EncodeMesh(TwoVertexMesh(), "mesh", expected, failure));
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_EQ(FolderEntries(directory.Path()), std::vector<std::string>{"out.mesh"});
}

TEST(MeshFiles, ReportFileAndSystemReason)
{
    TemporaryDirectory directory;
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
    EXPECT_EQ(failure.message, "cannot open \"" + directory.Path() + "\": Is a directory");
}
} // namespace
} // namespace krvmesh::test

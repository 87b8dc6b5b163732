/*
 * Checks the mesh file checker against byte arrays built in memory, so nothing here touches a
 * disk. The first tests take valid layouts and compare the counts and offsets reported. The
 * BrokenFileCase table then breaks one rule at a time and compares the rule, the offset and the
 * counts, and a loop cuts a valid file at each shorter length. The last tests pass a check result
 * on to MeshFileProblemText and compare whole sentences, partly from a table of broken files
 * shared with the load tests.
 */
#include "graphics/MeshFile.h"

#include "shared/BrokenMeshFiles.h"
#include "support/CaseNames.h"
#include "support/MeshBytes.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using test_cases::operator<<;
using mesh_bytes::Bytes;
using mesh_bytes::Counted;
using mesh_bytes::Truncated;
using mesh_bytes::Vertices;
using mesh_bytes::WellFormed;

MeshFileCheckResult Check(const Bytes& bytes)
{
    return CheckMeshFile(bytes.data(), bytes.size());
}

// Three vertices, two triangles: the counts at bytes 0 and 52, the vertices from byte 4, the
// indices from byte 56 to the end at byte 80.
Bytes TwoTriangles()
{
    // At 16 bytes a vertex the three take 48, so the second count sits at 4 + 48 = 52. Six indices
    // of 4 bytes add 24 to 56, which makes 80.
    return WellFormed(Vertices(3), {0, 1, 2, 2, 1, 0});
}

// Valid files

TEST(MeshFileTest, GivesCountsAndOffsets)
{
    const MeshFileCheckResult result = Check(TwoTriangles());

    EXPECT_EQ(result.check, MeshFileCheck::Valid);
    EXPECT_EQ(result.vertexCount, 3u);
    EXPECT_EQ(result.triangleCount, 2u);
    EXPECT_EQ(result.vertexDataOffset, 4u);
    EXPECT_EQ(result.indexDataOffset, 56u);
    EXPECT_EQ(result.fileSize, 80u);
    EXPECT_EQ(MeshFileProblemText("data/torus.mesh", result), "");
}

// With no vertices the triangle count follows at byte 4, and the index data starts at byte 8,
// which is also the end of the file.
TEST(MeshFileTest, EightZeroBytesAreAnEmptyMesh)
{
    const MeshFileCheckResult result = Check(Bytes(8, 0));

    EXPECT_EQ(result.check, MeshFileCheck::Valid);
    EXPECT_EQ(result.vertexCount, 0u);
    EXPECT_EQ(result.triangleCount, 0u);
    EXPECT_EQ(result.vertexDataOffset, 4u);
    EXPECT_EQ(result.indexDataOffset, 8u);
}

TEST(MeshFileTest, IgnoresBytesAfterTheLastIndex)
{
    Bytes bytes = TwoTriangles();
    // Read as an index, the first four bytes would be out of range, so the check must stop after
    // the six indices that the count announces. The file size still covers the extra bytes: 80 + 7
    // = 87.
    bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x00, 0x00});

    const MeshFileCheckResult result = Check(bytes);

    EXPECT_EQ(result.check, MeshFileCheck::Valid);
    EXPECT_EQ(result.triangleCount, 2u);
    EXPECT_EQ(result.indexDataOffset, 56u);
    EXPECT_EQ(result.fileSize, 87u);
}

TEST(MeshFileTest, LastVertexIsAValidIndex)
{
    // Three vertices allow the indices 0 to 2. The row IndexEqualToTheVertexCount below covers the
    // other side of this limit.
    EXPECT_EQ(Check(Counted(3, Vertices(3), 1, {2, 2, 2})).check, MeshFileCheck::Valid);
}

// Files that break a rule

struct BrokenFileCase
{
    const char* name;
    Bytes bytes;
    MeshFileCheck check;
    // What this points at depends on the rule. For a file that ends early it is the offset the
    // file would have to reach, for an excessive count it is where that count is stored, and for a
    // bad index it is where that index is stored.
    std::uint64_t problemOffset;
    std::uint32_t vertexCount;
    // Stays 0 in the rows where the check stops before it has read the triangle count.
    std::uint32_t triangleCount;
};

class BrokenMeshFileTest : public ::testing::TestWithParam<BrokenFileCase>
{
};

TEST_P(BrokenMeshFileTest, IsRejectedWithRuleAndOffset)
{
    const BrokenFileCase& brokenFile = GetParam();

    const MeshFileCheckResult result = Check(brokenFile.bytes);

    EXPECT_EQ(result.check, brokenFile.check);
    EXPECT_EQ(result.problemOffset, brokenFile.problemOffset);
    EXPECT_EQ(result.vertexCount, brokenFile.vertexCount);
    EXPECT_EQ(result.triangleCount, brokenFile.triangleCount);
    EXPECT_EQ(result.fileSize, brokenFile.bytes.size());
}

// Offsets follow from the layout. Two vertices need 4 + 2 x 16 = 36 bytes, so a file cut at 24
// names 36. With two vertices the indices start at 40, and the third one, equal to the count, is
// at 48. The rows with the largest counts pass the limit and fail only for lack of data; their ull
// factors keep the expected offset from wrapping in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Rules, BrokenMeshFileTest,
    ::testing::Values(
        BrokenFileCase{"Empty", Bytes{}, MeshFileCheck::TooShortForCounts, 8, 0, 0},
        BrokenFileCase{"SevenBytes", Bytes(7, 0), MeshFileCheck::TooShortForCounts, 8, 0, 0},
        // 16 x 0x10000001 wraps to 16 in 32 bits: a wrapped sum would take this for complete.
        BrokenFileCase{"VertexCountWrapping32Bits", Counted(0x10000001, Vertices(1), 0, {}),
                       MeshFileCheck::TooManyVertices, 0, 0x10000001, 0},
        BrokenFileCase{"VertexCountBeyondSignedSize", Counted(kMostMeshVertices + 1, {}, 0, {}),
                       MeshFileCheck::TooManyVertices, 0, kMostMeshVertices + 1, 0},
        BrokenFileCase{"LargestVertexCount", Counted(kMostMeshVertices, {}, 0, {}), MeshFileCheck::EndsInsideVertices,
                       4 + 16ull * kMostMeshVertices, kMostMeshVertices, 0},
        BrokenFileCase{"EndsInsideTheSecondVertex", Truncated(Counted(2, Vertices(2), 0, {}), 24),
                       MeshFileCheck::EndsInsideVertices, 36, 2, 0},
        BrokenFileCase{"EndsWhereTheTriangleCountStarts", Truncated(Counted(1, Vertices(1), 0, {}), 20),
                       MeshFileCheck::EndsInsideTriangleCount, 24, 1, 0},
        BrokenFileCase{"EndsInsideTheTriangleCount", Truncated(Counted(1, Vertices(1), 0, {}), 22),
                       MeshFileCheck::EndsInsideTriangleCount, 24, 1, 0},
        // 12 x 0x15555556 wraps to 8 in 32 bits, and two indices follow.
        BrokenFileCase{"TriangleCountWrapping32Bits", Counted(0, {}, 0x15555556, {0, 0}),
                       MeshFileCheck::TooManyTriangles, 4, 0, 0x15555556},
        BrokenFileCase{"TriangleCountBeyondSignedSize", Counted(1, Vertices(1), kMostMeshTriangles + 1, {}),
                       MeshFileCheck::TooManyTriangles, 20, 1, kMostMeshTriangles + 1},
        BrokenFileCase{"LargestTriangleCount", Counted(0, {}, kMostMeshTriangles, {}), MeshFileCheck::EndsInsideIndices,
                       8 + 12ull * kMostMeshTriangles, 0, kMostMeshTriangles},
        BrokenFileCase{"EndsInsideTheSecondTriangle", Counted(3, Vertices(3), 2, {0, 1, 2, 0}),
                       MeshFileCheck::EndsInsideIndices, 80, 3, 2},
        BrokenFileCase{"IndexEqualToTheVertexCount", Counted(2, Vertices(2), 1, {0, 1, 2}),
                       MeshFileCheck::IndexOutOfRange, 48, 2, 1},
        BrokenFileCase{"LargestIndexInTheSecondTriangle", Counted(3, Vertices(3), 2, {0, 1, 2, 1, 0xFFFFFFFF, 7}),
                       MeshFileCheck::IndexOutOfRange, 72, 3, 2},
        BrokenFileCase{"AnyIndexWithoutVertices", Counted(0, {}, 1, {0, 0, 0}), MeshFileCheck::IndexOutOfRange, 8, 0,
                       1}),
    test_cases::ByName());

TEST(MeshFileTest, NamesTheFirstBadIndex)
{
    // The indices start at byte 56, so the 5 in fourth place is at 56 + 3 x 4 = 68. The 9 at byte
    // 76 is out of range too, but the first one found is reported.
    const MeshFileCheckResult result = Check(Counted(3, Vertices(3), 2, {0, 1, 2, 5, 1, 9}));

    EXPECT_EQ(result.check, MeshFileCheck::IndexOutOfRange);
    EXPECT_EQ(result.problemOffset, 68u);
    EXPECT_EQ(result.badIndex, 5u);
}

TEST(MeshFileTest, RejectsEveryShorterPrefix)
{
    const Bytes whole = TwoTriangles();
    for (std::size_t size = 0; size < whole.size(); ++size)
    {
        MeshFileCheck expected = MeshFileCheck::EndsInsideIndices;
        // The minimum of 8 bytes for both counts is tested before anything else, so sizes 4 to 7
        // give TooShortForCounts although the vertex count is complete. Each later bound is where
        // a part ends: 52 for the vertices, 56 for the triangle count.
        if (size < 8)
        {
            expected = MeshFileCheck::TooShortForCounts;
        }
        else if (size < 52)
        {
            expected = MeshFileCheck::EndsInsideVertices;
        }
        else if (size < 56)
        {
            expected = MeshFileCheck::EndsInsideTriangleCount;
        }

        EXPECT_EQ(Check(Truncated(whole, size)).check, expected) << "a file of " << size << " bytes";
    }
}

TEST(MeshFileTest, NoBytesAreTooShort)
{
    // The size has to be tested before the pointer is read. An empty Bytes need not give a null
    // pointer, so null is passed here directly.
    EXPECT_EQ(CheckMeshFile(nullptr, 0).check, MeshFileCheck::TooShortForCounts);
}

// Report texts

class MeshFileProblemTextTest : public ::testing::TestWithParam<broken_mesh_files::BrokenMeshFile>
{
};

TEST_P(MeshFileProblemTextTest, SaysWhatIsWrongWhere)
{
    const broken_mesh_files::BrokenMeshFile& file = GetParam();

    const MeshFileCheckResult result = Check(file.bytes);

    EXPECT_EQ(result.check, file.check);
    EXPECT_EQ(MeshFileProblemText(broken_mesh_files::kPath, result), file.sentence);
}

INSTANTIATE_TEST_SUITE_P(SharedTable, MeshFileProblemTextTest, ::testing::ValuesIn(broken_mesh_files::Files()),
                         test_cases::ByName());

TEST(MeshFileTest, ProblemTextKeepsThePathAsGiven)
{
    // Even an empty path keeps its pair of quotes.
    EXPECT_EQ(MeshFileProblemText("", Check(Bytes(3, 0))),
              "The mesh file \"\" is too short for its vertex and triangle counts: it ends at byte 3, and the counts "
              "need 8 bytes");
    // Spaces and backslashes go into the sentence unchanged, neither escaped nor turned into
    // forward slashes.
    EXPECT_EQ(MeshFileProblemText("C:\\a b\\floor.mesh", Check(Bytes(3, 0))),
              "The mesh file \"C:\\a b\\floor.mesh\" is too short for its vertex and triangle counts: it ends at "
              "byte 3, and the counts need 8 bytes");
}
} // namespace

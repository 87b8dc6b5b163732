/*
 * Imports model files and checks the meshes that come out. Table-driven tests take each model in
 * kModels through import, a round trip through the mesh encoding, vertex merging and the choice of
 * colours. The winding tests import mirrored, miswound or normal-less geometry, partly built here
 * as glTF or OBJ text in a temporary directory, and count the triangles that do not face outward.
 * The failure test pins exit codes and whole messages. ImportOrFail serves the tests that need
 * only the mesh, while those that look at the report or the failure call ImportModel themselves.
 */
#include "ModelImport.h"

#include "MeshReader.h"
#include "MeshWriter.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace krvmesh::test
{
namespace
{
// The largest std::size_t, which no real triangle count can reach, so it cannot be mistaken for an
// expectation.
constexpr std::size_t kUnknown = ~std::size_t{0};

// What the import must find in one model. The three ImportedModel tests share these entries, so a
// new row has to hold for all of them.
struct ModelCase
{
    // Relative to the model directory: each test passes it through ModelPath first.
    const char* path;
    std::size_t triangles; // kUnknown where the file does not tell it plainly
    // All or nothing: true demands that no vertex gets the fallback colour, false that every
    // vertex does. A model that is only partly coloured fits neither value.
    bool hasVertexColours;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing test names the model's
// path instead of dumping the bytes of the struct.
void PrintTo(const ModelCase& model, std::ostream* stream)
{
    *stream << model.path;
}

// At least one model of each format the program's content comes from (OBJ, glTF 2.0 in both
// forms, PLY in both encodings, FBX), plus models that stress merging, mirroring and bad data.
const ModelCase kModels[] = {
    {"OBJ/box.obj", 12, false},
    {"OBJ/cube_with_vertexcolors.obj", 12, true},
    {"OBJ/spider.obj", 1368, false},
    {"PLY/cube.ply", 12, false},
    {"PLY/cube_binary.ply", 12, false},
    {"PLY/Wuson.ply", 3732, false},
    {"glTF2/BoxTextured-glTF/BoxTextured.gltf", 12, false},
    {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", 12, false},
    {"glTF2/BoxBadNormals-glTF-Binary/BoxBadNormals.glb", 12, false},
    {"glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb", kUnknown, false},
    {"FBX/box.fbx", 12, true},
    {"FBX/phong_cube.fbx", 12, false},
    {"FBX/spider.fbx", 1368, false},
};

class ImportedModel : public ::testing::TestWithParam<ModelCase>
{
};

TEST_P(ImportedModel, ConvertsIntoAWellFormedMeshThatSurvivesTheFileFormat)
{
    const MeshData mesh = ImportOrFail(ModelPath(GetParam().path));

    // ASSERT ends the test here, so a malformed mesh never reaches the encoder.
    ASSERT_TRUE(IsWellFormed(mesh));
    EXPECT_GT(mesh.TriangleCount(), 0u);
    if (GetParam().triangles != kUnknown)
    {
        EXPECT_EQ(mesh.TriangleCount(), GetParam().triangles);
    }
    std::vector<std::uint8_t> bytes;
    Failure failure;
    ASSERT_TRUE(EncodeMesh(mesh, "mesh", bytes, failure)) << failure.message;
    // 8 bytes, plus 16 for each vertex and 12 for each triangle, with nothing between or after. A
    // cube with 8 vertices and 12 triangles takes 8 + 128 + 144 = 280 bytes.
    EXPECT_EQ(bytes.size(), 8 + 16 * mesh.vertices.size() + 12 * mesh.TriangleCount());
    MeshData decoded;
    // Starts at 1 so that the check for 0 also proves that DecodeMesh set it.
    std::uint64_t ignoredBytes = 1;
    ASSERT_TRUE(DecodeMesh(bytes, "mesh", decoded, ignoredBytes, failure)) << failure.message;
    EXPECT_EQ(ignoredBytes, 0u);
    EXPECT_EQ(TriangleSequence(decoded), TriangleSequence(mesh));
}

// Checks merging from both sides: no two vertices may share a key, and no vertex may be left over
// that the triangles do not use.
TEST_P(ImportedModel, JoinsEveryVertexThatPositionAndColourCannotTellApart)
{
    const MeshData mesh = ImportOrFail(ModelPath(GetParam().path));

    std::set<VertexKey> distinct;
    for (const MeshVertex& vertex : mesh.vertices)
    {
        distinct.insert(KeyOf(vertex));
    }
    // The set drops repeated keys, so it is smaller than the vertex list as soon as two vertices
    // have equal keys.
    EXPECT_EQ(distinct.size(), mesh.vertices.size());
    std::vector<bool> used(mesh.vertices.size(), false);
    for (const std::uint32_t index : mesh.indices)
    {
        used[index] = true;
    }
    EXPECT_EQ(std::count(used.begin(), used.end(), false), 0) << "unused vertices";
}

TEST_P(ImportedModel, TakesVertexColoursFromTheModelAndTheGivenColourOtherwise)
{
    const MeshColour fallback = {1, 2, 3, 4}; // a colour that none of the models uses
    const MeshData mesh = ImportOrFail(ModelPath(GetParam().path), fallback);

    const auto isFallback = [](const MeshVertex& v) { return v.r == 1 && v.g == 2 && v.b == 3 && v.a == 4; };
    // Counting exact matches on all four channels works for both kinds of model: the count must be
    // 0 or the full number of vertices, and anything between means that the two sources of colour
    // were mixed.
    const auto fallbackCount = std::count_if(mesh.vertices.begin(), mesh.vertices.end(), isFallback);
    if (GetParam().hasVertexColours)
    {
        EXPECT_EQ(fallbackCount, 0);
    }
    else
    {
        EXPECT_EQ(static_cast<std::size_t>(fallbackCount), mesh.vertices.size());
    }
}

// Runs the three tests above once for each of the 13 models, 39 tests in all.
INSTANTIATE_TEST_SUITE_P(AssimpTestModels, ImportedModel, ::testing::ValuesIn(kModels));

// Boxes from each format: closed convex solids, so every front face must point away from the rest.
class ImportedBox : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ImportedBox, HasCounterClockwiseFrontFacesSeenFromOutside)
{
    const MeshData mesh = ImportOrFail(ModelPath(GetParam()));

    // A single part shows that the faces hang together through shared vertices, as the faces of
    // one closed solid must.
    EXPECT_EQ(CountConnectedParts(mesh), 1u);
    EXPECT_EQ(CountTrianglesNotFacingOutward(mesh), 0u);
}

// These are the kModels entries with 12 triangles. The same instantiation name can serve twice
// because the fixture's name is part of the full test name.
INSTANTIATE_TEST_SUITE_P(AssimpTestModels, ImportedBox,
                         ::testing::Values("OBJ/box.obj", "OBJ/cube_with_vertexcolors.obj", "PLY/cube.ply",
                                           "PLY/cube_binary.ply", "glTF2/BoxTextured-glTF/BoxTextured.gltf",
                                           "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb",
                                           "glTF2/BoxBadNormals-glTF-Binary/BoxBadNormals.glb", "FBX/box.fbx",
                                           "FBX/phong_cube.fbx"));

TEST(ImportColours, KeepsTheModelsVertexColoursExactly)
{
    // The eight corners of OBJ/cube_with_vertexcolors.obj with their colours from the file.
    struct Corner
    {
        float x, y, z;
        double r, g, b;
    };
    const Corner corners[] = {
        {0, 0, 0, 0.48627, 0.43137, 0.47059}, {0, 0, 1, 0.09412, 0.00000, 0.47451},
        {0, 1, 0, 0.01569, 0.00000, 0.17255}, {0, 1, 1, 0.87843, 0.00000, 0.03922},
        {1, 0, 0, 0.09412, 0.78431, 0.09804}, {1, 0, 1, 0.48627, 0.03922, 0.21961},
        {1, 1, 0, 0.30588, 0.03922, 0.19608}, {1, 1, 1, 0.09020, 0.00000, 0.78431},
    };
    const MeshData mesh = ImportOrFail(ModelPath("OBJ/cube_with_vertexcolors.obj"));

    ASSERT_EQ(mesh.vertices.size(), 8u);
    for (const Corner& corner : corners)
    {
        // Exact float comparison is fine here, since 0 and 1 have exact float representations and
        // the model is imported without a transform of its own.
        const auto found =
            std::find_if(mesh.vertices.begin(), mesh.vertices.end(),
                         [&](const MeshVertex& v) { return v.x == corner.x && v.y == corner.y && v.z == corner.z; });
        // Must stop the test on a miss, because the lines below dereference the iterator.
        ASSERT_NE(found, mesh.vertices.end()) << corner.x << ' ' << corner.y << ' ' << corner.z;
        // The file's five decimals are rounded values of n/255, so the product has to be rounded
        // and not cut off: 0.48627 * 255 = 123.99885 must give 124, where truncation would give
        // 123.
        EXPECT_EQ(found->r, std::lround(corner.r * 255));
        EXPECT_EQ(found->g, std::lround(corner.g * 255));
        EXPECT_EQ(found->b, std::lround(corner.b * 255));
        EXPECT_EQ(found->a, 255);
    }
}

TEST(ImportColours, KeepsFloatColoursWithAlphaFromAPly)
{
    // The fallback differs from the expected 0, 0, 255, 255 in every channel, so falling back in
    // even one of them would show.
    const MeshData mesh = ImportOrFail(ModelPath("PLY/float-color.ply"), MeshColour{9, 9, 9, 9});

    ASSERT_EQ(mesh.TriangleCount(), 1u);
    ASSERT_EQ(mesh.vertices.size(), 3u);
    for (const MeshVertex& vertex : mesh.vertices)
    {
        EXPECT_EQ(vertex.r, 0);
        EXPECT_EQ(vertex.g, 0);
        EXPECT_EQ(vertex.b, 255);
        EXPECT_EQ(vertex.a, 255);
    }
}

TEST(ImportColours, GivesEveryVertexTheGivenColourWithItsAlphaWhenTheModelHasNone)
{
    // Alpha 64 is neither 0 nor 255, so an import that forced vertices to be opaque or fully
    // transparent would fail.
    const MeshData mesh = ImportOrFail(ModelPath("PLY/cube.ply"), MeshColour{255, 128, 0, 64});

    for (const MeshVertex& vertex : mesh.vertices)
    {
        // As ints the channels print as numbers in a failure message. The outer parentheses keep
        // the macro from splitting its argument at the commas.
        EXPECT_THAT((std::array<int, 4>{vertex.r, vertex.g, vertex.b, vertex.a}),
                    ::testing::ElementsAre(255, 128, 0, 64));
    }
}

// --- Winding ---------------------------------------------------------------------------------

// The little-endian bytes of a float or uint32, as base64 for a glTF data URI.
std::string Base64(const std::vector<std::uint8_t>& bytes)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3)
    {
        // Packs up to three bytes into 24 bits, the first one highest, with zeros for bytes past
        // the end. The single byte 0x01 gives 0x010000, whose 6-bit groups start 0, 16, and so
        // becomes "AQ==".
        const std::uint32_t chunk = std::uint32_t(bytes[i]) << 16 |
                                    (i + 1 < bytes.size() ? std::uint32_t(bytes[i + 1]) << 8 : 0u) |
                                    (i + 2 < bytes.size() ? std::uint32_t(bytes[i + 2]) : 0u);
        text += kDigits[(chunk >> 18) & 63];
        text += kDigits[(chunk >> 12) & 63];
        text += i + 1 < bytes.size() ? kDigits[(chunk >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kDigits[chunk & 63] : '=';
    }
    return text;
}

// Shifting instead of copying memory gives the same order on any host: 0x01020304 is appended as
// 04 03 02 01.
void AppendLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// A glTF 2.0 file with one unit cube (outward counter-clockwise, no normals) placed by each of
// the given node transforms, e.g. "\"scale\":[-1,1,1]".
std::string CubeGltf(const std::vector<std::string>& nodeTransforms)
{
    // Corners 0 to 3 go round the face at z = -0.5, and corner i + 4 lies straight across from
    // corner i at z = 0.5.
    const float positions[8][3] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                                   {-0.5f, 0.5f, -0.5f},  {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
                                   {0.5f, 0.5f, 0.5f},    {-0.5f, 0.5f, 0.5f}};
    // Two triangles for each face, in the order -z, +z, -y, +y, -x, +x. The first, 0 3 2, has
    // edges (0,1,0) and (1,1,0), whose cross product (0,0,-1) points out of the cube.
    const std::uint32_t indices[36] = {0, 3, 2, 0, 2, 1, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                       3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
    // Positions come first, 8 * 3 * 4 = 96 bytes, then the indices, 36 * 4 = 144. The JSON below
    // states these sizes and offsets as literals, so order and counts must change together with
    // it.
    std::vector<std::uint8_t> buffer;
    for (const auto& position : positions)
    {
        for (const float coordinate : position)
        {
            std::uint32_t bits = 0;
            // Copies the float's bit pattern; reading it through a uint32 pointer would break the
            // aliasing rules.
            std::memcpy(&bits, &coordinate, sizeof bits);
            AppendLittleEndian(buffer, bits);
        }
    }
    for (const std::uint32_t index : indices)
    {
        AppendLittleEndian(buffer, index);
    }
    std::string nodes;
    std::string nodeList;
    for (std::size_t n = 0; n < nodeTransforms.size(); ++n)
    {
        // Every node refers to mesh 0, so the cubes differ only in their transforms. An empty
        // transform gives {"mesh":0}, with no trailing comma that would make the JSON invalid.
        nodes += std::string(n == 0 ? "" : ",") + "{\"mesh\":0" +
                 (nodeTransforms[n].empty() ? "" : "," + nodeTransforms[n]) + "}";
        nodeList += (n == 0 ? "" : ",") + std::to_string(n);
    }
    return "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[" + nodeList + "]}],\"nodes\":[" +
           nodes +
           "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1}]}],"
           "\"buffers\":[{\"byteLength\":240,\"uri\":\"data:application/octet-stream;base64," +
           Base64(buffer) +
           "\"}],\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":96,\"target\":34962},"
           "{\"buffer\":0,\"byteOffset\":96,\"byteLength\":144,\"target\":34963}],"
           "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":8,\"type\":\"VEC3\","
           "\"min\":[-0.5,-0.5,-0.5],\"max\":[0.5,0.5,0.5]},"
           "{\"bufferView\":1,\"componentType\":5125,\"count\":36,\"type\":\"SCALAR\"}]}";
}

struct WindingCase
{
    const char* name;
    // One entry for each node, as JSON members without the enclosing braces.
    std::vector<std::string> nodeTransforms;
    std::size_t parts;
};

void PrintTo(const WindingCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class MirroredWithoutNormals : public ::testing::TestWithParam<WindingCase>
{
};

// A transform with a negative determinant reverses the winding, and without normals the import has
// only the transform to tell it so.
TEST_P(MirroredWithoutNormals, StaysOutwardWhateverTheSignOfTheTransformsDeterminant)
{
    TemporaryDirectory directory;
    const std::string path = directory.Path("cubes.gltf");
    WriteTextFile(path, CubeGltf(GetParam().nodeTransforms));

    const MeshData mesh = ImportOrFail(path);

    EXPECT_EQ(mesh.TriangleCount(), 12 * GetParam().nodeTransforms.size());
    EXPECT_EQ(CountConnectedParts(mesh), GetParam().parts);
    EXPECT_EQ(CountTrianglesNotFacingOutward(mesh), 0u);
}

// The determinants are 1, -1, -8 and 1, then 1 and -1 for the pair. The half turn negates two axes
// yet mirrors nothing, so it catches an import that merely looks for negative signs. The pair sits
// at x = 2 and x = -2, far enough apart for two unit cubes to stay separate parts. The lambda
// supplies test names, which GoogleTest limits to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    NodeTransforms, MirroredWithoutNormals,
    ::testing::Values(WindingCase{"Plain", {""}, 1}, WindingCase{"MirroredInX", {"\"scale\":[-1,1,1]"}, 1},
                      WindingCase{"MirroredInAllThreeAxes", {"\"scale\":[-2,-2,-2]"}, 1},
                      WindingCase{"RotatedHalfATurnNotMirrored", {"\"rotation\":[0,0,1,0]"}, 1},
                      WindingCase{"OneMeshPlacedPlainAndMirrored",
                                  {"\"translation\":[2,0,0]", "\"translation\":[-2,0,0],\"scale\":[-1,1,1]"},
                                  2}),
    [](const ::testing::TestParamInfo<WindingCase>& testInfo) { return std::string(testInfo.param.name); });

TEST(ImportWinding, TurnsMirroredMeshesWithNormalsRoundAndSaysSo)
{
    // Two of the three cubes hang under mirroring nodes (negative determinant); their normals are
    // right, their winding is not until the import turns it round.
    MeshData mesh;
    ImportReport report;
    Failure failure;
    ASSERT_TRUE(
        ImportModel(ModelPath("FBX/cubes_with_mirroring_and_pivot.fbx"), ImportOptions(), mesh, report, failure))
        << failure.message;

    // Two mirrored cubes of 12 triangles each; the plain cube and the other object must not add to
    // the count.
    EXPECT_EQ(report.turnedTriangles, 24u);
    EXPECT_EQ(report.sourceMeshCount, 4u);
    std::size_t boxes = 0;
    for (const MeshData& part : SplitIntoParts(mesh))
    {
        if (part.TriangleCount() == 12) // the cubes; the file's other object is not convex
        {
            ++boxes;
            EXPECT_EQ(CountTrianglesNotFacingOutward(part), 0u) << "box " << boxes;
        }
    }
    // Without this the loop would pass even if no part had 12 triangles and nothing had been
    // checked.
    EXPECT_EQ(boxes, 3u);
}

TEST(ImportWinding, TurnsATriangleThatTheFileWindsAgainstItsOwnNormals)
{
    // A tetrahedron whose fourth face is stored clockwise seen from outside, with outward normals.
    TemporaryDirectory directory;
    const std::string path = directory.Path("tetrahedron.obj");
    // The last face, 2 4 3, has edges (-1,0,1) and (-1,1,0) with cross product (-1,-1,-1),
    // opposite to its normal. The other three faces agree with theirs.
    WriteTextFile(path, "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
                        "vn 0 0 -1\nvn 0 -1 0\nvn -1 0 0\nvn 0.57735 0.57735 0.57735\n"
                        "f 1//1 3//1 2//1\nf 1//2 2//2 4//2\nf 1//3 4//3 3//3\nf 2//4 4//4 3//4\n");
    MeshData mesh;
    ImportReport report;
    Failure failure;

    ASSERT_TRUE(ImportModel(path, ImportOptions(), mesh, report, failure)) << failure.message;

    // Exactly one: the import must judge each triangle by itself and not turn the whole mesh.
    EXPECT_EQ(report.turnedTriangles, 1u);
    EXPECT_EQ(mesh.TriangleCount(), 4u);
    EXPECT_EQ(CountTrianglesNotFacingOutward(mesh), 0u);
}

TEST(ImportWinding, KeepsTheFilesWindingWhereNormalsAreMissingOrZero)
{
    // BoxBadNormals has two triangles with zero normals; box.obj and cube.ply have no normals.
    for (const char* model : {"glTF2/BoxBadNormals-glTF-Binary/BoxBadNormals.glb", "OBJ/box.obj", "PLY/cube.ply"})
    {
        MeshData mesh;
        ImportReport report;
        Failure failure;
        ASSERT_TRUE(ImportModel(ModelPath(model), ImportOptions(), mesh, report, failure)) << failure.message;
        // With nothing turned, the outward check below tests the winding as the file gives it.
        EXPECT_EQ(report.turnedTriangles, 0u) << model;
        EXPECT_EQ(CountTrianglesNotFacingOutward(mesh), 0u) << model;
    }
}

// --- Failures --------------------------------------------------------------------------------

TEST(ImportFailures, ReportTheFileTheReasonAndTheKindOfFailure)
{
    TemporaryDirectory directory;
    WriteTextFile(directory.Path("garbage.xyz"), "this is not a model\n");
    WriteTextFile(directory.Path("point.obj"), "v 1 1 1\nv 1 1 1\nv 1 1 1\nf 1 2 3\n");
    struct Case
    {
        std::string path;
        ExitCode code;
        std::string message;
    };
    const std::string missing = directory.Path("missing.obj");
    const std::string garbage = directory.Path("garbage.xyz");
    const std::string infinite = ModelPath("glTF2/BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb");
    const std::string points = ModelPath("OBJ/testpoints.obj");
    // The first two cases fail on opening and give InputOutput; the rest can be opened but hold
    // nothing usable and give InvalidInput. Messages are compared whole, including the wording of
    // the operating system and of Assimp, so a change in either shows up here.
    const Case cases[] = {
        {missing, ExitCode::InputOutput, "cannot open \"" + missing + "\": No such file or directory"},
        {directory.Path(), ExitCode::InputOutput, "cannot open \"" + directory.Path() + "\": Is a directory"},
        {garbage, ExitCode::InvalidInput,
         "cannot import \"" + garbage + "\": No suitable reader found for the file format of file \"" + garbage +
             "\"."},
        {points, ExitCode::InvalidInput, "cannot import \"" + points + "\": No meshes remaining"},
        {infinite, ExitCode::InvalidInput, "\"" + infinite + "\" has a vertex position that is not a finite number"},
    };
    for (const Case& c : cases)
    {
        MeshData mesh;
        ImportReport report;
        Failure failure;
        // EXPECT rather than ASSERT, so one wrong case does not hide the results of the others.
        EXPECT_FALSE(ImportModel(c.path, ImportOptions(), mesh, report, failure)) << c.path;
        EXPECT_EQ(failure.code, c.code) << c.path;
        EXPECT_EQ(failure.message, c.message);
    }
}
} // namespace
} // namespace krvmesh::test

#include "ModelImport.h"

#include "IsolatedImport.h"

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
constexpr std::size_t kUnknown = ~std::size_t{0};

// Where a model's colours come from.
enum class Colours
{
    Vertex,   // its vertex colours
    Material, // its materials' colours
    Given     // --colour: neither of them
};

struct ModelCase
{
    const char* path;
    std::size_t triangles; // kUnknown where the file does not tell it plainly
    Colours colours;
};

void PrintTo(const ModelCase& model, std::ostream* stream)
{
    *stream << model.path;
}

// At least one model of each format the program's content comes from (OBJ, glTF 2.0 in both
// forms, PLY in both encodings, FBX), plus models that stress merging, mirroring and bad data.
// (OBJ/box.obj names a material that no .mtl file defines: Assimp gives it its default grey.)
const ModelCase kModels[] = {
    {"OBJ/box.obj", 12, Colours::Material},
    {"OBJ/cube_with_vertexcolors.obj", 12, Colours::Vertex},
    {"OBJ/spider.obj", 1368, Colours::Material},
    {"OBJ/WusonOBJ.obj", 3732, Colours::Given},
    {"PLY/cube.ply", 12, Colours::Given},
    {"PLY/cube_binary.ply", 12, Colours::Given},
    {"PLY/Wuson.ply", 3732, Colours::Given},
    {"STL/Spider_ascii.stl", 1368, Colours::Given},
    {"glTF2/BoxTextured-glTF/BoxTextured.gltf", 12, Colours::Material},
    {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", 12, Colours::Material},
    {"glTF2/BoxBadNormals-glTF-Binary/BoxBadNormals.glb", 12, Colours::Material},
    {"glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb", kUnknown, Colours::Material},
    {"FBX/box.fbx", 12, Colours::Vertex},
    {"FBX/phong_cube.fbx", 12, Colours::Material},
    {"FBX/spider.fbx", 1368, Colours::Material},
};

class ImportedModel : public ::testing::TestWithParam<ModelCase>
{
};

TEST_P(ImportedModel, ConvertsToAWellFormedMesh)
{
    const MeshData mesh = ImportOrFail(ModelPath(GetParam().path));

    ASSERT_TRUE(IsWellFormed(mesh));
    EXPECT_GT(mesh.TriangleCount(), 0u);
    if (GetParam().triangles != kUnknown)
    {
        EXPECT_EQ(mesh.TriangleCount(), GetParam().triangles);
    }
    std::vector<std::uint8_t> bytes;
    std::string problem;
    ASSERT_TRUE(EncodeCheckedMeshFile(mesh, "mesh", bytes, &problem)) << problem;
    EXPECT_EQ(bytes.size(), 8 + 16 * mesh.vertices.size() + 12 * mesh.TriangleCount());
    MeshData decoded;
    std::uint64_t ignoredBytes = 1;
    ASSERT_TRUE(DecodeCheckedMeshFile(bytes.data(), bytes.size(), "mesh", decoded, &problem, &ignoredBytes)) << problem;
    EXPECT_EQ(ignoredBytes, 0u);
    EXPECT_EQ(TriangleSequence(decoded), TriangleSequence(mesh));
}

TEST_P(ImportedModel, JoinsIndistinguishableVertices)
{
    const MeshData mesh = ImportOrFail(ModelPath(GetParam().path));

    std::set<VertexKey> distinct;
    for (const Vertex& vertex : mesh.vertices)
    {
        distinct.insert(KeyOf(vertex));
    }
    EXPECT_EQ(distinct.size(), mesh.vertices.size());
    std::vector<bool> used(mesh.vertices.size(), false);
    for (const std::uint32_t index : mesh.indices)
    {
        used[index] = true;
    }
    EXPECT_EQ(std::count(used.begin(), used.end(), false), 0) << "unused vertices";
}

TEST_P(ImportedModel, PrefersVertexThenMaterialColours)
{
    const MeshColour fallback = {1, 2, 3, 4}; // a colour that none of the models uses
    MeshData mesh;
    ImportOptions options;
    options.fallbackColour = fallback;
    ImportReport report;
    Failure failure;
    ASSERT_TRUE(ImportModel(ModelPath(GetParam().path), options, mesh, report, failure)) << failure.message;

    const auto isFallback = [](const Vertex& v) { return v.r == 1 && v.g == 2 && v.b == 3 && v.a == 4; };
    const auto fallbackCount = std::count_if(mesh.vertices.begin(), mesh.vertices.end(), isFallback);
    const std::uint32_t meshes = report.sourceMeshCount;
    switch (GetParam().colours)
    {
    case Colours::Vertex:
        EXPECT_EQ(fallbackCount, 0);
        EXPECT_EQ(report.vertexColouredMeshCount, meshes);
        break;
    case Colours::Material:
        EXPECT_EQ(fallbackCount, 0);
        EXPECT_EQ(report.materialColouredMeshCount, meshes);
        break;
    case Colours::Given:
        EXPECT_EQ(static_cast<std::size_t>(fallbackCount), mesh.vertices.size());
        EXPECT_EQ(report.vertexColouredMeshCount + report.materialColouredMeshCount, 0u);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(AssimpTestModels, ImportedModel, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<ModelCase>& testInfo)
                         { return ModelCaseName(testInfo.param.path); });

// Boxes from each format: closed convex solids, so every front face must point away from the rest.
class ImportedBox : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ImportedBox, FacesOutwardCounterClockwise)
{
    const MeshData mesh = ImportOrFail(ModelPath(GetParam()));

    EXPECT_EQ(CountConnectedParts(mesh), 1u);
    EXPECT_EQ(CountTrianglesNotFacingOutward(mesh), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    AssimpTestModels, ImportedBox,
    ::testing::Values("OBJ/box.obj", "OBJ/cube_with_vertexcolors.obj", "PLY/cube.ply", "PLY/cube_binary.ply",
                      "glTF2/BoxTextured-glTF/BoxTextured.gltf", "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb",
                      "glTF2/BoxBadNormals-glTF-Binary/BoxBadNormals.glb", "FBX/box.fbx", "FBX/phong_cube.fbx"),
    [](const ::testing::TestParamInfo<const char*>& testInfo) { return ModelCaseName(testInfo.param); });

TEST(ImportColours, KeepsVertexColoursExactly)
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
        const auto found =
            std::find_if(mesh.vertices.begin(), mesh.vertices.end(),
                         [&](const Vertex& v) { return v.x == corner.x && v.y == corner.y && v.z == corner.z; });
        ASSERT_NE(found, mesh.vertices.end()) << corner.x << ' ' << corner.y << ' ' << corner.z;
        EXPECT_EQ(found->r, std::lround(corner.r * 255));
        EXPECT_EQ(found->g, std::lround(corner.g * 255));
        EXPECT_EQ(found->b, std::lround(corner.b * 255));
        EXPECT_EQ(found->a, 255);
    }
}

TEST(ImportColours, KeepsPlyFloatColoursAndAlpha)
{
    const MeshData mesh = ImportOrFail(ModelPath("PLY/float-color.ply"), MeshColour{9, 9, 9, 9});

    ASSERT_EQ(mesh.TriangleCount(), 1u);
    ASSERT_EQ(mesh.vertices.size(), 3u);
    for (const Vertex& vertex : mesh.vertices)
    {
        EXPECT_EQ(vertex.r, 0);
        EXPECT_EQ(vertex.g, 0);
        EXPECT_EQ(vertex.b, 255);
        EXPECT_EQ(vertex.a, 255);
    }
}

// The distinct colours of a mesh's vertices.
std::set<std::array<int, 4>> ColoursOf(const MeshData& mesh)
{
    std::set<std::array<int, 4>> colours;
    for (const Vertex& v : mesh.vertices)
    {
        colours.insert({v.r, v.g, v.b, v.a});
    }
    return colours;
}

using Rgba = std::array<int, 4>;

// A colour of 0 to 1 from a material, as the bytes the import makes of it.
Rgba Bytes(double r, double g, double b, double a = 1.0)
{
    return {int(std::lround(r * 255)), int(std::lround(g * 255)), int(std::lround(b * 255)), int(std::lround(a * 255))};
}

TEST(ImportColours, TakesObjMtlDiffuseColours)
{
    // The Kd lines of OBJ/spider.mtl; Brusttex, BeinTex and Augentex share 0.8 grey.
    const Rgba skin = Bytes(0.827451, 0.792157, 0.772549);
    const Rgba grey = Bytes(0.8, 0.8, 0.8);
    const Rgba abdomen = Bytes(0.690196, 0.639216, 0.615686);
    for (const char* model : {"OBJ/spider.obj", "FBX/spider.fbx"})
    {
        EXPECT_EQ(ColoursOf(ImportOrFail(ModelPath(model), MeshColour{1, 2, 3, 4})),
                  (std::set<Rgba>{skin, grey, abdomen}))
            << model;
    }
}

TEST(ImportColours, TakesGltfBaseColours)
{
    // BoxBadNormals' one material "Red"; the engine's eight materials, of seven colours.
    EXPECT_EQ(ColoursOf(ImportOrFail(ModelPath("glTF2/BoxBadNormals-glTF-Binary/BoxBadNormals.glb"))),
              (std::set<Rgba>{Bytes(0.8, 0, 0)}));
    EXPECT_EQ(ColoursOf(ImportOrFail(ModelPath("glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb"))),
              (std::set<Rgba>{Bytes(0, 0, 0.85), Bytes(0.85, 0.561, 0), Bytes(0.85, 0, 0), Bytes(0.85, 0.85, 0.85),
                              Bytes(0, 0, 0), Bytes(0, 0.425, 0.425), Bytes(0, 0.561, 0.85)}));
}

TEST(ImportColours, TakesFbxDiffuseAndOpacity)
{
    // phong_cube.fbx's material "phong1": diffuse 0.5, 0.25, 0.25 and opacity 0.5.
    EXPECT_EQ(ColoursOf(ImportOrFail(ModelPath("FBX/phong_cube.fbx"))), (std::set<Rgba>{Bytes(0.5, 0.25, 0.25, 0.5)}));
}

TEST(ImportColours, PrefersVertexToMaterialColours)
{
    // FBX/box.fbx has vertex colours of 250, 215, 99 and a material of diffuse 0.992157, 0.92549,
    // 0.65098 (253, 236, 166).
    EXPECT_EQ(ColoursOf(ImportOrFail(ModelPath("FBX/box.fbx"))), (std::set<Rgba>{{250, 215, 99, 255}}));
}

TEST(ImportColours, GivesTheGivenColourWhenNone)
{
    const MeshData mesh = ImportOrFail(ModelPath("PLY/cube.ply"), MeshColour{255, 128, 0, 64});

    for (const Vertex& vertex : mesh.vertices)
    {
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

void AppendLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// A glTF 2.0 file with one unit cube (outward counter-clockwise, no normals) placed by each of
// the given node transforms, e.g. "\"scale\":[-1,1,1]".
// `material`, when not empty, is the JSON of the mesh's one material.
std::string CubeGltf(const std::vector<std::string>& nodeTransforms, const std::string& material = "")
{
    const float positions[8][3] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                                   {-0.5f, 0.5f, -0.5f},  {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
                                   {0.5f, 0.5f, 0.5f},    {-0.5f, 0.5f, 0.5f}};
    const std::uint32_t indices[36] = {0, 3, 2, 0, 2, 1, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                       3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
    std::vector<std::uint8_t> buffer;
    for (const auto& position : positions)
    {
        for (const float coordinate : position)
        {
            std::uint32_t bits = 0;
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
        nodes += std::string(n == 0 ? "" : ",") + "{\"mesh\":0" +
                 (nodeTransforms[n].empty() ? "" : "," + nodeTransforms[n]) + "}";
        nodeList += (n == 0 ? "" : ",") + std::to_string(n);
    }
    return "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[" + nodeList + "]}],\"nodes\":[" +
           nodes + "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1" +
           (material.empty() ? "" : ",\"material\":0") + "}]}]," +
           (material.empty() ? "" : "\"materials\":[" + material + "],") +
           "\"buffers\":[{\"byteLength\":240,\"uri\":\"data:application/octet-stream;base64," + Base64(buffer) +
           "\"}],\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":96,\"target\":34962},"
           "{\"buffer\":0,\"byteOffset\":96,\"byteLength\":144,\"target\":34963}],"
           "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":8,\"type\":\"VEC3\","
           "\"min\":[-0.5,-0.5,-0.5],\"max\":[0.5,0.5,0.5]},"
           "{\"bufferView\":1,\"componentType\":5125,\"count\":36,\"type\":\"SCALAR\"}]}";
}

struct WindingCase
{
    const char* name;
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

TEST_P(MirroredWithoutNormals, StaysOutwardWhateverTheSign)
{
    TemporaryDirectory directory;
    const std::string path = directory.Path("cubes.gltf");
    WriteTextFile(path, CubeGltf(GetParam().nodeTransforms));

    const MeshData mesh = ImportOrFail(path);

    EXPECT_EQ(mesh.TriangleCount(), 12 * GetParam().nodeTransforms.size());
    EXPECT_EQ(CountConnectedParts(mesh), GetParam().parts);
    EXPECT_EQ(CountTrianglesNotFacingOutward(mesh), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    NodeTransforms, MirroredWithoutNormals,
    ::testing::Values(WindingCase{"Plain", {""}, 1}, WindingCase{"MirroredInX", {"\"scale\":[-1,1,1]"}, 1},
                      WindingCase{"MirroredInAllThreeAxes", {"\"scale\":[-2,-2,-2]"}, 1},
                      WindingCase{"RotatedHalfATurnNotMirrored", {"\"rotation\":[0,0,1,0]"}, 1},
                      WindingCase{"OneMeshPlacedPlainAndMirrored",
                                  {"\"translation\":[2,0,0]", "\"translation\":[-2,0,0],\"scale\":[-1,1,1]"},
                                  2}),
    [](const ::testing::TestParamInfo<WindingCase>& testInfo) { return std::string(testInfo.param.name); });

TEST(ImportColours, TakesGltfAlphaOnlyIfNotOpaque)
{
    TemporaryDirectory directory;
    struct Case
    {
        const char* material;
        Rgba colour;
    };
    const Case cases[] = {
        {R"({"name":"Blend","alphaMode":"BLEND","pbrMetallicRoughness":{"baseColorFactor":[0,0.5,1,0.5]}})",
         Bytes(0, 0.5, 1, 0.5)},
        {R"({"name":"Opaque","pbrMetallicRoughness":{"baseColorFactor":[0,0.5,1,0.5]}})", Bytes(0, 0.5, 1, 1)},
    };
    for (const Case& c : cases)
    {
        const std::string path = directory.Path("cube.gltf");
        WriteTextFile(path, CubeGltf({""}, c.material));

        EXPECT_EQ(ColoursOf(ImportOrFail(path, MeshColour{1, 2, 3, 4})), (std::set<Rgba>{c.colour})) << c.material;
    }
}

// Imports and fails the current test when that fails.
MeshData ImportWithReport(const std::string& path, ImportReport& report)
{
    MeshData mesh;
    Failure failure;
    EXPECT_TRUE(ImportModel(path, ImportOptions(), mesh, report, failure)) << path << ": " << failure.message;
    return mesh;
}

TEST(ImportWinding, TurnsMirroredMeshesOutward)
{
    // Two of the three cubes hang under mirroring nodes (negative determinant): their normals are
    // right, their winding is not until the import turns it round. Of the file's two other,
    // rounded, closed objects, the file winds one inward against its normals.
    ImportReport report;
    const MeshData mesh = ImportWithReport(ModelPath("FBX/cubes_with_mirroring_and_pivot.fbx"), report);

    EXPECT_EQ(report.sourceMeshCount, 4u);
    EXPECT_EQ(report.orientation.closedParts, 5u);
    EXPECT_EQ(report.orientation.openParts, 0u);
    EXPECT_EQ(report.orientation.turnedOutward, 24u + 192u);
    std::size_t boxes = 0;
    for (const MeshData& part : SplitIntoParts(mesh))
    {
        EXPECT_GT(SignedVolume(part), 0.0);
        if (part.TriangleCount() == 12) // the cubes; the other objects are not convex
        {
            ++boxes;
            EXPECT_EQ(CountTrianglesNotFacingOutward(part), 0u) << "box " << boxes;
        }
    }
    EXPECT_EQ(boxes, 3u);
}

TEST(ImportWinding, SetsClosedPartsOutward)
{
    // The same spider twice: the STL file's facet normals contradict its winding on every facet.
    // Its 14 closed parts come out as the OBJ file's do, facing outward; its 4 open parts follow
    // the normals, as open parts must.
    ImportReport objReport;
    ImportReport stlReport;
    const MeshData obj = ImportWithReport(ModelPath("OBJ/spider.obj"), objReport);
    const MeshData stl = ImportWithReport(ModelPath("STL/Spider_ascii.stl"), stlReport);

    for (const auto* report : {&objReport, &stlReport})
    {
        EXPECT_EQ(report->orientation.closedParts, 14u);
        EXPECT_EQ(report->orientation.openParts, 4u);
        EXPECT_EQ(report->orientation.turnedOutward, 0u);
    }
    EXPECT_EQ(stlReport.orientation.turnedToNormals, 256u);
    std::size_t closedParts = 0;
    for (const MeshData* mesh : {&obj, &stl})
    {
        for (const MeshData& part : SplitIntoParts(*mesh))
        {
            if (part.TriangleCount() == 80 || part.TriangleCount() == 98 || part.TriangleCount() == 42)
            {
                ++closedParts;
                EXPECT_GT(SignedVolume(part), 0.0) << part.TriangleCount() << " triangles";
            }
        }
    }
    EXPECT_EQ(closedParts, 28u);
}

struct TetrahedronCase
{
    const char* name;
    const char* faces; // OBJ face lines over the corners 1 to 4 and the normals 1 to 4
    std::uint32_t closedParts;
    std::uint64_t turnedOutward;
    std::uint64_t turnedToNormals;
};

void PrintTo(const TetrahedronCase& c, std::ostream* stream)
{
    *stream << c.name;
}

class ImportedTetrahedron : public ::testing::TestWithParam<TetrahedronCase>
{
};

// A tetrahedron at the corners 0, x, y and z; the normals 1 to 3 point outward from the faces
// on the planes z = 0, y = 0 and x = 0, normal 4 outward from the slanted face, normals 5 to 8
// inward.
TEST_P(ImportedTetrahedron, FacesOutwardOrByNormals)
{
    TemporaryDirectory directory;
    const std::string path = directory.Path("tetrahedron.obj");
    WriteTextFile(path, std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
                                    "vn 0 0 -1\nvn 0 -1 0\nvn -1 0 0\nvn 0.57735 0.57735 0.57735\n"
                                    "vn 0 0 1\nvn 0 1 0\nvn 1 0 0\nvn -0.57735 -0.57735 -0.57735\n") +
                            GetParam().faces);
    ImportReport report;

    const MeshData mesh = ImportWithReport(path, report);

    EXPECT_EQ(report.orientation.closedParts, GetParam().closedParts);
    EXPECT_EQ(report.orientation.openParts, 1u - GetParam().closedParts);
    EXPECT_EQ(report.orientation.turnedOutward, GetParam().turnedOutward);
    EXPECT_EQ(report.orientation.turnedToNormals, GetParam().turnedToNormals);
    EXPECT_EQ(CountTrianglesNotFacingOutward(mesh), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    WindingRules, ImportedTetrahedron,
    ::testing::Values(TetrahedronCase{"ClosedWithOneFaceWrong",
                                      "f 1//1 3//1 2//1\nf 1//2 2//2 4//2\nf 1//3 4//3 3//3\nf 2//4 4//4 3//4\n", 1, 1,
                                      0},
                      TetrahedronCase{"ClosedWithEveryNormalInward",
                                      "f 1//5 3//5 2//5\nf 1//6 2//6 4//6\nf 1//7 4//7 3//7\nf 2//8 3//8 4//8\n", 1, 0,
                                      0},
                      TetrahedronCase{"ClosedInsideOutNoNormals", "f 1 2 3\nf 1 4 2\nf 1 3 4\nf 2 4 3\n", 1, 4, 0},
                      TetrahedronCase{"OpenWithOneFaceAgainstNormals",
                                      "f 1//1 3//1 2//1\nf 1//2 2//2 4//2\nf 2//4 4//4 3//4\n", 0, 0, 1}),
    [](const ::testing::TestParamInfo<TetrahedronCase>& testInfo) { return std::string(testInfo.param.name); });

TEST(ImportWinding, SheetFollowsItsNormals)
{
    // A square as two triangles on each side, split along different diagonals, so that every edge
    // is shared by two triangles; it encloses no volume. Both sides are stored clockwise seen from
    // above: the lower one as its normals say, the upper one against them.
    TemporaryDirectory directory;
    const std::string path = directory.Path("sheet.obj");
    WriteTextFile(path, "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\nvn 0 0 -1\n"
                        "f 1//1 3//1 2//1\nf 1//1 4//1 3//1\nf 1//2 4//2 2//2\nf 2//2 4//2 3//2\n");
    ImportReport report;

    const MeshData mesh = ImportWithReport(path, report);

    EXPECT_EQ(report.orientation.closedParts, 0u);
    EXPECT_EQ(report.orientation.turnedToNormals, 2u);
    std::size_t facingUp = 0;
    for (std::size_t t = 0; t < mesh.TriangleCount(); ++t)
    {
        const Vertex& a = mesh.vertices[mesh.indices[3 * t]];
        const Vertex& b = mesh.vertices[mesh.indices[3 * t + 1]];
        const Vertex& c = mesh.vertices[mesh.indices[3 * t + 2]];
        facingUp += (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) > 0 ? 1 : 0;
    }
    EXPECT_EQ(facingUp, 2u);
}

TEST(ImportWinding, KeepsRightWinding)
{
    // BoxBadNormals has two triangles with zero normals; box.obj and cube.ply have no normals.
    for (const char* model : {"glTF2/BoxBadNormals-glTF-Binary/BoxBadNormals.glb", "OBJ/box.obj", "PLY/cube.ply"})
    {
        ImportReport report;
        const MeshData mesh = ImportWithReport(ModelPath(model), report);
        EXPECT_EQ(report.orientation.turnedOutward + report.orientation.turnedToNormals, 0u) << model;
        EXPECT_EQ(CountTrianglesNotFacingOutward(mesh), 0u) << model;
    }
}

// --- Many vertices at one position ----------------------------------------------------------

// Without normals in the file every triangle corner becomes a vertex of its own, so each apex of
// the double cone is 5,000 vertices at one position: Assimp's vertex joining, whose time grows
// with the square of that, is left out, and the vertices come out joined all the same.
TEST(ImportVertexJoin, LeavesOutAssimpsJoinForABusyPosition)
{
    TemporaryDirectory directory;
    const MeshData cone = DoubleCone(5000);
    WritePly(directory.Path("bare.ply"), cone, PlyNormals::None);
    WritePly(directory.Path("normals.ply"), cone, PlyNormals::AwayFromTheOrigin);
    const std::string note = "  note: 5000 vertices share one position, too many for Assimp's vertex joining (its "
                             "time grows with their square): only vertices equal in position and colour were "
                             "joined\n";

    const RunResult bare = RunCommand({"import", directory.Path("bare.ply"), directory.Path("bare.mesh")});
    const RunResult normals = RunCommand({"import", directory.Path("normals.ply"), directory.Path("normals.mesh")});

    ASSERT_EQ(bare.exitCode, 0) << bare.err;
    ASSERT_EQ(normals.exitCode, 0) << normals.err;
    EXPECT_THAT(bare.out,
                ::testing::HasSubstr("\n  winding: 1 closed part faces outward by its volume (0 triangles turned "
                                     "round)\n" +
                                     note));
    EXPECT_THAT(normals.out, ::testing::Not(::testing::HasSubstr("note:")));
    const MeshData joined = ReadMeshOrFail(directory.Path("bare.mesh"));
    EXPECT_EQ(joined.vertices.size(), 5002u);
    EXPECT_EQ(joined.TriangleCount(), 10000u);
    EXPECT_EQ(TriangleSet(joined), TriangleSet(ReadMeshOrFail(directory.Path("normals.mesh"))));
    EXPECT_EQ(TriangleSet(joined), TriangleSet(cone));
}

// --- Failures --------------------------------------------------------------------------------

TEST(ImportFailures, ReportFileReasonAndKind)
{
    TemporaryDirectory directory;
    WriteTextFile(directory.Path("garbage.xyz"), "this is not a model\n");
    WriteTextFile(directory.Path("point.obj"), "v 1 1 1\nv 1 1 1\nv 1 1 1\nf 1 2 3\n");
    WriteTextFile(directory.Path("lines.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2\nl 2 3\np 1\n");
    struct Case
    {
        std::string path;
        ExitCode code;
        std::string message;
    };
    const std::string missing = directory.Path("missing.obj");
    const std::string lines = directory.Path("lines.obj");
    const std::string garbage = directory.Path("garbage.xyz");
    const std::string infinite = ModelPath("glTF2/BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb");
    const std::string points = ModelPath("OBJ/testpoints.obj");
    const Case cases[] = {
        {missing, ExitCode::InputOutput, "cannot open \"" + missing + "\": No such file or directory"},
        {directory.Path(), ExitCode::InputOutput, "cannot open \"" + directory.Path() + "\": Is a directory"},
        {garbage, ExitCode::InvalidInput,
         "cannot import \"" + garbage + "\": No suitable reader found for the file format of file \"" + garbage +
             "\"."},
        {points, ExitCode::InvalidInput, "\"" + points + "\" holds no triangles"},
        {lines, ExitCode::InvalidInput, "\"" + lines + "\" holds no triangles"},
        {infinite, ExitCode::InvalidInput, "\"" + infinite + "\" has a vertex position that is not a finite number"},
    };
    for (const Case& c : cases)
    {
        MeshData mesh;
        ImportReport report;
        Failure failure;
        EXPECT_FALSE(ImportModel(c.path, ImportOptions(), mesh, report, failure)) << c.path;
        EXPECT_EQ(failure.code, c.code) << c.path;
        EXPECT_EQ(failure.message, c.message);
    }
}
TEST(ImportFailures, DropPointsAndLinesBesideTriangles)
{
    TemporaryDirectory directory;
    const std::string model = directory.Path("mixed.obj");
    WriteTextFile(model, "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 5 5\nv 6 6 6\np 4\nl 4 5\nf 1 2 3\n");
    MeshData mesh;
    ImportReport report;
    Failure failure;

    ASSERT_TRUE(ImportModel(model, ImportOptions(), mesh, report, failure)) << failure.message;

    EXPECT_EQ(report.sourceMeshCount, 1u);
    EXPECT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(mesh.TriangleCount(), 1u);
}

// A count in a PLY header that no memory holds: Assimp's reader reserves room for it at once and
// fails with std::bad_alloc. The program runs with 1 GiB of address space, which it needs far
// less than, so the allocation fails also where the system would promise any amount of memory.
// NOTE: GCC says that a sanitiser is on with __SANITIZE_ADDRESS__, clang 14 only through
// __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KRVMESH_TESTS_UNDER_A_SANITISER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KRVMESH_TESTS_UNDER_A_SANITISER 1
#endif
#endif

TEST(ImportFailures, CorruptCountsRunOutOfMemory)
{
#if defined(KRVMESH_TESTS_UNDER_A_SANITISER)
    GTEST_SKIP() << "a sanitiser's shadow memory does not fit in a limited address space";
#endif
    TemporaryDirectory directory;
    const std::string header = "ply\nformat ascii 1.0\n";
    const std::string vertex = "property float x\nproperty float y\nproperty float z\n";
    const std::string face = "property list uchar int vertex_indices\nend_header\n";
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"vertices.ply", header + "element vertex 4000000000\n" + vertex + "element face 1\n" + face +
                             "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"},
        {"faces.ply", header + "element vertex 3\n" + vertex + "element face 4000000000\n" + face +
                          "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"},
    };
    ProgramLimits limits;
    limits.addressSpaceBytes = std::uint64_t{1} << 30;
    for (const auto& c : cases)
    {
        const std::string model = directory.Path(c.name);
        WriteTextFile(model, c.text);

        const RunResult result = RunProgram({"import", model, directory.Path("out.mesh")}, limits);

        EXPECT_EQ(result.exitCode, static_cast<int>(ExitCode::Internal)) << c.name;
        EXPECT_EQ(result.err, "krvmesh import: cannot import \"" + model +
                                  "\": the model needs more memory than can be had (the importer may take 2048 MiB: "
                                  "see --memory-limit)\n");
        EXPECT_FALSE(FileExists(directory.Path("out.mesh")));
    }
}

// Assimp's own invalid/OutOfMemory.off: without a limit its reader grows by some 1.5 GB a second
// to about 16 GB before it gives up; the importer's default limit ends it at once. A real model
// fails the same way under a limit that is too small for it.
TEST(ImportFailures, PastTheMemoryLimitRunOutOfMemoryAtOnce)
{
#if defined(KRVMESH_TESTS_UNDER_A_SANITISER)
    GTEST_SKIP() << "under AddressSanitizer a failed allocation ends the process with its report instead of "
                    "throwing std::bad_alloc";
#endif
    TemporaryDirectory directory;
    const struct
    {
        std::string model;
        std::vector<std::string> options;
        const char* limit;
    } cases[] = {
        {ModelPath("invalid/OutOfMemory.off"), {}, "2048"},
        {ModelPath("OBJ/spider.obj"), {"--memory-limit", "1"}, "1"},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> arguments = {"import", c.model, directory.Path("out.mesh")};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());

        const RunResult result = RunCommand(arguments);

        EXPECT_EQ(result.exitCode, static_cast<int>(ExitCode::Internal)) << c.model;
        EXPECT_EQ(result.err, "krvmesh import: cannot import \"" + c.model +
                                  "\": the model needs more memory than can be had (the importer may take " + c.limit +
                                  " MiB: see --memory-limit)\n");
        EXPECT_FALSE(FileExists(directory.Path("out.mesh")));
    }
}

// --- The import in a child process ----------------------------------------------------------

class RecordingProgress : public ProgressSink
{
public:
    void Update(double fraction) noexcept override { fractions.push_back(fraction); }
    std::vector<double> fractions;
};

TEST(IsolatedImport, MatchesAnImportInProcess)
{
    // The engine's mesh is some 2.4 MB, far more than a pipe holds at once.
    const std::string model = ModelPath("glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb");
    MeshData here;
    MeshData there;
    ImportReport hereReport;
    ImportReport thereReport;
    Failure failure;
    RecordingProgress progress;
    ASSERT_TRUE(ImportModel(model, ImportOptions(), here, hereReport, failure)) << failure.message;

    ASSERT_TRUE(
        ImportModelIsolated(model, ImportOptions(), ImporterLimits{60.0}, there, thereReport, failure, &progress, 0.9))
        << failure.message;

    EXPECT_EQ(TriangleSequence(there), TriangleSequence(here));
    EXPECT_EQ(there.indices, here.indices);
    EXPECT_EQ(std::memcmp(&thereReport, &hereReport, sizeof hereReport), 0);
    ASSERT_FALSE(progress.fractions.empty());
    EXPECT_TRUE(std::is_sorted(progress.fractions.begin(), progress.fractions.end()));
    EXPECT_EQ(progress.fractions.back(), 0.9);
}

TEST(IsolatedImport, HandsBackTheImportsFailure)
{
    TemporaryDirectory directory;
    const std::string missing = directory.Path("missing.obj");
    const std::string points = ModelPath("OBJ/testpoints.obj");
    const struct
    {
        std::string path;
        ExitCode code;
        std::string message;
    } cases[] = {
        {missing, ExitCode::InputOutput, "cannot open \"" + missing + "\": No such file or directory"},
        {points, ExitCode::InvalidInput, "\"" + points + "\" holds no triangles"},
    };
    for (const auto& c : cases)
    {
        MeshData mesh;
        ImportReport report;
        Failure failure;
        EXPECT_FALSE(ImportModelIsolated(c.path, ImportOptions(), ImporterLimits{60.0}, mesh, report, failure));
        EXPECT_EQ(failure.code, c.code);
        EXPECT_EQ(failure.message, c.message);
    }
}
} // namespace
} // namespace krvmesh::test

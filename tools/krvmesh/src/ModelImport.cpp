#include "ModelImport.h"

#include "ToolFiles.h"
#include "MeshOrientation.h"
#include "MeshWriter.h"

#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/GltfMaterial.h>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace krvmesh
{
namespace
{
// How far each stage moves the progress line, as fractions of the import's share.
constexpr double kReadShare = 0.6;
constexpr double kPreTransformShare = 0.8;
constexpr double kMergeShare = 0.9;

// Hands Assimp's progress reports (fractions from 0 to 1 of one ReadFile or ApplyPostProcessing
// call) on to our progress line, mapped into the range of the stage that is running.
class ImportProgressHandler : public Assimp::ProgressHandler
{
public:
    explicit ImportProgressHandler(ProgressSink* progress) : m_progress(progress) {}

    void SetRange(double start, double end)
    {
        m_start = start;
        m_end = end;
    }

    bool Update(float percentage) override
    {
        if (m_progress != nullptr && percentage >= 0.0f)
        {
            m_progress->Update(m_start + (m_end - m_start) * std::min(1.0, static_cast<double>(percentage)));
        }
        return true; // never abort
    }

private:
    ProgressSink* m_progress;
    double m_start = 0.0;
    double m_end = 0.0;
};

aiVector3D TriangleNormal(const aiVector3D& p0, const aiVector3D& p1, const aiVector3D& p2)
{
    aiVector3D normal = (p1 - p0) ^ (p2 - p0);
    const ai_real length = normal.Length();
    // A degenerate triangle gets any unit normal: which side it faces cannot matter, and a zero
    // normal would turn into NaN where Assimp normalises transformed normals.
    return length > 0 ? normal / length : aiVector3D(0, 0, 1);
}

// Frees the per-vertex data that we do not read and that would no longer match the vertex count
// once GiveFaceNormals has given every corner a vertex of its own.
void DropUnusedVertexData(aiMesh& mesh)
{
    for (unsigned int set = 0; set < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++set)
    {
        delete[] mesh.mTextureCoords[set];
        mesh.mTextureCoords[set] = nullptr;
        mesh.mNumUVComponents[set] = 0;
    }
    for (unsigned int set = 1; set < AI_MAX_NUMBER_OF_COLOR_SETS; ++set)
    {
        delete[] mesh.mColors[set];
        mesh.mColors[set] = nullptr;
    }
    delete[] mesh.mTangents;
    mesh.mTangents = nullptr;
    delete[] mesh.mBitangents;
    mesh.mBitangents = nullptr;
    for (unsigned int bone = 0; bone < mesh.mNumBones; ++bone)
    {
        delete mesh.mBones[bone];
    }
    delete[] mesh.mBones;
    mesh.mBones = nullptr;
    mesh.mNumBones = 0;
    for (unsigned int animMesh = 0; animMesh < mesh.mNumAnimMeshes; ++animMesh)
    {
        delete mesh.mAnimMeshes[animMesh];
    }
    delete[] mesh.mAnimMeshes;
    mesh.mAnimMeshes = nullptr;
    mesh.mNumAnimMeshes = 0;
}

// Gives a mesh without normals one normal per triangle corner, taken from the winding that the
// file stores, in the mesh's own space. The pre-transform step then carries these normals through
// each node's transform (with its inverse transpose, as it does for normals from the file), so
// that under a mirroring node, which reverses the winding of what it places, the normals still
// point to the side the file meant as the front, and the winding rule of open parts turns those
// triangles round (closed parts are set outward by their volume, whatever their normals).
// Each corner gets a vertex of its own because the triangles around a shared vertex need
// different normals; Assimp's vertex joining and our final join merge them again.
// Allocates everything before it changes the mesh, so a failed allocation leaves it as it was.
void GiveFaceNormals(aiMesh& mesh)
{
    std::size_t cornerCount = 0;
    for (unsigned int f = 0; f < mesh.mNumFaces; ++f)
    {
        cornerCount += mesh.mFaces[f].mNumIndices;
    }
    if (cornerCount > std::numeric_limits<unsigned int>::max())
    {
        // Cannot happen after the triangle limit check (3 x 178,956,970 corners at most); kept so
        // that the counts below can never wrap.
        throw std::bad_alloc();
    }
    std::unique_ptr<aiVector3D[]> positions(new aiVector3D[cornerCount]);
    std::unique_ptr<aiVector3D[]> normals(new aiVector3D[cornerCount]);
    std::unique_ptr<aiColor4D[]> colours(mesh.mColors[0] != nullptr ? new aiColor4D[cornerCount] : nullptr);

    unsigned int corner = 0;
    for (unsigned int f = 0; f < mesh.mNumFaces; ++f)
    {
        aiFace& face = mesh.mFaces[f];
        const aiVector3D normal =
            face.mNumIndices >= 3 ? TriangleNormal(mesh.mVertices[face.mIndices[0]], mesh.mVertices[face.mIndices[1]],
                                                   mesh.mVertices[face.mIndices[2]])
                                  : aiVector3D(0, 0, 1);
        for (unsigned int k = 0; k < face.mNumIndices; ++k, ++corner)
        {
            const unsigned int source = face.mIndices[k];
            positions[corner] = mesh.mVertices[source];
            normals[corner] = normal;
            if (colours)
            {
                colours[corner] = mesh.mColors[0][source];
            }
            face.mIndices[k] = corner;
        }
    }

    DropUnusedVertexData(mesh);
    delete[] mesh.mVertices;
    mesh.mVertices = positions.release();
    mesh.mNormals = normals.release();
    if (colours)
    {
        delete[] mesh.mColors[0];
        mesh.mColors[0] = colours.release();
    }
    mesh.mNumVertices = corner;
}

// The winding rule of open parts (see OrientTriangles): a triangle's front is the side its
// corners' normals point to. True when the normals (summed over the three corners) point to the
// side from which the corners run clockwise. This undoes a winding that a mirroring transform or
// a format's own convention reversed, and also fixes single triangles that a file stores against
// its own normals. False for degenerate triangles, and for normals that cancel out or are not
// numbers: those triangles keep the order the file gives.
bool FacesAwayFromItsNormals(const aiMesh& mesh, unsigned int a, unsigned int b, unsigned int c)
{
    const aiVector3D& p0 = mesh.mVertices[a];
    const aiVector3D& p1 = mesh.mVertices[b];
    const aiVector3D& p2 = mesh.mVertices[c];
    const double e1x = double(p1.x) - p0.x, e1y = double(p1.y) - p0.y, e1z = double(p1.z) - p0.z;
    const double e2x = double(p2.x) - p0.x, e2y = double(p2.y) - p0.y, e2z = double(p2.z) - p0.z;
    const double fx = e1y * e2z - e1z * e2y;
    const double fy = e1z * e2x - e1x * e2z;
    const double fz = e1x * e2y - e1y * e2x;
    const aiVector3D n = mesh.mNormals[a] + mesh.mNormals[b] + mesh.mNormals[c];
    const double dot = fx * n.x + fy * n.y + fz * n.z;
    return dot < 0.0; // false for NaN
}

std::uint8_t ColourByte(ai_real component)
{
    if (!(component > 0)) // also NaN
    {
        return 0;
    }
    return static_cast<std::uint8_t>(std::lround(std::min<double>(component, 1.0) * 255.0));
}

bool IsFinite(const aiVector3D& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The colour of a mesh's material, where the model gives one: the glTF base colour, or else the
// diffuse colour, with alpha from the material's opacity (glTF: from the base colour unless the
// material is opaque). Materials that Assimp makes up for meshes that have none give no colour:
// they are named AI_DEFAULT_MATERIAL_NAME ("DefaultMaterial"), "%%%DEFAULT" by the 3DS importer,
// or have no name (PLY, STL and glTF).
bool MaterialColour(const aiScene& scene, const aiMesh& mesh, aiColor4D& colour)
{
    if (mesh.mMaterialIndex >= scene.mNumMaterials || scene.mMaterials[mesh.mMaterialIndex] == nullptr)
    {
        return false;
    }
    const aiMaterial& material = *scene.mMaterials[mesh.mMaterialIndex];
    aiString name;
    material.Get(AI_MATKEY_NAME, name);
    const std::string materialName = name.C_Str();
    if (materialName.empty() || materialName == AI_DEFAULT_MATERIAL_NAME || materialName == "%%%DEFAULT")
    {
        return false;
    }
    if (material.Get(AI_MATKEY_BASE_COLOR, colour) == AI_SUCCESS)
    {
        aiString alphaMode;
        if (material.Get(AI_MATKEY_GLTF_ALPHAMODE, alphaMode) != AI_SUCCESS || alphaMode == aiString("OPAQUE"))
        {
            colour.a = 1;
        }
        return true;
    }
    if (material.Get(AI_MATKEY_COLOR_DIFFUSE, colour) != AI_SUCCESS)
    {
        return false;
    }
    ai_real opacity = 1;
    if (material.Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS)
    {
        colour.a = opacity;
    }
    return true;
}

MeshColour ColourBytes(const aiColor4D& colour)
{
    MeshColour bytes;
    bytes.r = ColourByte(colour.r);
    bytes.g = ColourByte(colour.g);
    bytes.b = ColourByte(colour.b);
    bytes.a = ColourByte(colour.a);
    return bytes;
}

// Where a mesh's colours come from: its vertex colours, else its material's colour, else the
// --colour colour.
enum class ColourSource
{
    Vertices,
    Material,
    Fallback
};

ColourSource ColourSourceOf(const aiScene& scene, const aiMesh& mesh)
{
    aiColor4D ignored;
    if (mesh.HasVertexColors(0))
    {
        return ColourSource::Vertices;
    }
    return MaterialColour(scene, mesh, ignored) ? ColourSource::Material : ColourSource::Fallback;
}

// Appends one mesh of the scene: its vertices with their colours, and its triangles with their
// corners in the file's order, each with a flag saying whether it faces away from its normals.
bool AppendMesh(const aiScene& scene, const aiMesh& source, const std::string& path, const ImportOptions& options,
                MeshData& mesh, std::vector<bool>& facesAwayFromNormals, Failure& failure)
{
    const std::uint32_t base = static_cast<std::uint32_t>(mesh.vertices.size());
    const bool vertexColoured = source.HasVertexColors(0);
    aiColor4D materialColour;
    const MeshColour meshColour = !vertexColoured && MaterialColour(scene, source, materialColour)
                                      ? ColourBytes(materialColour)
                                      : options.fallbackColour;
    for (unsigned int v = 0; v < source.mNumVertices; ++v)
    {
        const aiVector3D& p = source.mVertices[v];
        if (!IsFinite(p))
        {
            return Fail(failure, ExitCode::InvalidInput,
                        Quoted(path) + " has a vertex position that is not a finite number");
        }
        const MeshColour colour = vertexColoured ? ColourBytes(source.mColors[0][v]) : meshColour;
        Vertex vertex;
        vertex.x = static_cast<float>(p.x);
        vertex.y = static_cast<float>(p.y);
        vertex.z = static_cast<float>(p.z);
        vertex.r = colour.r;
        vertex.g = colour.g;
        vertex.b = colour.b;
        vertex.a = colour.a;
        mesh.vertices.push_back(vertex);
    }
    for (unsigned int f = 0; f < source.mNumFaces; ++f)
    {
        const aiFace& face = source.mFaces[f];
        if (face.mNumIndices != 3)
        {
            continue; // points and lines were sorted out already; nothing else is drawable
        }
        for (unsigned int k = 0; k < 3; ++k)
        {
            mesh.indices.push_back(base + face.mIndices[k]);
        }
        facesAwayFromNormals.push_back(
            source.HasNormals() &&
            FacesAwayFromItsNormals(source, face.mIndices[0], face.mIndices[1], face.mIndices[2]));
    }
    return true;
}

bool NoTriangles(const std::string& path, Failure& failure)
{
    return Fail(failure, ExitCode::InvalidInput, Quoted(path) + " holds no triangles");
}

bool OutOfMemory(const std::string& path, ImportReport& report, Failure& failure)
{
    report.ranOutOfMemory = 1;
    return Fail(failure, ExitCode::Internal,
                "cannot import " + Quoted(path) + ": the model needs more memory than can be had");
}

// Assimp catches what its importers and steps throw and keeps it; a failed allocation (a corrupt
// count is enough) is told apart from a malformed file by that exception, not by its text.
// NOTE: some importers (glTF 2.0) catch the std::bad_alloc themselves and hand on only its what(),
// as the error string with no exception kept: that text means the same.
bool FailedImport(const Assimp::Importer& importer, const std::string& path, ImportReport& report, Failure& failure)
{
    if (!importer.GetException() && std::string(importer.GetErrorString()) == std::bad_alloc().what())
    {
        return OutOfMemory(path, report, failure);
    }
    if (const std::exception_ptr& exception = importer.GetException())
    {
        try
        {
            std::rethrow_exception(exception);
        }
        catch (const std::bad_alloc&)
        {
            return OutOfMemory(path, report, failure);
        }
        catch (...)
        {
        }
    }
    return Fail(failure, ExitCode::InvalidInput, "cannot import " + Quoted(path) + ": " + importer.GetErrorString());
}

bool HoldsTriangles(const aiScene& scene)
{
    for (unsigned int m = 0; m < scene.mNumMeshes; ++m)
    {
        if ((scene.mMeshes[m]->mPrimitiveTypes & aiPrimitiveType_TRIANGLE) != 0 && scene.mMeshes[m]->mNumFaces > 0)
        {
            return true;
        }
    }
    return false;
}

// Merges all meshes of the scene into one and gives every triangle its front side (see
// OrientTriangles).
bool MergeMeshes(const aiScene& scene, const std::string& path, const ImportOptions& options, MeshData& mesh,
                 ImportReport& report, Failure& failure)
{
    std::uint64_t vertexTotal = 0;
    std::uint64_t triangleTotal = 0;
    for (unsigned int m = 0; m < scene.mNumMeshes; ++m)
    {
        vertexTotal += scene.mMeshes[m]->mNumVertices;
        triangleTotal += scene.mMeshes[m]->mNumFaces;
    }
    if (!CheckMeshLimits(Quoted(path), vertexTotal, triangleTotal, failure))
    {
        return false;
    }
    mesh.vertices.clear();
    mesh.indices.clear();
    mesh.vertices.reserve(static_cast<std::size_t>(vertexTotal));
    mesh.indices.reserve(static_cast<std::size_t>(3 * triangleTotal));
    std::vector<bool> facesAwayFromNormals;
    facesAwayFromNormals.reserve(static_cast<std::size_t>(triangleTotal));
    for (unsigned int m = 0; m < scene.mNumMeshes; ++m)
    {
        if (!AppendMesh(scene, *scene.mMeshes[m], path, options, mesh, facesAwayFromNormals, failure))
        {
            return false;
        }
    }
    if (mesh.indices.empty())
    {
        return NoTriangles(path, failure);
    }
    OrientTriangles(mesh, facesAwayFromNormals, report.orientation);
    return true;
}

// Assimp's vertex joining (aiProcess_JoinIdenticalVertices) looks each vertex up in a hash map
// keyed by its position alone, among the distinct vertices found at that position so far: its
// time grows with the square of the number of vertices at one position that differ in a normal,
// a texture coordinate or a colour. That is a few for an ordinary mesh, but as many as its
// triangles for a fan without normals of its own (GiveFaceNormals gives each corner its own), or
// for a few kilobytes of glTF nodes that place one mesh many times around a point. Past a budget
// of the sum of the squared counts (2^24, or 32 per vertex for larger meshes; every corner of a
// mesh with a normal per triangle makes about 6 per vertex), the step is left out: JoinEqualVertices
// still joins the vertices equal in position and colour, which is all that the .mesh file keeps.
constexpr std::uint64_t kLeastJoinBudget = std::uint64_t{1} << 24;
constexpr std::uint64_t kJoinBudgetPerVertex = 32;

struct CoincidentVertices
{
    std::uint64_t sumOfSquares = 0; // over the positions of each mesh, the squared vertex count there
    std::uint32_t largest = 0;      // the most vertices at one position of one mesh
};

// A position's bits, with -0 taken as +0 as Assimp's hash takes them (std::hash<float>).
std::uint64_t PositionKey(const aiVector3D& p)
{
    std::uint64_t key = 0;
    for (const ai_real component : {p.x, p.y, p.z})
    {
        const float value = component == 0 ? 0.0f : static_cast<float>(component);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        key = key * 0x9E3779B97F4A7C15ull + bits;
    }
    return key;
}

// Counted through sorted position keys: two positions that share a key count as one, which can
// only overstate the cost.
CoincidentVertices MeasureCoincidentVertices(const aiScene& scene)
{
    CoincidentVertices measured;
    std::vector<std::uint64_t> keys;
    for (unsigned int m = 0; m < scene.mNumMeshes; ++m)
    {
        const aiMesh& mesh = *scene.mMeshes[m];
        keys.resize(mesh.mNumVertices);
        for (unsigned int v = 0; v < mesh.mNumVertices; ++v)
        {
            keys[v] = PositionKey(mesh.mVertices[v]);
        }
        std::sort(keys.begin(), keys.end());
        for (std::size_t run = 0; run < keys.size();)
        {
            std::size_t end = run + 1;
            while (end < keys.size() && keys[end] == keys[run])
            {
                ++end;
            }
            const std::uint64_t count = end - run;
            measured.sumOfSquares += count * count;
            measured.largest = std::max(measured.largest, static_cast<std::uint32_t>(count));
            run = end;
        }
    }
    return measured;
}

std::uint64_t JoinBudget(const aiScene& scene)
{
    std::uint64_t vertexCount = 0;
    for (unsigned int m = 0; m < scene.mNumMeshes; ++m)
    {
        vertexCount += scene.mMeshes[m]->mNumVertices;
    }
    return std::max(kLeastJoinBudget, kJoinBudgetPerVertex * vertexCount);
}

// Joins vertices that are equal in our vertex format (position and colour bytes): Assimp's
// joining also compares normals and texture coordinates, which the .mesh format does not keep.
// Keeps the vertices in order of first use and drops vertices that no triangle uses.
void JoinEqualVertices(MeshData& mesh)
{
    std::vector<unsigned int> remap(mesh.vertices.size());
    const std::size_t uniqueCount =
        meshopt_generateVertexRemap(remap.data(), mesh.indices.data(), mesh.indices.size(), mesh.vertices.data(),
                                    mesh.vertices.size(), sizeof(Vertex));
    std::vector<Vertex> joined(uniqueCount);
    meshopt_remapVertexBuffer(joined.data(), mesh.vertices.data(), mesh.vertices.size(), sizeof(Vertex), remap.data());
    std::vector<std::uint32_t> indices(mesh.indices.size());
    meshopt_remapIndexBuffer(indices.data(), mesh.indices.data(), mesh.indices.size(), remap.data());
    mesh.vertices = std::move(joined);
    mesh.indices = std::move(indices);
}

bool ImportModelUnguarded(const std::string& path, const ImportOptions& options, MeshData& mesh, ImportReport& report,
                          Failure& failure, ProgressSink* progress, double progressEnd)
{
    if (!tool_files::CheckReadableFile(path, failure))
    {
        return false;
    }
    report = ImportReport();

    Assimp::Importer importer;
    ImportProgressHandler* handler = new ImportProgressHandler(progress);
    importer.SetProgressHandler(handler); // the importer owns and deletes it

    handler->SetRange(0.0, kReadShare * progressEnd);
    const aiScene* scene =
        importer.ReadFile(path, aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_ValidateDataStructure);
    if (scene == nullptr)
    {
        return FailedImport(importer, path, report, failure);
    }
    // The meshes of points and lines go only now: had the sorting step dropped them, a model of
    // nothing else would fail with Assimp's "No meshes remaining" instead of our sentence.
    if (!HoldsTriangles(*scene))
    {
        return NoTriangles(path, failure);
    }
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    scene = importer.ApplyPostProcessing(aiProcess_SortByPType);
    if (scene == nullptr)
    {
        return FailedImport(importer, path, report, failure);
    }
    report.sourceMeshCount = scene->mNumMeshes;
    // Checked here already because a mesh without normals gets a vertex per triangle corner below.
    std::uint64_t triangleTotal = 0;
    for (unsigned int m = 0; m < scene->mNumMeshes; ++m)
    {
        triangleTotal += scene->mMeshes[m]->mNumFaces;
    }
    if (!CheckMeshLimits(Quoted(path), 0, triangleTotal, failure))
    {
        return false;
    }
    // NOTE: Assimp hands the scene out as const, but it is an ordinary object that the importer
    // owns and that ApplyPostProcessing changes in place; we add normals to it between the two
    // calls, before the node transforms are applied (see GiveFaceNormals).
    aiScene& editableScene = const_cast<aiScene&>(*scene);
    for (unsigned int m = 0; m < editableScene.mNumMeshes; ++m)
    {
        aiMesh& source = *editableScene.mMeshes[m];
        switch (ColourSourceOf(editableScene, source))
        {
        case ColourSource::Vertices:
            ++report.vertexColouredMeshCount;
            break;
        case ColourSource::Material:
            ++report.materialColouredMeshCount;
            break;
        case ColourSource::Fallback:
            break;
        }
        if (!source.HasNormals())
        {
            GiveFaceNormals(source);
        }
    }

    handler->SetRange(kReadShare * progressEnd, kPreTransformShare * progressEnd);
    scene = importer.ApplyPostProcessing(aiProcess_PreTransformVertices);
    if (scene == nullptr)
    {
        return FailedImport(importer, path, report, failure);
    }
    const CoincidentVertices coincident = MeasureCoincidentVertices(*scene);
    if (coincident.sumOfSquares > JoinBudget(*scene))
    {
        report.mostVerticesAtOnePosition = coincident.largest;
    }
    else
    {
        scene = importer.ApplyPostProcessing(aiProcess_JoinIdenticalVertices);
        if (scene == nullptr)
        {
            return FailedImport(importer, path, report, failure);
        }
    }
    if (!MergeMeshes(*scene, path, options, mesh, report, failure))
    {
        return false;
    }
    if (progress != nullptr)
    {
        progress->Update(kMergeShare * progressEnd);
    }
    JoinEqualVertices(mesh);
    if (progress != nullptr)
    {
        progress->Update(progressEnd);
    }
    return true;
}
} // namespace

bool ImportModel(const std::string& path, const ImportOptions& options, MeshData& mesh, ImportReport& report,
                 Failure& failure, ProgressSink* progress, double progressEnd)
{
    try
    {
        return ImportModelUnguarded(path, options, mesh, report, failure, progress, progressEnd);
    }
    catch (const std::bad_alloc&)
    {
        return OutOfMemory(path, report, failure);
    }
    catch (const std::exception& exception)
    {
        return Fail(failure, ExitCode::Internal,
                    "unexpected failure while importing " + Quoted(path) + ": " + exception.what());
    }
}
} // namespace krvmesh

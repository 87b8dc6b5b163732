#include "ModelImport.h"

#include "FileAccess.h"

#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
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
    explicit ImportProgressHandler(Progress* progress) : m_progress(progress) {}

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
    Progress* m_progress;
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
// point to the side the file meant as the front, and FaceTheNormals turns those triangles round.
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

// The winding rule: a triangle's front is the side its corners' normals point to. When the
// normals (summed over the three corners) point to the side from which the corners run
// clockwise, the triangle is turned round by swapping two corners. This undoes a winding that a
// mirroring transform or a format's own convention reversed, and also fixes single triangles
// that a file stores against its own normals. Degenerate triangles, and triangles whose normals
// cancel out or are not numbers, keep the order the file gives.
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

    for (unsigned int m = 0; m < scene.mNumMeshes; ++m)
    {
        const aiMesh& source = *scene.mMeshes[m];
        const std::uint32_t base = static_cast<std::uint32_t>(mesh.vertices.size());
        const bool coloured = source.HasVertexColors(0);
        for (unsigned int v = 0; v < source.mNumVertices; ++v)
        {
            const aiVector3D& p = source.mVertices[v];
            if (!IsFinite(p))
            {
                return Fail(failure, ExitCode::InvalidInput,
                            Quoted(path) + " has a vertex position that is not a finite number");
            }
            MeshVertex vertex;
            vertex.x = static_cast<float>(p.x);
            vertex.y = static_cast<float>(p.y);
            vertex.z = static_cast<float>(p.z);
            if (coloured)
            {
                const aiColor4D& colour = source.mColors[0][v];
                vertex.r = ColourByte(colour.r);
                vertex.g = ColourByte(colour.g);
                vertex.b = ColourByte(colour.b);
                vertex.a = ColourByte(colour.a);
            }
            else
            {
                vertex.r = options.fallbackColour.r;
                vertex.g = options.fallbackColour.g;
                vertex.b = options.fallbackColour.b;
                vertex.a = options.fallbackColour.a;
            }
            mesh.vertices.push_back(vertex);
        }
        for (unsigned int f = 0; f < source.mNumFaces; ++f)
        {
            const aiFace& face = source.mFaces[f];
            if (face.mNumIndices != 3)
            {
                continue; // points and lines were sorted out already; nothing else is drawable
            }
            unsigned int corners[3] = {face.mIndices[0], face.mIndices[1], face.mIndices[2]};
            if (source.HasNormals() && FacesAwayFromItsNormals(source, corners[0], corners[1], corners[2]))
            {
                std::swap(corners[1], corners[2]);
                ++report.turnedTriangles;
            }
            for (const unsigned int corner : corners)
            {
                mesh.indices.push_back(base + corner);
            }
        }
    }
    if (mesh.indices.empty())
    {
        return Fail(failure, ExitCode::InvalidInput, Quoted(path) + " holds no triangles");
    }
    return true;
}

// Joins vertices that are equal in our vertex format (position and colour bytes): Assimp's
// joining also compares normals and texture coordinates, which the .mesh format does not keep.
// Keeps the vertices in order of first use and drops vertices that no triangle uses.
void JoinEqualVertices(MeshData& mesh)
{
    std::vector<unsigned int> remap(mesh.vertices.size());
    const std::size_t uniqueCount =
        meshopt_generateVertexRemap(remap.data(), mesh.indices.data(), mesh.indices.size(), mesh.vertices.data(),
                                    mesh.vertices.size(), sizeof(MeshVertex));
    std::vector<MeshVertex> joined(uniqueCount);
    meshopt_remapVertexBuffer(joined.data(), mesh.vertices.data(), mesh.vertices.size(), sizeof(MeshVertex),
                              remap.data());
    std::vector<std::uint32_t> indices(mesh.indices.size());
    meshopt_remapIndexBuffer(indices.data(), mesh.indices.data(), mesh.indices.size(), remap.data());
    mesh.vertices = std::move(joined);
    mesh.indices = std::move(indices);
}

bool ImportModelUnguarded(const std::string& path, const ImportOptions& options, MeshData& mesh, ImportReport& report,
                          Failure& failure, Progress* progress, double progressEnd)
{
    if (!CheckReadableFile(path, failure))
    {
        return false;
    }
    report = ImportReport();

    Assimp::Importer importer;
    ImportProgressHandler* handler = new ImportProgressHandler(progress);
    importer.SetProgressHandler(handler); // the importer owns and deletes it
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);

    handler->SetRange(0.0, kReadShare * progressEnd);
    const aiScene* scene =
        importer.ReadFile(path, aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_ValidateDataStructure);
    if (scene == nullptr)
    {
        return Fail(failure, ExitCode::InvalidInput,
                    "cannot import " + Quoted(path) + ": " + importer.GetErrorString());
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
        report.colouredMeshCount += source.HasVertexColors(0) ? 1u : 0u;
        if (!source.HasNormals())
        {
            GiveFaceNormals(source);
        }
    }

    handler->SetRange(kReadShare * progressEnd, kPreTransformShare * progressEnd);
    scene = importer.ApplyPostProcessing(aiProcess_PreTransformVertices | aiProcess_JoinIdenticalVertices);
    if (scene == nullptr)
    {
        return Fail(failure, ExitCode::InvalidInput,
                    "cannot import " + Quoted(path) + ": " + importer.GetErrorString());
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
                 Failure& failure, Progress* progress, double progressEnd)
{
    try
    {
        return ImportModelUnguarded(path, options, mesh, report, failure, progress, progressEnd);
    }
    catch (const std::bad_alloc&)
    {
        return Fail(failure, ExitCode::Internal, "out of memory while importing " + Quoted(path));
    }
    catch (const std::exception& exception)
    {
        return Fail(failure, ExitCode::Internal,
                    "unexpected failure while importing " + Quoted(path) + ": " + exception.what());
    }
}
} // namespace krvmesh

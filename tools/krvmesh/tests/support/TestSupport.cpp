/*
 * Gives the krvmesh tests their common tools: it runs commands inside the test process or as a
 * separate program, builds and stores sample meshes, and reduces meshes and images to values that
 * are easy to compare. Loading helpers record a test failure and still return a mesh, so a caller
 * carries on after a bad file. Triangle comparisons go from vertex bytes to keys to an ordered or
 * unordered collection. The checks on connected parts all rest on one grouping of triangles by
 * shared positions, and they index the vertices directly, so the mesh must be well formed first.
 */
#include "TestSupport.h"

#include "CommandLine.h"
#include "MeshReader.h"
#include "ModelImport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <sstream>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace krvmesh::test
{
std::string ModelPath(const std::string& relative)
{
    return std::string(KRVMESH_TEST_MODELS_DIR) + "/" + relative;
}

// Turns a model path into a name that GoogleTest accepts: "PLY/cube.ply" becomes "CubePly". Other
// characters are dropped, and the next letter or digit after them starts a new word. Without a
// slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is used.
std::string ModelCaseName(const std::string& relative)
{
    std::string name;
    bool wordStarts = true;
    for (const char character : relative.substr(relative.find_last_of('/') + 1))
    {
        // std::isalnum and std::toupper are undefined for negative values, which a plain char can
        // hold for bytes above 127.
        const unsigned char byte = static_cast<unsigned char>(character);
        if (std::isalnum(byte) == 0)
        {
            wordStarts = true;
            continue;
        }
        name += wordStarts ? static_cast<char>(std::toupper(byte)) : character;
        wordStarts = false;
    }
    return name;
}

// The old folder is saved before the change. If the change throws, the object never exists and its
// destructor does not run, but then there is nothing to undo.
WorkingDirectory::WorkingDirectory(const std::string& path) : m_previous(std::filesystem::current_path())
{
    std::filesystem::current_path(path);
}

WorkingDirectory::~WorkingDirectory()
{
    // The overload with an error code is used because an exception leaving a destructor would end
    // the test program.
    std::error_code ignored;
    std::filesystem::current_path(m_previous, ignored);
}

RunResult RunCommand(const std::vector<std::string>& arguments)
{
    std::ostringstream out;
    std::ostringstream err;
    Console console{out, err, false};
    RunResult result;
    result.exitCode = RunKrvMesh(arguments, console);
    result.out = out.str();
    result.err = err.str();
    return result;
}

RunResult RunProgram(const std::vector<std::string>& arguments, const ProgramLimits& limits)
{
    return tool_tests::RunProgram(KRVMESH_PROGRAM, arguments, limits);
}

// Builds two cones joined at a ring: vertices 0 and 1 are the tips and the ring starts at 2, so
// there are segments + 2 vertices and 2 * segments triangles. It takes at least 3 segments to
// enclose a volume.
MeshData DoubleCone(std::uint32_t segments)
{
    MeshData mesh;
    mesh.vertices.push_back({0.0f, 0.0f, 1.0f, 255, 255, 255, 255});
    mesh.vertices.push_back({0.0f, 0.0f, -1.0f, 255, 255, 255, 255});
    for (std::uint32_t k = 0; k < segments; ++k)
    {
        const double angle = 6.283185307179586 * k / segments;
        mesh.vertices.push_back({float(std::cos(angle)), float(std::sin(angle)), 0.0f, 255, 255, 255, 255});
    }
    for (std::uint32_t k = 0; k < segments; ++k)
    {
        const std::uint32_t here = 2 + k;
        // The remainder closes the ring: with 4 segments, k = 3 gives here = 5 and next = 2.
        const std::uint32_t next = 2 + (k + 1) % segments;
        // The lower triangle takes the ring edge in the opposite direction, so that both triangles
        // face outward.
        mesh.indices.insert(mesh.indices.end(), {0, here, next, 1, next, here});
    }
    return mesh;
}

// Only positions, triangles and, if asked for, normals are written; the vertex colours are lost,
// so an importer has to find a colour elsewhere.
void WritePly(const std::string& path, const MeshData& mesh, PlyNormals normals)
{
    const bool withNormals = normals == PlyNormals::AwayFromTheOrigin;
    std::ostringstream text;
    text << "ply\nformat ascii 1.0\nelement vertex " << mesh.vertices.size()
         << "\nproperty float x\nproperty float y\nproperty float z\n"
         << (withNormals ? "property float nx\nproperty float ny\nproperty float nz\n" : "") << "element face "
         << mesh.TriangleCount() << "\nproperty list uchar int vertex_indices\nend_header\n";
    // Nine significant digits are enough to read every float back exactly; the stream's default of
    // six is not.
    text.precision(9);
    for (const Vertex& v : mesh.vertices)
    {
        text << v.x << ' ' << v.y << ' ' << v.z;
        if (withNormals)
        {
            // The position itself serves as the normal. It points away from the origin but is not
            // scaled to length 1.
            text << ' ' << v.x << ' ' << v.y << ' ' << v.z;
        }
        text << '\n';
    }
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
    {
        text << "3 " << mesh.indices[i] << ' ' << mesh.indices[i + 1] << ' ' << mesh.indices[i + 2] << '\n';
    }
    WriteTextFile(path, text.str());
}

MeshData ImportOrFail(const std::string& path, const MeshColour& fallback)
{
    MeshData mesh;
    ImportOptions options;
    options.fallbackColour = fallback;
    ImportReport report;
    Failure failure;
    if (!ImportModel(path, options, mesh, report, failure))
    {
        // ADD_FAILURE lets the function go on, whereas a fatal assertion needs a function that
        // returns void. The caller gets whatever the mesh holds at that point.
        ADD_FAILURE() << "importing " << path << " failed: " << failure.message;
    }
    return mesh;
}

MeshData ReadMeshOrFail(const std::string& path)
{
    MeshData mesh;
    std::uint64_t ignoredBytes = 0;
    Failure failure;
    if (!ReadMeshFile(path, mesh, ignoredBytes, failure))
    {
        ADD_FAILURE() << "reading " << path << " failed: " << failure.message;
    }
    // A file that reads well but has bytes which the reader ignored also fails the test.
    EXPECT_EQ(ignoredBytes, 0u) << path;
    return mesh;
}

bool IsWellFormed(const MeshData& mesh)
{
    return CheckMeshData(mesh).check == MeshDataCheck::Valid;
}

// The key is made of raw bytes, so vertices match only when they are the same to the bit: 0.0f and
// -0.0f give different keys although they compare equal as numbers.
VertexKey KeyOf(const Vertex& vertex)
{
    VertexKey key;
    std::memcpy(key.data(), &vertex, key.size());
    return key;
}

std::vector<TriangleKey> TriangleSequence(const MeshData& mesh)
{
    std::vector<TriangleKey> triangles;
    for (std::size_t t = 0; t < mesh.TriangleCount(); ++t)
    {
        triangles.push_back({KeyOf(mesh.vertices[mesh.indices[3 * t]]), KeyOf(mesh.vertices[mesh.indices[3 * t + 1]]),
                             KeyOf(mesh.vertices[mesh.indices[3 * t + 2]])});
    }
    return triangles;
}

std::multiset<TriangleKey> TriangleSet(const MeshData& mesh)
{
    std::multiset<TriangleKey> triangles;
    for (TriangleKey triangle : TriangleSequence(mesh))
    {
        // Turning the smallest key to the front makes the starting corner irrelevant: (B, C, A)
        // becomes (A, B, C). The direction is kept, so the flipped triangle (A, C, B) remains
        // different, and the multiset still counts repeated triangles.
        std::rotate(triangle.begin(), std::min_element(triangle.begin(), triangle.end()), triangle.end());
        triangles.insert(triangle);
    }
    return triangles;
}

namespace
{
struct Vector
{
    double x, y, z;
};

Vector PositionOf(const Vertex& vertex)
{
    return {vertex.x, vertex.y, vertex.z};
}

Vector Minus(const Vector& a, const Vector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector Cross(const Vector& a, const Vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Dot(const Vector& a, const Vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// For each triangle, the number of its connected part (through shared positions).
std::vector<std::size_t> PartOfEachTriangle(const MeshData& mesh, std::size_t& partCount)
{
    std::map<std::array<float, 3>, std::size_t> positionIds;
    std::vector<std::size_t> vertexPosition(mesh.vertices.size());
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v)
    {
        const std::array<float, 3> position = {mesh.vertices[v].x, mesh.vertices[v].y, mesh.vertices[v].z};
        // Vertices at the same position share an id even when their colours differ: positions P,
        // Q, P get 0, 1, 0. For a known position emplace inserts nothing and returns the entry
        // already there.
        vertexPosition[v] = positionIds.emplace(position, positionIds.size()).first->second;
    }
    std::vector<std::size_t> parent(positionIds.size());
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    // Finds the representative of a group by following parents. Each step also points the id at
    // its grandparent, which keeps later searches short.
    const auto find = [&](std::size_t id)
    {
        while (parent[id] != id)
        {
            id = parent[id] = parent[parent[id]];
        }
        return id;
    };
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3)
    {
        // The root stays a root through both joins below, so it can be looked up once.
        const std::size_t root = find(vertexPosition[mesh.indices[i]]);
        parent[find(vertexPosition[mesh.indices[i + 1]])] = root;
        parent[find(vertexPosition[mesh.indices[i + 2]])] = root;
    }
    std::map<std::size_t, std::size_t> partNumbers;
    std::vector<std::size_t> parts;
    // Numbering needs a second pass, because a root found during the joins may have been put under
    // another one since. Parts are numbered from 0 in the order of their first triangles.
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3)
    {
        const std::size_t root = find(vertexPosition[mesh.indices[i]]);
        parts.push_back(partNumbers.emplace(root, partNumbers.size()).first->second);
    }
    partCount = partNumbers.size();
    return parts;
}
} // namespace

std::size_t CountConnectedParts(const MeshData& mesh)
{
    std::size_t partCount = 0;
    // Vertices that no triangle uses form no part, and a mesh without triangles gives 0.
    PartOfEachTriangle(mesh, partCount);
    return partCount;
}

std::vector<MeshData> SplitIntoParts(const MeshData& mesh)
{
    std::size_t partCount = 0;
    const std::vector<std::size_t> parts = PartOfEachTriangle(mesh, partCount);
    std::vector<MeshData> split(partCount);
    for (std::size_t t = 0; t < parts.size(); ++t)
    {
        MeshData& part = split[parts[t]];
        // Each part keeps the full vertex list so that its indices stay valid as they are.
        // Anything that goes over the vertices of a part, such as BoundsOf, therefore sees those
        // of the whole mesh.
        part.vertices = mesh.vertices;
        part.indices.insert(part.indices.end(), mesh.indices.begin() + std::ptrdiff_t(3 * t),
                            mesh.indices.begin() + std::ptrdiff_t(3 * t + 3));
    }
    return split;
}

// A triangle faces outward when no corner of its part lies in front of its plane. This holds only
// for convex parts: in a dented one, correctly wound triangles are counted too. Every triangle is
// compared with all corners of its part, so the cost grows with the square of the part's size.
std::size_t CountTrianglesNotFacingOutward(const MeshData& mesh)
{
    std::size_t partCount = 0;
    const std::vector<std::size_t> parts = PartOfEachTriangle(mesh, partCount);
    std::vector<std::vector<Vector>> partPositions(partCount);
    for (std::size_t t = 0; t < parts.size(); ++t)
    {
        for (std::size_t k = 0; k < 3; ++k)
        {
            partPositions[parts[t]].push_back(PositionOf(mesh.vertices[mesh.indices[3 * t + k]]));
        }
    }
    std::size_t wrong = 0;
    for (std::size_t t = 0; t < parts.size(); ++t)
    {
        const Vector p0 = PositionOf(mesh.vertices[mesh.indices[3 * t]]);
        const Vector p1 = PositionOf(mesh.vertices[mesh.indices[3 * t + 1]]);
        const Vector p2 = PositionOf(mesh.vertices[mesh.indices[3 * t + 2]]);
        const Vector normal = Cross(Minus(p1, p0), Minus(p2, p0));
        const double length = std::sqrt(Dot(normal, normal));
        // Written as a negation so that a NaN length is caught along with a zero one; neither
        // triangle has a usable direction.
        if (!(length > 0.0))
        {
            ++wrong;
            continue;
        }
        double extent = 0.0;
        double largestAhead = -1.0;
        for (const Vector& q : partPositions[parts[t]])
        {
            const Vector offset = Minus(q, p0);
            extent = std::max(extent, std::sqrt(Dot(offset, offset)));
            largestAhead = std::max(largestAhead, Dot(offset, normal) / length);
        }
        // The tolerance grows with the part, to allow for rounding. In a unit cube, with the
        // farthest corner about 1.73 away, it is some 0.000017; a flipped face has the opposite
        // side a full 1 ahead and is counted.
        if (largestAhead > 1e-5 * extent)
        {
            ++wrong;
        }
    }
    return wrong;
}

double SignedVolume(const MeshData& mesh)
{
    double volume = 0.0;
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
    {
        const Vector p0 = PositionOf(mesh.vertices[mesh.indices[i]]);
        const Vector p1 = PositionOf(mesh.vertices[mesh.indices[i + 1]]);
        const Vector p2 = PositionOf(mesh.vertices[mesh.indices[i + 2]]);
        // Each triangle forms a tetrahedron with the origin, and those facing the origin count as
        // negative. The triangle (1,0,0), (0,1,0), (0,0,1) adds 1/6. The sum is the volume of a
        // closed mesh, positive when it is wound outward.
        volume += Dot(p0, Cross(p1, p2)) / 6.0;
    }
    return volume;
}

std::array<int, 3> DecodedImage::At(int x, int y) const
{
    // Rows follow each other without gaps, three bytes to a pixel: at width 800, pixel (2, 1)
    // starts at 3 * 802 = 2406. x must be below the width, or the offset falls into a later row.
    const std::size_t at = 3 * (std::size_t(y) * std::size_t(width) + std::size_t(x));
    return {rgb.at(at), rgb.at(at + 1), rgb.at(at + 2)};
}

DecodedImage DecodeImageFile(const std::string& path)
{
    DecodedImage image;
    int channels = 0;
    // The final 3 asks for RGB whatever the file holds, so an alpha channel is dropped and grey is
    // spread over three channels.
    unsigned char* pixels = stbi_load(path.c_str(), &image.width, &image.height, &channels, 3);
    if (pixels == nullptr)
    {
        // An unreadable image comes back as 0 x 0 without pixels and records no test failure, so
        // the caller has to check the size.
        image.width = image.height = 0;
        return image;
    }
    image.rgb.assign(pixels, pixels + 3 * std::size_t(image.width) * std::size_t(image.height));
    stbi_image_free(pixels);
    return image;
}

Bounds BoundsOf(const MeshData& mesh)
{
    // The box starts inside out, so the first vertex sets both ends. A mesh without vertices keeps
    // min at plus and max at minus infinity.
    Bounds bounds = {{HUGE_VAL, HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL}};
    for (const Vertex& vertex : mesh.vertices)
    {
        const double p[3] = {vertex.x, vertex.y, vertex.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            bounds.min[axis] = std::min(bounds.min[axis], p[axis]);
            bounds.max[axis] = std::max(bounds.max[axis], p[axis]);
        }
    }
    return bounds;
}
} // namespace krvmesh::test

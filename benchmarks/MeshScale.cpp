/*
 * Writes torus mesh files of a chosen size and measures what loading one costs in time and memory.
 * WriteLargeTorus turns the size into a number of rings, builds the torus in memory, encodes it
 * and writes it out. MeasureMeshLoad opens the window, creates the program's context and reads the
 * clock and the memory counters on both sides of one LoadMesh, then releases the context before
 * the window. The two halves meet only in the file on disk.
 */
#include "MeshScale.h"

#include "BenchmarkWindow.h"
#include "Stopwatch.h"

#include "app/MainWindow.h"
#include "graphics/Mesh.h"
#include "formats/MeshData.h"
#include "graphics/OpenGlFunctions.h"
#include "graphics/RenderingContext.h"

#include <windows.h>

#include <psapi.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace
{
constexpr std::uint32_t kTubeSegments = 64;
constexpr double kRingRadius = 1.0;
constexpr double kTubeRadius = 0.35;
constexpr double kPi = 3.14159265358979323846;
// A vertex and its two triangles take this much of the file.
constexpr double kBytesPerVertex = static_cast<double>(kMeshVertexSize + 2 * kMeshTriangleSize);

Vertex TorusVertex(std::uint32_t ring, std::uint32_t ringSegments, std::uint32_t tube)
{
    // Evaluated from the left, so the division is one of doubles; `ring / ringSegments` by itself
    // would be an integer 0.
    const double around = 2.0 * kPi * ring / ringSegments;
    const double across = 2.0 * kPi * tube / kTubeSegments;
    const double distance = kRingRadius + kTubeRadius * std::cos(across);
    Vertex vertex;
    vertex.x = static_cast<float>(distance * std::cos(around));
    vertex.y = static_cast<float>(kTubeRadius * std::sin(across));
    vertex.z = static_cast<float>(distance * std::sin(around));
    // The cosine keeps this between 1 and 255, so the cast cannot overflow.
    vertex.r = static_cast<std::uint8_t>(128 + 127 * std::cos(around));
    vertex.g = static_cast<std::uint8_t>(128 + 127 * std::sin(around));
    vertex.b = 200;
    vertex.a = 255;
    return vertex;
}

// Ring by ring, a quad of two triangles between each vertex and its neighbours.
MeshData LargeTorus(std::uint32_t ringSegments)
{
    MeshData torus;
    torus.vertices.reserve(std::size_t{ringSegments} * kTubeSegments);
    torus.indices.reserve(std::size_t{ringSegments} * kTubeSegments * 6);
    for (std::uint32_t step = 0; step < ringSegments; ++step)
    {
        // The last ring joins the first: with 3 rings this runs 1, 2, 0, and no vertices are
        // doubled at the seam.
        const std::uint32_t next = (step + 1) % ringSegments;
        for (std::uint32_t tube = 0; tube < kTubeSegments; ++tube)
        {
            torus.vertices.push_back(TorusVertex(step, ringSegments, tube));
            const std::uint32_t across = (tube + 1) % kTubeSegments;
            const std::uint32_t a = step * kTubeSegments + tube;
            const std::uint32_t b = next * kTubeSegments + tube;
            const std::uint32_t c = next * kTubeSegments + across;
            const std::uint32_t d = step * kTubeSegments + across;
            // For step 0 and tube 63, the corners a, b, c, d are 63, 127, 64, 0, which gives the
            // triangles 63, 64, 127 and 63, 0, 64. Both run counter-clockwise seen from outside
            // the torus.
            torus.indices.insert(torus.indices.end(), {a, c, b, a, d, c});
        }
    }
    return torus;
}

bool MemoryNow(PROCESS_MEMORY_COUNTERS& counters)
{
    // Cleared first, so that a failed query leaves zeros and not older figures.
    counters = PROCESS_MEMORY_COUNTERS{};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) != 0;
}

void PrintMemory(const char* when, const PROCESS_MEMORY_COUNTERS& counters)
{
    std::printf(" %s_working_set=%zu %s_peak_working_set=%zu %s_pagefile=%zu %s_peak_pagefile=%zu", when,
                static_cast<std::size_t>(counters.WorkingSetSize), when,
                static_cast<std::size_t>(counters.PeakWorkingSetSize), when,
                static_cast<std::size_t>(counters.PagefileUsage), when,
                static_cast<std::size_t>(counters.PeakPagefileUsage));
}

long long FileSize(const char* path)
{
    // Opened at its end, so that the position is the size.
    std::ifstream file(path, std::ios::in | std::ios::binary | std::ios::ate);
    return file ? static_cast<long long>(file.tellg()) : -1;
}

// On the program's context, as its start-up makes it.
bool LoadOnProgramContext(const char* path)
{
    g_renderingWindow = g_mainWindow;
    if (!CreateRenderingContext() || !LoadOpenGlFunctions(nullptr))
    {
        return false;
    }
    PROCESS_MEMORY_COUNTERS before{};
    PROCESS_MEMORY_COUNTERS after{};
    // Taken once the context exists, so that what its creation uses is not counted as the mesh's.
    MemoryNow(before);
    Mesh mesh;
    const double start = SecondsNow();
    const bool loaded = LoadMesh(mesh, path);
    // The driver may copy the buffers later than glBufferData returns.
    glFinish();
    const double milliseconds = MillisecondsSince(start);
    MemoryNow(after);
    if (loaded)
    {
        std::printf("file_bytes=%lld triangles=%u load_ms=%.3f", FileSize(path), mesh.triangleCount, milliseconds);
        PrintMemory("before", before);
        PrintMemory("after", after);
        std::printf("\n");
    }
    // Deleted while the context is still current; MeasureMeshLoad releases it next.
    if (mesh.vertexArrayId != 0)
    {
        glDeleteVertexArrays(1, &mesh.vertexArrayId);
    }
    return loaded;
}
} // namespace

bool WriteLargeTorus(const char* path, double mebibytes)
{
    const double vertices = mebibytes * 1024.0 * 1024.0 / kBytesPerVertex;
    // 10000 vertices give 156.25, so 156 rings with 9984 vertices and 19968 triangles. Three rings
    // are the fewest that close around the hole, so very small sizes give a larger file than asked
    // for.
    const auto ringSegments = static_cast<std::uint32_t>(std::lround(std::fmax(3.0, vertices / kTubeSegments)));
    const std::vector<std::uint8_t> bytes = EncodeMeshFile(LargeTorus(ringSegments));
    std::ofstream file(path, std::ios::out | std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test, so that an error in writing out the last buffered bytes shows too.
    file.close();
    if (!file)
    {
        std::fprintf(stderr, "%s could not be written\n", path);
        return false;
    }
    std::printf("%s: %u vertices, %u triangles, %lld bytes\n", path, ringSegments * kTubeSegments,
                2 * ringSegments * kTubeSegments, FileSize(path));
    return true;
}

bool MeasureMeshLoad(const char* path)
{
    if (!OpenMainWindow())
    {
        return false;
    }
    const bool loaded = LoadOnProgramContext(path);
    ReleaseRenderingContext();
    CloseMainWindow();
    return loaded;
}

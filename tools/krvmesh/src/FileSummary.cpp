/*
 * Measures a mesh and words the reports on mesh and effect files. MeasureMesh gathers the counts,
 * bounds and colour figures into a MeshStatistics, which DescribeMeshFile then turns into text
 * without needing the mesh itself; DescribeEffectFile works straight from the parsed contents.
 * Both build their report from padded label lines and return it as a string, so printing is left
 * to the caller. Lines about oddities, such as unused vertices or ignored bytes, appear only when
 * there is something to tell.
 */
#include "FileSummary.h"

#include "Failure.h"

#include "formats/EffectData.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace krvmesh
{
namespace
{
// The upper half of the render-state byte: for 0x21 the mask leaves 0x20.
constexpr unsigned kMeaninglessRenderStateBits = 0xF0;

// In the order of Channel() and MeshStatistics::channels, since one index serves all three.
constexpr const char* kChannelNames[] = {"red", "green", "blue", "alpha"};

// The labels of the indented lines are padded to `width` so that the values line up.
std::string Line(const std::string& label, const std::string& value, std::size_t width)
{
    // The value starts after width + 4 characters: with width 10, "vertices" takes 2 + 8 + 1 and
    // three spaces, 14 in all. A label of exactly `width` characters still lines up; a longer one
    // pushes its value to the right.
    std::string line = "  " + label + ":";
    line.append(label.size() < width ? width - label.size() + 1 : 1, ' ');
    return line + value + '\n';
}

std::string MeshLine(const std::string& label, const std::string& value)
{
    return Line(label, value, 10);
}

std::string EffectLine(const std::string& label, const std::string& value)
{
    return Line(label, value, 15);
}

// The render-state bits, one a line under the byte.
std::string StateLine(const std::string& name, const std::string& value)
{
    std::string line = "    " + name;
    line.append(name.size() < 19 ? 19 - name.size() : 1, ' ');
    return line + value + '\n';
}

// The shortest text that reads back as the same float.
std::string FloatText(float value)
{
    char text[32];
    // to_chars writes no terminating NUL, so the string has to end at result.ptr. 0.1f gives
    // "0.1", not "0.100000001".
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string FixedText(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string HexByte(unsigned value)
{
    char text[8];
    // The mask keeps the result at two digits, which the small buffer relies on: 5 becomes "0x05".
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
    return text;
}

// `channel` must be 0 to 3 and isn't checked.
std::uint8_t Channel(const Vertex& vertex, std::size_t channel)
{
    const std::uint8_t components[] = {vertex.r, vertex.g, vertex.b, vertex.a};
    return components[channel];
}

std::uint32_t PackedColour(const Vertex& vertex)
{
    // Two vertices get equal numbers exactly when all four channels agree: 1, 2, 3, 4 packs to
    // 0x01020304. The casts come before the shifts because a byte would otherwise be promoted to a
    // signed int, which a red of 128 or more would overflow.
    return static_cast<std::uint32_t>(vertex.r) << 24 | static_cast<std::uint32_t>(vertex.g) << 16 |
           static_cast<std::uint32_t>(vertex.b) << 8 | static_cast<std::uint32_t>(vertex.a);
}

void MeasureColours(const MeshData& mesh, MeshStatistics& statistics)
{
    // Keeps the zeros of a fresh MeshStatistics and avoids dividing by a vertex count of zero.
    if (mesh.vertices.empty())
    {
        return;
    }
    for (std::size_t channel = 0; channel < 4; ++channel)
    {
        ChannelStatistics& measured = statistics.channels[channel];
        // The minimum has to start at the top of the range, or its default of 0 would never be
        // replaced. The maximum relies on its default of 0, so `statistics` must come in fresh.
        // Values 10, 20 and 60 give min 10, max 60, mean 30.
        measured.min = 255;
        std::uint64_t sum = 0;
        for (const Vertex& vertex : mesh.vertices)
        {
            const std::uint8_t value = Channel(vertex, channel);
            measured.min = std::min(measured.min, value);
            measured.max = std::max(measured.max, value);
            sum += value;
        }
        measured.mean = static_cast<double>(sum) / static_cast<double>(mesh.vertices.size());
    }

    std::vector<std::uint32_t> colours;
    colours.reserve(mesh.vertices.size());
    for (const Vertex& vertex : mesh.vertices)
    {
        colours.push_back(PackedColour(vertex));
    }
    // std::unique drops only neighbouring repeats, so equal colours must be brought together
    // first. What it returns marks the end of the distinct ones: A, B, A sorts to A, A, B and
    // counts 2.
    std::sort(colours.begin(), colours.end());
    statistics.distinctColourCount =
        static_cast<std::size_t>(std::unique(colours.begin(), colours.end()) - colours.begin());
}

std::size_t CountUnusedVertices(const MeshData& mesh)
{
    std::vector<bool> used(mesh.vertices.size(), false);
    for (const std::uint32_t index : mesh.indices)
    {
        // Each index must be below the vertex count, as operator[] doesn't check it. With five
        // vertices and indices 0, 1, 2, 2, 1, 3, only vertex 4 stays unmarked and the count is 1.
        used[index] = true;
    }
    return static_cast<std::size_t>(std::count(used.begin(), used.end(), false));
}

std::string BoundsText(const MeshStatistics& statistics)
{
    if (statistics.vertexCount == 0)
    {
        return "none (no vertices)";
    }
    // Vertices exist here, but none was counted into the box, so its corners mean nothing. Testing
    // for no vertices first keeps the two explanations apart.
    if (statistics.bounds.positionCount == 0)
    {
        return "none (no vertex has a finite position)";
    }
    std::string text;
    const char* const axes[] = {"x", "y", "z"};
    for (std::size_t axis = 0; axis < 3; ++axis)
    {
        // Each bound is one of the vertices' floats.
        text += std::string(axis == 0 ? "" : ", ") + axes[axis] + " " +
                FloatText(static_cast<float>(statistics.bounds.min[axis])) + " to " +
                FloatText(static_cast<float>(statistics.bounds.max[axis]));
    }
    return text;
}

std::string ChannelText(const ChannelStatistics& channel)
{
    return "min " + std::to_string(channel.min) + ", max " + std::to_string(channel.max) + ", mean " +
           FixedText(channel.mean, 2);
}
} // namespace

MeshStatistics MeasureMesh(const MeshData& mesh)
{
    // Starts from the defaults, which MeasureColours builds on.
    MeshStatistics statistics;
    statistics.vertexCount = mesh.vertices.size();
    statistics.triangleCount = mesh.TriangleCount();
    statistics.bounds = ComputeBounds(mesh);
    MeasureColours(mesh, statistics);
    statistics.unusedVertexCount = CountUnusedVertices(mesh);
    return statistics;
}

std::string DescribeMeshFile(const std::string& path, std::uint64_t fileSize, const MeshStatistics& statistics,
                             std::uint64_t ignoredBytes)
{
    std::string text = Quoted(path) + ": mesh file, " + Counted(fileSize, "byte", "bytes") + '\n';
    text += MeshLine("vertices", std::to_string(statistics.vertexCount));
    text += MeshLine("triangles", std::to_string(statistics.triangleCount));
    text += MeshLine("bounds", BoundsText(statistics));
    // The bounds count only vertices with three finite coordinates, so the difference is those
    // left out: 100 vertices and 97 positions leave 3.
    const std::size_t notFinite = statistics.vertexCount - statistics.bounds.positionCount;
    // With no finite position at all, the bounds line has already said so.
    if (statistics.bounds.positionCount > 0 && notFinite > 0)
    {
        text += MeshLine("not finite", Counted(notFinite, "vertex has", "vertices have") +
                                           " a coordinate that is not a finite number (not in the bounds)");
    }
    if (statistics.vertexCount == 0)
    {
        text += MeshLine("colours", "none (no vertices)");
    }
    else
    {
        // Alpha is left to its own line below, which also tells whether it varies; equal minimum
        // and maximum mean one value throughout.
        for (std::size_t channel = 0; channel < 3; ++channel)
        {
            text += MeshLine(kChannelNames[channel], ChannelText(statistics.channels[channel]));
        }
        const ChannelStatistics& alpha = statistics.channels[3];
        text += MeshLine(kChannelNames[3],
                         ChannelText(alpha) + (alpha.min == alpha.max ? " (the same in every vertex)" : " (varies)"));
        text += MeshLine("colours", std::to_string(statistics.distinctColourCount) + " distinct");
    }
    if (statistics.unusedVertexCount > 0)
    {
        text +=
            MeshLine("unused", Counted(statistics.unusedVertexCount, "vertex", "vertices") + " that no triangle uses");
    }
    if (ignoredBytes > 0)
    {
        text += MeshLine("ignored", Counted(ignoredBytes, "byte", "bytes") + " after the last index");
    }
    return text;
}

std::string DescribeEffectFile(const std::string& path, std::uint64_t fileSize, const EffectFileContents& contents)
{
    // The 3 stands for the NUL after each path and the render-state byte. Paths of 10 and 12 bytes
    // use 25, so a file of 30 bytes has 5 ignored.
    const std::uint64_t usedBytes = std::strlen(contents.fragmentPath) + std::strlen(contents.vertexPath) + 3;
    const unsigned states = contents.renderStates;

    std::string text = Quoted(path) + ": effect file, " + Counted(fileSize, "byte", "bytes") + '\n';
    text += EffectLine("fragment shader", QuotedBytes(contents.fragmentPath));
    text += EffectLine("vertex shader", QuotedBytes(contents.vertexPath));
    text += EffectLine("render states", HexByte(states));
    // Every named state gets a line, on or off, in the order of kRenderStateNames.
    for (const RenderStateName& bit : kRenderStateNames)
    {
        text += StateLine(bit.name, (states & bit.state) != 0 ? "on" : "off");
    }
    if ((states & kMeaninglessRenderStateBits) != 0)
    {
        text += StateLine("bits 4-7", HexByte(states & kMeaninglessRenderStateBits) +
                                          ": set, but they mean nothing (the program ignores them)");
    }
    // The comparison also guards the unsigned subtraction, which would wrap round to a huge count
    // if fileSize were the smaller.
    if (fileSize > usedBytes)
    {
        text += EffectLine("ignored", Counted(fileSize - usedBytes, "byte", "bytes") + " after the render-state byte");
    }
    return text;
}

std::string QuotedBytes(const char* text)
{
    std::string quoted = "\"";
    for (const char* at = text; *at != '\0'; ++at)
    {
        // Where char is signed, a byte such as 0xE9 is negative; going through unsigned char keeps
        // it at 233, so it prints as \xE9 rather than with leading Fs.
        const unsigned byte = static_cast<unsigned char>(*at);
        if (byte == '\\' || byte == '"')
        {
            quoted += '\\';
            quoted += static_cast<char>(byte);
        }
        else if (byte >= 0x20 && byte < 0x7F)
        {
            // The range runs from space to tilde, so 0x7F (delete) is escaped like the control
            // characters; a newline comes out as \x0A and can't break the report's line.
            quoted += static_cast<char>(byte);
        }
        else
        {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            quoted += escape;
        }
    }
    return quoted + "\"";
}
} // namespace krvmesh

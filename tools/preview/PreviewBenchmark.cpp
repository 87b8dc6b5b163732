// preview_benchmark: where the time of drawing a mesh with the preview's renderer goes (the
// program's file check, decoding, the setup of each triangle, rasterising, the PNG), for the
// shipped content and for meshes that take the budget's other paths. It measures and prints; no
// test asserts a figure. The cases take turns within each round, so that a busy moment of a
// shared machine falls on all of them; the table gives min / median / max of the rounds.
//
// A plain loop rather than Google Benchmark: its rounds are strict turns, one run of each step,
// where that library calibrates an iteration count per benchmark and at best shuffles them.
#include "ImageFile.h"
#include "Rasteriser.h"
#include "SceneDrawing.h"

#include "Content.h"
#include "ContentParameters.h"

#include "formats/EffectData.h"
#include "formats/MeshData.h"
#include "graphics/EffectFile.h"

#include "Failure.h"
#include "OptionParsing.h"
#include "ToolFiles.h"
#include "ToolOutput.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace
{
constexpr const char* kHelp =
    "Usage: preview_benchmark [ROUNDS]\n"
    "       preview_benchmark --help\n"
    "\n"
    "Draws each case once a round, the cases in turn, for ROUNDS rounds (default 5), and prints\n"
    "the CPU time of each step, min / median / max over the rounds, with the core count and the\n"
    "load average before the first round and after the last. The cases: the shipped content from\n"
    "the start (" KRV_CONTENT_FOLDER "), 200,000 triangles over the whole view in the torus's\n"
    "place, 3,000,000 copies of one triangle and a grid of 3,001,250 small triangles, the last\n"
    "two drawn as krvmesh --image draws a mesh.\n"
    "\n";

constexpr const char* kName = "preview_benchmark";

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// The CPU time of this thread so far, ms: the renderer runs on one thread, and on a shared
// machine this counts its work without the waits for a core.
double ThreadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return 1e3 * double(now.tv_sec) + 1e-6 * double(now.tv_nsec);
}

std::string LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return file ? one + " " + five + " " + fifteen : std::string("unknown");
}

// With commas between the thousands: 30,720,000.
std::string Grouped(std::uint64_t value)
{
    std::string digits = std::to_string(value);
    for (std::size_t at = digits.size(); at > 3; at -= 3)
    {
        digits.insert(at - 3, ",");
    }
    return digits;
}

// One mesh of a case: its file's bytes, and where and how it is drawn.
struct CaseMesh
{
    std::vector<std::uint8_t> bytes;
    content::Vector3d position;
    std::uint8_t renderStates;
    preview::Image::Shading shading;
    preview::DepthCue depthCue;
};

struct Case
{
    std::string name;
    std::vector<CaseMesh> meshes;
    content::Vector3d camera;
    std::array<double, 3> background;
};

// What one round of a case took, ms of CPU per step.
struct StepTimes
{
    double check = 0.0;
    double decode = 0.0;
    double count = 0.0;
    double draw = 0.0;
    double encode = 0.0;
};

// What a case drew, the same every round.
struct Drawn
{
    std::uint64_t triangles = 0;
    std::uint64_t fullSizePixelTests = 0;
    std::string note;
};

StepTimes RunCase(const Case& c, Drawn& drawn)
{
    StepTimes times;
    std::vector<MeshData> meshes(c.meshes.size());
    std::vector<MeshFileCheckResult> checks(c.meshes.size());
    double start = ThreadMilliseconds();
    for (std::size_t i = 0; i < c.meshes.size(); ++i)
    {
        checks[i] = CheckMeshFile(c.meshes[i].bytes.data(), c.meshes[i].bytes.size());
    }
    times.check = ThreadMilliseconds() - start;

    start = ThreadMilliseconds();
    for (std::size_t i = 0; i < c.meshes.size(); ++i)
    {
        meshes[i] = DecodeMeshFile(c.meshes[i].bytes.data(), checks[i]);
    }
    times.decode = ThreadMilliseconds() - start;

    // Every triangle clipped and projected, its bounding box taken, no pixel tested: the setup
    // of a triangle, as the budget's count at the full size does it.
    std::vector<preview::SceneObject> objects;
    drawn.triangles = 0;
    start = ThreadMilliseconds();
    std::uint64_t tests = 0;
    for (std::size_t i = 0; i < c.meshes.size(); ++i)
    {
        tests += preview::CountPixelTests(meshes[i], c.meshes[i].position, c.camera, c.meshes[i].renderStates, kWidth,
                                          kHeight);
        objects.push_back(
            {&meshes[i], c.meshes[i].position, c.meshes[i].renderStates, c.meshes[i].shading, c.meshes[i].depthCue});
        drawn.triangles += meshes[i].TriangleCount();
    }
    times.count = ThreadMilliseconds() - start;

    start = ThreadMilliseconds();
    const preview::DrawnScene scene = preview::DrawScene(objects, c.camera, kWidth, kHeight, c.background);
    times.draw = ThreadMilliseconds() - start;

    start = ThreadMilliseconds();
    const std::vector<std::uint8_t> png = preview::EncodeImage(scene.image, preview::ImageFormat::Png);
    times.encode = ThreadMilliseconds() - start;

    drawn.fullSizePixelTests = scene.fullSizePixelTests;
    drawn.note = preview::ReductionNote(scene);
    if (tests != scene.fullSizePixelTests || png.empty())
    {
        drawn.note += " (the count and the drawing disagree)";
    }
    return times;
}

// One copy of a triangle `copies` times over: three vertices of one colour.
std::vector<std::uint8_t> RepeatedTriangle(const std::array<std::array<float, 3>, 3>& corners, std::uint32_t copies)
{
    MeshData mesh;
    for (const std::array<float, 3>& corner : corners)
    {
        mesh.vertices.push_back({corner[0], corner[1], corner[2], 40, 200, 90, 255});
    }
    mesh.indices.reserve(std::size_t(3) * copies);
    for (std::uint32_t copy = 0; copy < copies; ++copy)
    {
        mesh.indices.insert(mesh.indices.end(), {0, 1, 2});
    }
    return EncodeMeshFile(mesh);
}

// A square of side 1.4 facing the camera, cut into squares of two triangles each.
std::vector<std::uint8_t> Grid(std::uint32_t squaresPerSide)
{
    MeshData mesh;
    const std::uint32_t side = squaresPerSide + 1;
    for (std::uint32_t row = 0; row < side; ++row)
    {
        for (std::uint32_t column = 0; column < side; ++column)
        {
            const float x = -0.7f + 1.4f * float(column) / float(squaresPerSide);
            const float y = -0.7f + 1.4f * float(row) / float(squaresPerSide);
            mesh.vertices.push_back({x, y, 0.0f, std::uint8_t(column % 256), std::uint8_t(row % 256), 128, 255});
        }
    }
    mesh.indices.reserve(std::size_t(6) * squaresPerSide * squaresPerSide);
    for (std::uint32_t row = 0; row < squaresPerSide; ++row)
    {
        for (std::uint32_t column = 0; column < squaresPerSide; ++column)
        {
            const std::uint32_t a = row * side + column;
            mesh.indices.insert(mesh.indices.end(), {a, a + 1, a + side + 1, a, a + side + 1, a + side});
        }
    }
    return EncodeMeshFile(mesh);
}

bool ReadEffectStates(const std::string& path, std::uint8_t& states, Failure& failure)
{
    std::vector<std::uint8_t> bytes;
    EffectData effect;
    std::string problem;
    if (!tool_files::ReadWholeFile(path, bytes, failure))
    {
        return false;
    }
    if (!DecodeEffectFile(bytes.data(), bytes.size(), effect, &problem))
    {
        return Fail(failure, ExitCode::InvalidInput, EffectFileProblemText(path, problem));
    }
    states = effect.renderStates;
    return true;
}

// The preview's scene (tools/preview/Preview.cpp): the torus and the floor with the mesh effect
// and its depth cue, the glass case with the transparent effect, seen from the start.
bool ContentCases(std::vector<Case>& cases, Failure& failure)
{
    const std::string folder = KRV_CONTENT_FOLDER;
    std::uint8_t opaque = 0;
    std::uint8_t transparent = 0;
    std::vector<std::uint8_t> torus;
    std::vector<std::uint8_t> floor;
    std::vector<std::uint8_t> glass;
    if (!ReadEffectStates(folder + "/mesheffect.effect", opaque, failure) ||
        !ReadEffectStates(folder + "/transparentEffect.effect", transparent, failure) ||
        !tool_files::ReadWholeFile(folder + "/" + content::kTorusMeshName, torus, failure) ||
        !tool_files::ReadWholeFile(folder + "/" + content::kFloorMeshName, floor, failure) ||
        !tool_files::ReadWholeFile(folder + "/" + content::kTransparentObjectMeshName, glass, failure))
    {
        return false;
    }
    const preview::DepthCue meshEffect{5.0, 40.0, 0.6}; // data/shaders/mesheffect.frag's
    const auto scene = [&](const std::string& name, std::vector<std::uint8_t> torusBytes)
    {
        return Case{
            name,
            {{std::move(torusBytes), {0.0, 0.0, 0.0}, opaque, preview::Image::Shading::None, meshEffect},
             {floor, {0.0, content::kFloorHeightInScene, 0.0}, opaque, preview::Image::Shading::None, meshEffect},
             {glass, {0.0, 0.0, 0.0}, transparent, preview::Image::Shading::None, {}}},
            {0.0, 0.0, 10.0},
            {0.0, 0.0, 0.0}};
    };
    cases.push_back(scene("shipped content, start view", torus));
    cases.push_back(
        scene("200,000 triangles over the view as the torus",
              RepeatedTriangle({{{-100.0f, -100.0f, 0.0f}, {100.0f, -100.0f, 0.0f}, {0.0f, 100.0f, 0.0f}}}, 200000)));
    return true;
}

// As krvmesh --image draws a mesh fitted into the unit sphere (tools/krvmesh/src/MeshImage.cpp).
Case MeshImageCase(const std::string& name, std::vector<std::uint8_t> bytes)
{
    return Case{name,
                {{std::move(bytes),
                  {0.0, 0.0, 0.0},
                  DepthTesting | DepthWriting | FaceCulling,
                  preview::Image::Shading::Lit,
                  {}}},
                {0.0, 0.0, 2.2},
                {0.16, 0.16, 0.18}};
}

struct Spread
{
    double minimum;
    double median;
    double maximum;
};

Spread SpreadOf(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const std::size_t middle = samples.size() / 2;
    const double median = samples.size() % 2 == 1 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2.0;
    return {samples.front(), median, samples.back()};
}

bool ParseRounds(const std::string& text, int& rounds, Failure& failure)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end == nullptr || *end != '\0' || value < 1 || value > 1000)
    {
        return Fail(failure, ExitCode::Usage, "invalid ROUNDS '" + text + "': expected a whole number from 1 to 1000");
    }
    rounds = int(value);
    return true;
}

bool RunBenchmark(const std::vector<std::string>& arguments, Failure& failure)
{
    ParsedArguments parsed;
    if (!ParseArguments(arguments, {}, parsed, failure))
    {
        return false;
    }
    if (parsed.helpAsked)
    {
        std::cout << kHelp
                  << ExitCodeHelp({ExitCode::Ok, ExitCode::InvalidInput, ExitCode::Usage, ExitCode::InputOutput});
        return true;
    }
    int rounds = 5;
    if (parsed.operands.size() > 1)
    {
        return FailOnOperandCount(failure, "at most ROUNDS", parsed.operands.size());
    }
    if (parsed.operands.size() == 1 && !ParseRounds(parsed.operands[0], rounds, failure))
    {
        return false;
    }
    std::vector<Case> cases;
    if (!ContentCases(cases, failure))
    {
        return false;
    }
    cases.push_back(
        MeshImageCase("3,000,000 copies of one triangle, as krvmesh --image",
                      RepeatedTriangle({{{-0.7f, -0.7f, 0.0f}, {0.7f, -0.7f, 0.0f}, {0.0f, 0.7f, 0.0f}}}, 3000000)));
    cases.push_back(MeshImageCase("3,001,250 small triangles in a grid, as krvmesh --image", Grid(1225)));

    std::cout << sysconf(_SC_NPROCESSORS_ONLN) << " cores; load average " << LoadAverage() << " before the first round"
              << std::endl;
    std::vector<std::vector<StepTimes>> times(cases.size());
    std::vector<Drawn> drawn(cases.size());
    for (int round = 0; round < rounds; ++round)
    {
        for (std::size_t i = 0; i < cases.size(); ++i)
        {
            times[i].push_back(RunCase(cases[i], drawn[i]));
        }
    }
    std::cout << "load average " << LoadAverage() << " after the last of " << rounds << " rounds\n\n";

    std::cout << "CPU ms per step over " << rounds << " rounds (the cases in turn)\n";
    std::cout << std::left << std::setw(34) << "" << std::right << std::setw(12) << "min" << std::setw(12) << "median"
              << std::setw(12) << "max" << '\n';
    const std::vector<std::pair<const char*, std::function<double(const StepTimes&)>>> steps = {
        {"file check (CheckMeshFile)", [](const StepTimes& t) { return t.check; }},
        {"decoding (DecodeMeshFile)", [](const StepTimes& t) { return t.decode; }},
        {"setup of every triangle, once", [](const StepTimes& t) { return t.count; }},
        {"drawing (DrawScene)", [](const StepTimes& t) { return t.draw; }},
        {"PNG", [](const StepTimes& t) { return t.encode; }},
        {"in all: check to PNG", [](const StepTimes& t) { return t.check + t.decode + t.draw + t.encode; }},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        std::cout << cases[i].name << ": " << Grouped(drawn[i].triangles) << " triangles, "
                  << Grouped(drawn[i].fullSizePixelTests) << " pixel tests at full size\n"
                  << (drawn[i].note.empty() ? std::string() : "  note: " + drawn[i].note + "\n");
        for (const auto& [label, of] : steps)
        {
            std::vector<double> samples;
            for (const StepTimes& t : times[i])
            {
                samples.push_back(of(t));
            }
            const Spread spread = SpreadOf(samples);
            std::cout << "  " << std::left << std::setw(32) << label << std::right << std::fixed << std::setprecision(1)
                      << std::setw(12) << spread.minimum << std::setw(12) << spread.median << std::setw(12)
                      << spread.maximum << '\n';
        }
    }
    std::cout << "The setup is one pass that clips and projects every triangle and tests no pixel; the drawing "
                 "holds its own such passes (the counts of the pixel tests) and the rasterising. In all: the "
                 "check, the decoding, the drawing and the PNG, what a tool spends after reading the file.\n";
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return RunTool(kName, [&](Failure& failure) { return RunBenchmark(arguments, failure); });
}

/*
 * Carries out one command that rewrites a .mesh file: the arguments are parsed, the output path is
 * checked, and one MeshData is then read, reordered in place and written out. The steps share a
 * single Failure, which the failing step fills in and ReportFailure turns into the message and the
 * exit code. Progress and warnings go to the error stream and the summary to the output stream, so
 * a progress line has to be ended before other text is printed.
 */
#include "Commands.h"

#include "ToolFiles.h"
#include "MeshOptimise.h"
#include "MeshReader.h"
#include "MeshWriter.h"
#include "Options.h"
#include "Progress.h"
#include "Summary.h"

#include <filesystem>

namespace krvmesh
{
namespace
{
constexpr const char* kName = "optimise";

constexpr const char* kHelp =
    "Usage: krvmesh optimise IN.mesh OUT.mesh [--keep-triangle-order]\n"
    "\n"
    "Reorders a .mesh file for the GPU with meshoptimizer: the triangles for the vertex cache\n"
    "(they keep their old order when the new one would raise the ACMR), then the vertices in the\n"
    "order in which the triangles first use them; vertices that no triangle uses are dropped.\n"
    "Every triangle keeps its corners and its winding. Prints the average cache miss ratio (ACMR:\n"
    "vertex shader runs per triangle with FIFO caches of 16 and 32 vertices) before and after.\n"
    "IN.mesh and OUT.mesh may be the same file. OUT.mesh is checked before IN.mesh is read: a\n"
    "device, a named pipe, a socket or a folder there is refused (exit code 3) and left as it is;\n"
    "a file is replaced whole or not at all, through a temporary file in its folder.\n"
    "\n"
    "Options:\n"
    "  --keep-triangle-order  reorder only the vertices and leave the triangles in their order.\n"
    "                         Use it for transparent meshes (drawn with blending): their look\n"
    "                         depends on the order of their triangles\n"
    "  -h, --help             show this help\n";

const std::vector<OptionDefinition> kOptions = {{"--keep-triangle-order", false}};

ExitCode RunOptimise(const std::vector<std::string>& rawArguments, Console& console)
{
    Failure failure;
    ParsedArguments parsed;
    if (!ParseArguments(rawArguments, kOptions, parsed, failure))
    {
        return ReportFailure(console, kName, failure);
    }
    // Help is answered before the operands are counted, so 'optimise --help' works without any
    // file names.
    if (parsed.helpAsked)
    {
        PrintCommandHelp(console.out, OptimiseCommand());
        return ExitCode::Ok;
    }
    if (parsed.operands.size() != 2)
    {
        Fail(failure, ExitCode::Usage,
             "expected IN.mesh and OUT.mesh, but got " + std::to_string(parsed.operands.size()) +
                 (parsed.operands.size() == 1 ? " argument" : " arguments"));
        return ReportFailure(console, kName, failure);
    }
    const std::string& inputPath = parsed.operands[0];
    const std::string& outputPath = parsed.operands[1];
    const TriangleOrder order = parsed.Has("--keep-triangle-order") ? TriangleOrder::Keep : TriangleOrder::Optimise;

    // Comes before the reading, so an unusable OUT.mesh is reported without the time spent on a
    // large IN.mesh.
    if (!tool_files::CheckOutputFile(outputPath, failure))
    {
        return ReportFailure(console, kName, failure);
    }

    Progress progress(console.err, console.errIsTerminal,
                      "krvmesh: optimising " + std::filesystem::path(inputPath).filename().string());
    progress.Update(0.0);
    MeshData mesh;
    std::uint64_t ignoredBytes = 0;
    if (!ReadMeshFile(inputPath, mesh, ignoredBytes, failure))
    {
        progress.Abandon();
        return ReportFailure(console, kName, failure);
    }
    progress.Update(0.3);
    if (ignoredBytes > 0)
    {
        // Ends the progress line first, or the warning would be written on the end of it.
        progress.Abandon();
        console.err << "krvmesh " << kName << ": warning: ignoring " << ignoredBytes
                    << (ignoredBytes == 1 ? " byte" : " bytes") << " after the last index of " << Quoted(inputPath)
                    << '\n';
    }
    OptimiseReport report;
    const bool optimised = OptimiseMesh(mesh, order, Quoted(inputPath), report, failure);
    if (optimised)
    {
        progress.Update(0.9);
    }
    // The short circuit keeps a mesh that could not be optimised from being written, so OUT.mesh
    // stays as it was. The whole input is in memory by now, which is what lets one path serve as
    // both operands.
    if (!optimised || !WriteMeshFile(outputPath, mesh, failure))
    {
        progress.Abandon();
        return ReportFailure(console, kName, failure);
    }
    progress.Finish();

    console.out << "Optimised " << Quoted(inputPath) << ": " << DescribeCounts(mesh);
    // Equal counts print nothing; the test also keeps the subtraction from going below zero.
    if (report.verticesAfter < report.verticesBefore)
    {
        const std::size_t dropped = report.verticesBefore - report.verticesAfter;
        console.out << " (" << dropped << (dropped == 1 ? " unused vertex" : " unused vertices") << " dropped)";
    }
    console.out << "\n  " << DescribeOptimisation(report) << '\n';
    // Without this test the empty text of DescribeCacheOrderMethod would still print an indented
    // blank line.
    if (report.usedFifo)
    {
        console.out << "  " << DescribeCacheOrderMethod(report) << '\n';
    }
    console.out << "Wrote " << Quoted(outputPath) << '\n';
    // Only a warning: the file has been written and the exit code stays Ok.
    const std::string unseen = DescribeUnseen(mesh, outputPath);
    if (!unseen.empty())
    {
        console.err << "krvmesh " << kName << ": " << unseen << '\n';
    }
    return ExitCode::Ok;
}
} // namespace

const Command& OptimiseCommand()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid
    // while commands run.
    static const Command command = {kName, "reorder a .mesh file for the vertex cache and vertex fetch", kHelp,
                                    RunOptimise};
    return command;
}
} // namespace krvmesh

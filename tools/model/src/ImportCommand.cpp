/*
 * Implements the import command, from raw arguments to the printed summary. RunImport parses the
 * options, then runs import, fitting, optimisation and writing as one chain that stops at the
 * first failure. The mesh is changed in place along the chain, while the reports collect what the
 * summary prints afterwards. Progress goes to the error stream and the summary to the output
 * stream, so the two can be redirected separately. ImportCommand ties the name, help text and run
 * function together for the caller.
 */
#include "Commands.h"

#include "MeshFit.h"
#include "MeshOptimise.h"
#include "MeshWriter.h"
#include "ModelImport.h"
#include "Options.h"
#include "Summary.h"

#include <filesystem>

#include <sstream>

namespace krvmesh
{
namespace
{
constexpr const char* kName = "import";

constexpr const char* kHelp =
    "Usage: krvmesh import MODEL OUT.mesh [--colour R,G,B[,A]] [--fit SIZE]\n"
    "                      [--optimise-order | --no-optimise]\n"
    "\n"
    "Converts MODEL, in any format that Assimp reads (Wavefront OBJ, glTF 2.0 .gltf and .glb,\n"
    "PLY, FBX, Collada, STL, 3DS and more), into the .mesh file OUT.mesh. Each mesh of the scene\n"
    "is placed by the transforms of its nodes and all are merged into one; polygons are\n"
    "triangulated, points and lines dropped, and equal vertices joined. Vertex colours (the first\n"
    "colour set) are kept where a mesh has them; the other meshes get the --colour colour.\n"
    "Texture coordinates, normals and materials are not kept: a .mesh vertex is a position and a\n"
    "colour.\n"
    "\n"
    "Winding: front faces come out counter-clockwise, as the program expects when it culls back\n"
    "faces. A triangle whose normals in the model point to its clockwise side is turned round. A\n"
    "mesh without normals gets normals from the winding that the file stores, before the node\n"
    "transforms are applied, so that a mirroring transform (negative determinant) does not turn\n"
    "it inside out.\n"
    "\n"
    "Options:\n"
    "  --colour R,G,B[,A]  colour of meshes without vertex colours: integers from 0 to 255,\n"
    "                      alpha 255 when left out (default 255,255,255,255)\n"
    "  --fit SIZE          centre the model's bounding box on the origin and scale the model\n"
    "                      uniformly so that its largest extent is SIZE\n"
    "  --optimise-order    also reorder the triangles for the vertex cache (opaque meshes only)\n"
    "  --no-optimise       no reordering: vertices and triangles in the order of the model\n"
    "  -h, --help          show this help\n"
    "\n"
    "Optimisation: by default the vertices are reordered for vertex fetch and the triangles keep\n"
    "the model's order. That suits every mesh, also a transparent one drawn with blending, whose\n"
    "look depends on the order of its triangles. --optimise-order also reorders the triangles for\n"
    "the vertex cache, as 'krvmesh optimise' does. The average cache miss ratio (ACMR) is printed\n"
    "before and after.\n"
    "\n"
    "Example:\n"
    "  krvmesh import /usr/share/assimp/models/PLY/cube.ply data/cube.mesh --fit 2 \\\n"
    "      --colour 255,128,0,255 --optimise-order\n";

// The flag says whether the option takes a value. The names must match the strings that
// ParseImportArguments looks up and the help text. Help itself is not listed, as ParseArguments
// reports it through helpAsked.
const std::vector<OptionDefinition> kOptions = {
    {"--colour", true}, {"--fit", true}, {"--optimise-order", false}, {"--no-optimise", false}};

// The defaults describe a run without options: no fitting, and vertices reordered while the
// triangles keep their order. fitSize counts only when fit is set, and order only when optimise is
// set.
struct ImportArguments
{
    std::string modelPath;
    std::string outputPath;
    ImportOptions import;
    bool fit = false;
    double fitSize = 0.0;
    bool optimise = true;
    TriangleOrder order = TriangleOrder::Keep;
};

// Checks the operands and the conflicting options before it parses values, so the first problem in
// that order is the one reported. On failure, arguments may be partly filled and must not be used.
bool ParseImportArguments(const ParsedArguments& parsed, ImportArguments& arguments, Failure& failure)
{
    if (parsed.operands.size() != 2)
    {
        return Fail(failure, ExitCode::Usage,
                    "expected MODEL and OUT.mesh, but got " + std::to_string(parsed.operands.size()) +
                        (parsed.operands.size() == 1 ? " argument" : " arguments"));
    }
    arguments.modelPath = parsed.operands[0];
    arguments.outputPath = parsed.operands[1];
    // Checked explicitly because the two lines below would otherwise accept both: no-optimise
    // would win, and the requested order would be ignored without a word.
    if (parsed.Has("--optimise-order") && parsed.Has("--no-optimise"))
    {
        return Fail(failure, ExitCode::Usage, "--optimise-order and --no-optimise exclude each other");
    }
    arguments.optimise = !parsed.Has("--no-optimise");
    arguments.order = parsed.Has("--optimise-order") ? TriangleOrder::Optimise : TriangleOrder::Keep;
    // Has must come before at(), which throws for a missing key. Without the option,
    // fallbackColour keeps its default.
    if (parsed.Has("--colour") && !ParseColour(parsed.options.at("--colour"), arguments.import.fallbackColour, failure))
    {
        return false;
    }
    arguments.fit = parsed.Has("--fit");
    // Without --fit this returns true and leaves fitSize at 0.
    return !arguments.fit || ParseSize(parsed.options.at("--fit"), arguments.fitSize, failure);
}

// Names the fallback colour only when some mesh used it. With 2 of 3 meshes coloured and the
// fallback 255,128,0,255 the text reads "colours from the model for 2 of 3 meshes, 255,128,0,255
// for the others".
std::string DescribeColours(const ImportReport& report, const MeshColour& fallback)
{
    std::ostringstream text;
    if (report.colouredMeshCount == report.sourceMeshCount)
    {
        text << "colours from the model";
        return text.str();
    }
    // The casts make the components print as numbers, since a byte type would print as a
    // character.
    text << int(fallback.r) << ',' << int(fallback.g) << ',' << int(fallback.b) << ',' << int(fallback.a);
    if (report.colouredMeshCount == 0)
    {
        return "colour " + text.str();
    }
    return "colours from the model for " + std::to_string(report.colouredMeshCount) + " of " +
           std::to_string(report.sourceMeshCount) + " meshes, " + text.str() + " for the others";
}

ExitCode RunImport(const std::vector<std::string>& rawArguments, Console& console)
{
    Failure failure;
    ParsedArguments parsed;
    ImportArguments arguments;
    if (!ParseArguments(rawArguments, kOptions, parsed, failure))
    {
        return ReportFailure(console, kName, failure);
    }
    // Comes before the operand check, so that asking for help works without MODEL and OUT.mesh.
    if (parsed.helpAsked)
    {
        PrintCommandHelp(console.out, ImportCommand());
        return ExitCode::Ok;
    }
    if (!ParseImportArguments(parsed, arguments, failure))
    {
        return ReportFailure(console, kName, failure);
    }

    // Shows only the last part of the path, which keeps the line short enough to be redrawn in
    // place.
    Progress progress(console.err, console.errIsTerminal,
                      "krvmesh: importing " + std::filesystem::path(arguments.modelPath).filename().string());
    progress.Update(0.0);
    MeshData mesh;
    ImportReport importReport;
    OptimiseReport optimiseReport;
    const std::string what = Quoted(arguments.modelPath);
    // Short-circuiting keeps the order strict, and failure holds the error of the step that
    // stopped the chain. Writing comes last, so a model that cannot be imported, fitted or
    // optimised leaves an existing output file untouched. Fitting and optimising are skipped, not
    // failed, when they are switched off.
    const bool converted =
        ImportModel(arguments.modelPath, arguments.import, mesh, importReport, failure, &progress, 0.9) &&
        (!arguments.fit || FitMesh(mesh, arguments.fitSize, what, failure)) &&
        (!arguments.optimise || OptimiseMesh(mesh, arguments.order, what, optimiseReport, failure)) &&
        WriteMeshFile(arguments.outputPath, mesh, failure);
    if (!converted)
    {
        // Ends the progress line first, so that the error message starts on a line of its own.
        progress.Abandon();
        return ReportFailure(console, kName, failure);
    }
    // Called only after the file is written, so 100% is not shown for a run that fails late.
    progress.Finish();

    console.out << "Imported " << what << ": " << importReport.sourceMeshCount
                << (importReport.sourceMeshCount == 1 ? " mesh, " : " meshes merged, ")
                << DescribeColours(importReport, arguments.import.fallbackColour) << '\n';
    if (importReport.turnedTriangles > 0)
    {
        console.out << "  winding: " << importReport.turnedTriangles
                    << (importReport.turnedTriangles == 1 ? " triangle" : " triangles")
                    << " turned round to face their normals\n";
    }
    if (arguments.fit)
    {
        console.out << "  fitted: centred on the origin, largest extent " << arguments.fitSize << '\n';
    }
    // Without optimisation optimiseReport still has its initial values, so the text is made from
    // the mesh instead.
    console.out << "  " << (arguments.optimise ? DescribeOptimisation(optimiseReport) : DescribeUnoptimised(mesh))
                << '\n';
    console.out << "Wrote " << Quoted(arguments.outputPath) << ": " << DescribeCounts(mesh) << '\n';
    return ExitCode::Ok;
}
} // namespace

const Command& ImportCommand()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid
    // until the program ends. RunImport uses the same object to print its help.
    static const Command command = {kName, "convert a model (OBJ, glTF 2.0, PLY, FBX, ...) into a .mesh file", kHelp,
                                    RunImport};
    return command;
}
} // namespace krvmesh

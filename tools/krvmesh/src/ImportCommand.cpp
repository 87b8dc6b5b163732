/*
 * Converts a model into a .mesh file and, if asked, draws a picture of the result. Arguments are
 * parsed and the output names checked before the model is read; then the model is imported in a
 * separate process, optionally fitted and reordered, and written. One MeshData goes through these
 * steps and is changed in place, so the picture and the summary describe the mesh that was
 * written. A step that fails fills the shared Failure and returns false, which skips the steps
 * after it. The picture comes last, and its failure leaves the .mesh file in place.
 */
#include "Commands.h"

#include "ToolFiles.h"
#include "IsolatedImport.h"
#include "MeshFit.h"
#include "MeshImage.h"
#include "MeshOptimise.h"
#include "MeshWriter.h"
#include "ModelImport.h"
#include "Options.h"
#include "Summary.h"

#include <filesystem>
#include <new>
#include <ostream>
#include <sstream>

namespace krvmesh
{
namespace
{
constexpr const char* kName = "import";

// The figures in this text are typed in by hand. The time and memory defaults come from
// ImporterLimits and the picture size from kMeshImageWidth and kMeshImageHeight, so a change there
// must be repeated here.
constexpr const char* kHelp =
    "Usage: krvmesh import MODEL OUT.mesh [--colour R,G,B[,A]] [--fit SIZE]\n"
    "                      [--optimise-order | --no-optimise] [--image FILE.png]\n"
    "                      [--time-limit SECONDS] [--memory-limit MiB]\n"
    "\n"
    "Converts MODEL, in any format that Assimp reads (Wavefront OBJ, glTF 2.0 .gltf and .glb,\n"
    "PLY, FBX, Collada, STL, 3DS and more), into the .mesh file OUT.mesh. Each mesh of the scene\n"
    "is placed by the transforms of its nodes and all are merged into one; polygons are\n"
    "triangulated, points and lines dropped, and equal vertices joined. Texture coordinates,\n"
    "normals and textures are not kept: a .mesh vertex is a position and a colour.\n"
    "\n"
    "Colours: a mesh with vertex colours (the first colour set) keeps them; a mesh without them\n"
    "takes the colour of its material (the glTF base colour, or the diffuse colour of OBJ/MTL Kd,\n"
    "FBX and the others, with the material's opacity as alpha); a mesh with neither gets the\n"
    "--colour colour. The materials that Assimp makes up for files without any count as none.\n"
    "\n"
    "Winding: front faces come out counter-clockwise, as the program expects when it culls back\n"
    "faces. The mesh is split into parts joined through shared edges. A closed part (every edge\n"
    "shared by two of its triangles) is wound consistently and faces outward: its enclosed volume\n"
    "decides, not the normals in the file. In an open part, a triangle whose normals point to its\n"
    "clockwise side is turned round; a mesh without normals gets normals from the winding that the\n"
    "file stores, before the node transforms are applied, so that a mirroring transform (negative\n"
    "determinant) does not turn it inside out.\n"
    "\n"
    "OUT.mesh must not name the model file itself. When it is a symbolic link, the file that the\n"
    "link leads to is written and the link stays. OUT.mesh and the --image file are checked before\n"
    "the model is read: one that is a device, a named pipe, a socket or a folder, or that lies in a\n"
    "folder that cannot be written, is refused (exit code 3) and left as it is. Each file is\n"
    "written whole or not at all, through a temporary file in its folder, and a replaced file keeps\n"
    "its permissions.\n"
    "\n"
    "Options:\n"
    "  --colour R,G,B[,A]    colour of meshes with neither vertex nor material colours: integers\n"
    "                        from 0 to 255, alpha 255 when left out (default 255,255,255,255)\n"
    "  --fit SIZE            centre the model's bounding box on the origin and scale the model\n"
    "                        uniformly so that its largest extent is SIZE (from 1.17549435e-38 to\n"
    "                        3.40282347e+38, what a float holds)\n"
    "  --optimise-order      also reorder the triangles for the vertex cache (opaque meshes only)\n"
    "  --no-optimise         no reordering: vertices and triangles in the order of the model\n"
    "  --image FILE.png      also draw the mesh as written into a PNG image of 800 x 600 pixels\n"
    "                        (a PPM image for a name ending in .ppm), see 'krvmesh inspect --help'\n"
    "  --time-limit SECONDS  how long the importer may take (default 300); it runs in a process\n"
    "                        of its own, which is stopped after that (exit code 5)\n"
    "  --memory-limit MiB    how much memory the importer may take, a whole number of MiB up to\n"
    "                        1048576 (default 2048); a model that needs more fails (exit code 4)\n"
    "  -h, --help            show this help\n"
    "\n"
    "The importer runs in a process of its own: when it crashes (Debian's Assimp aborts on a\n"
    "failed internal check) or has not finished in time (it loops forever on some malformed\n"
    "files, such as a PLY file that ends inside its header), krvmesh reports it with exit code 5\n"
    "and writes nothing. When the system kills it (as it does a process that takes more memory\n"
    "than it can give), krvmesh says that it may have run out of memory.\n"
    "\n"
    "Optimisation: by default the vertices are reordered for vertex fetch and the triangles keep\n"
    "the model's order. That suits every mesh, also a transparent one drawn with blending, whose\n"
    "look depends on the order of its triangles. --optimise-order also reorders the triangles for\n"
    "the vertex cache, as 'krvmesh optimise' does. The average cache miss ratio (ACMR) is printed\n"
    "before and after.\n"
    "\n"
    "Example:\n"
    "  krvmesh import /usr/share/assimp/models/PLY/cube.ply cube.mesh --fit 2 \\\n"
    "      --colour 255,128,0,255 --optimise-order --image cube.png\n";

// True marks an option that is followed by a value. ParseImportArguments looks the options up by
// these exact spellings, so a renamed entry must be renamed there too.
const std::vector<OptionDefinition> kOptions = {
    {"--colour", true}, {"--fit", true},        {"--optimise-order", false}, {"--no-optimise", false},
    {"--image", true},  {"--time-limit", true}, {"--memory-limit", true}};

// The command line in checked form. The initial values are what holds when an option is absent, so
// ParseImportArguments overwrites a setting only when its option was given.
struct ImportArguments
{
    std::string modelPath;
    std::string outputPath;
    ImportOptions import;
    bool fit = false;
    // Has a meaning only while fit is true.
    double fitSize = 0.0;
    // Together with order this gives three cases: true with Keep by default, true with Optimise
    // for --optimise-order, and false for --no-optimise, where order is not looked at.
    bool optimise = true;
    TriangleOrder order = TriangleOrder::Keep;
    bool drawImage = false;
    // Empty when drawImage is false.
    std::string imagePath;
    ImporterLimits limits;
};

// Refuses output names that would overwrite the model, or each other.
bool CheckOutputNames(const ImportArguments& arguments, Failure& failure)
{
    // This comparison is made with or without an image, so it stands before the early return
    // below.
    if (tool_files::NamesSameFile(arguments.modelPath, arguments.outputPath))
    {
        return Fail(failure, ExitCode::Usage,
                    "OUT.mesh " + Quoted(arguments.outputPath) + " is the model file " + Quoted(arguments.modelPath) +
                        ": writing it would overwrite the model; name another file");
    }
    if (!arguments.drawImage)
    {
        return true;
    }
    // The image is compared with both other files: it is written after OUT.mesh, so "import a.obj
    // b.mesh --image b.mesh" would replace the mesh just made by its own picture.
    if (tool_files::NamesSameFile(arguments.modelPath, arguments.imagePath) ||
        tool_files::NamesSameFile(arguments.outputPath, arguments.imagePath))
    {
        return Fail(failure, ExitCode::Usage,
                    "the image " + Quoted(arguments.imagePath) +
                        " would overwrite the model or the .mesh file; name another file");
    }
    return CheckImageName(arguments.imagePath, failure);
}

// Stops at the first problem, so the order of the checks decides which one the user hears of. The
// checks between names come last because they need both operands and the image path filled in.
bool ParseImportArguments(const ParsedArguments& parsed, ImportArguments& arguments, Failure& failure)
{
    // Only a count of one takes the singular: no operands give "0 arguments", three give "3
    // arguments".
    if (parsed.operands.size() != 2)
    {
        return Fail(failure, ExitCode::Usage,
                    "expected MODEL and OUT.mesh, but got " + std::to_string(parsed.operands.size()) +
                        (parsed.operands.size() == 1 ? " argument" : " arguments"));
    }
    arguments.modelPath = parsed.operands[0];
    arguments.outputPath = parsed.operands[1];
    // The two flags are refused together instead of letting one win, because the two assignments
    // below would otherwise give optimise = false with an order that is never used.
    if (parsed.Has("--optimise-order") && parsed.Has("--no-optimise"))
    {
        return Fail(failure, ExitCode::Usage, "--optimise-order and --no-optimise exclude each other");
    }
    arguments.optimise = !parsed.Has("--no-optimise");
    arguments.order = parsed.Has("--optimise-order") ? TriangleOrder::Optimise : TriangleOrder::Keep;
    // Has is tested first, so at() is reached only for an option that was given; without --colour
    // the fallback colour keeps its initial value. The limits and the size below follow the same
    // pattern.
    if (parsed.Has("--colour") && !ParseColour(parsed.options.at("--colour"), arguments.import.fallbackColour, failure))
    {
        return false;
    }
    if (parsed.Has("--time-limit") &&
        !ParseSeconds(parsed.options.at("--time-limit"), arguments.limits.timeLimitSeconds, failure))
    {
        return false;
    }
    if (parsed.Has("--memory-limit") &&
        !ParseMebibytes(parsed.options.at("--memory-limit"), arguments.limits.memoryLimitMiB, failure))
    {
        return false;
    }
    arguments.drawImage = parsed.Has("--image");
    // The value is looked up only when the option is there; otherwise the path stays empty.
    arguments.imagePath = arguments.drawImage ? parsed.options.at("--image") : std::string();
    arguments.fit = parsed.Has("--fit");
    if (arguments.fit && !ParseSize(parsed.options.at("--fit"), arguments.fitSize, failure))
    {
        return false;
    }
    return CheckOutputNames(arguments, failure);
}

std::string CountedMeshes(std::uint32_t count)
{
    return Counted(count, "mesh", "meshes");
}

// Where the colours came from, e.g. "colour 255,128,0,255", "material colours from the model", or
// "vertex colours for 1, material colours for 2, colour 255,255,255,255 for 1 of the 4 meshes".
std::string DescribeColours(const ImportReport& report, const MeshColour& fallback)
{
    std::ostringstream fallbackText;
    // The casts make the stream print numbers; a channel of a character type would come out as a
    // character.
    fallbackText << "colour " << int(fallback.r) << ',' << int(fallback.g) << ',' << int(fallback.b) << ','
                 << int(fallback.a);
    // The meshes that had neither kind of colour, e.g. 4 - 1 - 2 = 1. The subtraction is unsigned,
    // so it relies on no mesh being counted as both vertex-coloured and material-coloured;
    // otherwise it could wrap to a huge number.
    const std::uint32_t fallbackCount =
        report.sourceMeshCount - report.vertexColouredMeshCount - report.materialColouredMeshCount;
    // The three cases with a single source for all meshes get a short phrase without counts; only
    // a mixture goes on to the list below.
    if (report.vertexColouredMeshCount == report.sourceMeshCount)
    {
        return "vertex colours from the model";
    }
    if (report.materialColouredMeshCount == report.sourceMeshCount)
    {
        return "material colours from the model";
    }
    if (fallbackCount == report.sourceMeshCount)
    {
        return fallbackText.str();
    }
    // Sources that coloured no mesh are left out: of 3 meshes, 2 with vertex colours and 1 with
    // none give "vertex colours for 2, colour 255,255,255,255 for 1 of the 3 meshes".
    std::vector<std::string> parts;
    if (report.vertexColouredMeshCount > 0)
    {
        parts.push_back("vertex colours for " + std::to_string(report.vertexColouredMeshCount));
    }
    if (report.materialColouredMeshCount > 0)
    {
        parts.push_back("material colours for " + std::to_string(report.materialColouredMeshCount));
    }
    if (fallbackCount > 0)
    {
        parts.push_back(fallbackText.str() + " for " + std::to_string(fallbackCount));
    }
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        // The separator goes before every part but the first, so a single part has no stray comma.
        text += (i == 0 ? "" : ", ") + parts[i];
    }
    return text + " of the " + CountedMeshes(report.sourceMeshCount);
}

// How the front sides were decided, e.g. "1 closed part faces outward by its volume (12
// triangles turned round)".
std::string DescribeWinding(const OrientationReport& report)
{
    std::vector<std::string> parts;
    if (report.closedParts > 0)
    {
        // Noun and verb are passed as one phrase in singular and plural, since both change with
        // the count; "its" or "their" has to be chosen separately to match. The triangle count has
        // its own singular.
        parts.push_back(Counted(report.closedParts, "closed part faces", "closed parts face") + " outward by " +
                        (report.closedParts == 1 ? "its" : "their") + " volume (" +
                        Counted(report.turnedOutward, "triangle", "triangles") + " turned round)");
    }
    if (report.openParts > 0)
    {
        parts.push_back(Counted(report.openParts, "open part faces its", "open parts face their") + " normals (" +
                        Counted(report.turnedToNormals, "triangle", "triangles") + " turned round)");
    }
    // Both counts are 0 only when no part was formed at all, and an empty text would leave the
    // summary line blank.
    if (parts.empty())
    {
        return "no part to face anywhere (every triangle has two corners at one position)";
    }
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        text += (i == 0 ? "" : ", ") + parts[i];
    }
    return text;
}

// Every output is checked before the model is read: a name that cannot be written fails the
// command before anything is imported or written.
bool CheckOutputs(const ImportArguments& arguments, Failure& failure)
{
    // The image path is tested only when an image was asked for, since it is empty otherwise. The
    // first file that fails ends the check, so one failure is reported.
    return tool_files::CheckOutputFile(arguments.outputPath, failure) &&
           (!arguments.drawImage || tool_files::CheckOutputFile(arguments.imagePath, failure));
}

// The steps are chained with &&, so each runs only if those before it succeeded, and a step that
// was not asked for counts as a success. On failure the mesh may be half processed and must not be
// written.
bool ConvertModel(const ImportArguments& arguments, MeshData& mesh, ImportReport& importReport,
                  OptimiseReport& optimiseReport, Progress& progress, Failure& failure)
{
    const std::string what = Quoted(arguments.modelPath);
    // The import fills the mesh that the other two steps change, so it must come first. The 0.9 is
    // passed down as progressEnd, which keeps the last tenth of the progress for fitting,
    // reordering and writing. Without optimisation optimiseReport is left as the caller made it.
    return ImportModelIsolated(arguments.modelPath, arguments.import, arguments.limits, mesh, importReport, failure,
                               &progress, 0.9) &&
           (!arguments.fit || FitMesh(mesh, arguments.fitSize, what, failure)) &&
           (!arguments.optimise || OptimiseMesh(mesh, arguments.order, what, optimiseReport, failure));
}

// The image, drawn once the .mesh file has been written: a failure here says that the .mesh file
// is in place and the image is not.
bool DrawImage(const ImportArguments& arguments, const MeshData& mesh, std::string& note, Failure& failure)
{
    // Stays false when the drawing throws, so that running out of memory takes the same path as an
    // ordinary failure.
    bool drawn = false;
    try
    {
        drawn = WriteMeshImage(arguments.imagePath, mesh, note, failure);
    }
    catch (const std::bad_alloc&)
    {
        Fail(failure, ExitCode::Internal, "out of memory while drawing " + Quoted(arguments.imagePath));
    }
    if (!drawn)
    {
        // Added to whichever message was set, by WriteMeshImage or by the handler above, so the
        // user knows that the .mesh file can be used although the command fails.
        failure.message += " (the .mesh file " + Quoted(arguments.outputPath) + " was written; the image was not)";
    }
    return drawn;
}

// Called once the .mesh file is written, also when the image failed, so it must not say anything
// about the image.
void PrintSummary(const ImportArguments& arguments, const MeshData& mesh, const ImportReport& importReport,
                  const OptimiseReport& optimiseReport, std::ostream& out)
{
    out << "Imported " << Quoted(arguments.modelPath) << ": " << importReport.sourceMeshCount
        << (importReport.sourceMeshCount == 1 ? " mesh, " : " meshes merged, ")
        << DescribeColours(importReport, arguments.import.fallbackColour) << '\n';
    out << "  winding: " << DescribeWinding(importReport.orientation) << '\n';
    // Zero means that there is nothing to note; any other value is the number of vertices quoted
    // in the line.
    if (importReport.mostVerticesAtOnePosition > 0)
    {
        out << "  note: " << importReport.mostVerticesAtOnePosition
            << " vertices share one position, too many for Assimp's vertex joining (its time grows with their "
               "square): only vertices equal in position and colour were joined\n";
    }
    if (arguments.fit)
    {
        out << "  fitted: centred on the origin, largest extent " << arguments.fitSize << '\n';
    }
    // With --no-optimise the optimisation report was never filled, so the line is made from the
    // mesh itself.
    out << "  " << (arguments.optimise ? DescribeOptimisation(optimiseReport) : DescribeUnoptimised(mesh)) << '\n';
    if (optimiseReport.usedFifo)
    {
        out << "  " << DescribeCacheOrderMethod(optimiseReport) << '\n';
    }
    out << "Wrote " << Quoted(arguments.outputPath) << ": " << DescribeCounts(mesh) << '\n';
}

// Once the progress display has been started, each path has to end it with Finish or Abandon
// before it prints anything else, or the texts would mix on a terminal.
ExitCode RunImport(const std::vector<std::string>& rawArguments, Console& console)
{
    Failure failure;
    ParsedArguments parsed;
    ImportArguments arguments;
    if (!ParseArguments(rawArguments, kOptions, parsed, failure))
    {
        return ReportFailure(console, kName, failure);
    }
    // Help is answered before the operands are counted, so "krvmesh import --help" works without
    // any file name.
    if (parsed.helpAsked)
    {
        PrintCommandHelp(console.out, ImportCommand());
        return ExitCode::Ok;
    }
    // CheckOutputs runs second because it reads the paths that ParseImportArguments fills in.
    if (!ParseImportArguments(parsed, arguments, failure) || !CheckOutputs(arguments, failure))
    {
        return ReportFailure(console, kName, failure);
    }

    // Progress goes to the error stream, which leaves standard output to the summary. Only the
    // last part of the path is shown: /models/PLY/cube.ply appears as cube.ply.
    Progress progress(console.err, console.errIsTerminal,
                      "krvmesh: importing " + std::filesystem::path(arguments.modelPath).filename().string());
    progress.Update(0.0);
    MeshData mesh;
    ImportReport importReport;
    OptimiseReport optimiseReport;
    // The file is written only after the whole conversion has succeeded, so a failed import does
    // not touch an existing OUT.mesh.
    if (!ConvertModel(arguments, mesh, importReport, optimiseReport, progress, failure) ||
        !WriteMeshFile(arguments.outputPath, mesh, failure))
    {
        progress.Abandon();
        return ReportFailure(console, kName, failure);
    }
    std::string imageNote;
    // Also true when no image was asked for, so that the code below has one flag to test.
    const bool drawn = !arguments.drawImage || DrawImage(arguments, mesh, imageNote, failure);
    if (drawn)
    {
        progress.Finish();
    }
    else
    {
        progress.Abandon();
    }
    // Printed before the image failure is reported, because the .mesh file that it describes
    // exists in either case.
    PrintSummary(arguments, mesh, importReport, optimiseReport, console.out);
    if (!drawn)
    {
        return ReportFailure(console, kName, failure);
    }
    if (arguments.drawImage)
    {
        console.out << "Drew " << Quoted(arguments.imagePath) << ": " << kMeshImageWidth << " x " << kMeshImageHeight
                    << " pixels" << (imageNote.empty() ? "" : ", " + imageNote) << '\n';
    }
    // A non-empty text is a warning, not a failure: it goes to the error stream and the exit code
    // stays Ok.
    const std::string unseen = DescribeUnseen(mesh, arguments.outputPath);
    if (!unseen.empty())
    {
        console.err << "krvmesh " << kName << ": " << unseen << '\n';
    }
    return ExitCode::Ok;
}
} // namespace

// The function-local static is built at the first call and lives until the program ends, so the
// returned reference stays valid. RunImport calls this too, to print its own help.
const Command& ImportCommand()
{
    static const Command command = {kName, "convert a model (OBJ, glTF 2.0, PLY, FBX, ...) into a .mesh file", kHelp,
                                    RunImport};
    return command;
}
} // namespace krvmesh

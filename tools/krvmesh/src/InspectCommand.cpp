/*
 * Checks .mesh and .effect files and prints a description of each, or with --counts one bare line
 * for each mesh. The kinds of all files and the combination of options are settled before any file
 * is read, so a wrong option produces no partial output. Each file is then handled on its own: its
 * text is gathered in a string and printed only if everything for that file succeeded, the image
 * included. A file that fails does not stop the others, and the first failure decides the exit
 * code.
 */
#include "Commands.h"

#include "ToolFiles.h"
#include "FileSummary.h"
#include "MeshImage.h"
#include "MeshReader.h"
#include "Options.h"

#include "formats/EffectData.h"
#include "formats/MeshData.h"
#include "graphics/EffectFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace krvmesh
{
namespace
{
constexpr const char* kName = "inspect";

// The picture size is typed in here, while the report takes it from kMeshImageWidth and
// kMeshImageHeight; the two must be kept equal.
constexpr const char* kHelp =
    "Usage: krvmesh inspect FILE... [--as mesh|effect] [--image FILE.png | --counts]\n"
    "\n"
    "Checks each FILE as the program checks it when it loads it, and tells what it holds:\n"
    "\n"
    "  .mesh    the vertex and triangle counts, the bounds (smallest and largest x, y and z),\n"
    "           and the colours: smallest, largest and mean value of each channel, whether\n"
    "           alpha varies, and the number of distinct colours\n"
    "  .effect  the fragment and the vertex shader's paths, and the render-state byte with its\n"
    "           bits AlphaTransparency, DepthTesting, DepthWriting and FaceCulling; bits 4 to 7\n"
    "           are named when set (the program ignores them)\n"
    "\n"
    "The kind of file is told by its extension, .mesh or .effect, in any case. The checks are\n"
    "the program's own code, so a file that the program refuses is refused here with the\n"
    "sentence that the program reports, which gives the byte offset of the problem (exit\n"
    "code 1). Every FILE is inspected; the exit code is that of the first one that failed.\n"
    "\n"
    "Options:\n"
    "  --as mesh|effect  take every FILE as that kind, whatever its name\n"
    "  --image FILE.png  draw the mesh (one FILE, a mesh) into a PNG image of 800 x 600 pixels\n"
    "                    (a PPM image for a name ending in .ppm)\n"
    "  --counts          for scripts: print one line for each mesh and nothing else, its\n"
    "                    vertex count, its triangle count and its name as given, one space\n"
    "                    apart (every FILE a mesh; not with --image)\n"
    "  -h, --help        show this help\n"
    "\n"
    "The image shows the mesh with the preview renderer (tools/preview) as the program's camera\n"
    "sees it, along -z, from far enough that all it draws fits (the triangles whose corners are\n"
    "finite numbers). Back faces are culled as in the program, so a triangle wound the wrong way\n"
    "leaves a hole; the vertex colours are lit by one light from the upper left, so that the\n"
    "shape of a mesh of one colour shows, on a dark grey background. Triangles that would take\n"
    "too many pixel tests are drawn at fewer pixels and scaled up, with a note that says so.\n"
    "\n"
    "Example:\n"
    "  krvmesh inspect data/*.mesh data/*.effect\n"
    "  krvmesh inspect data/torus.mesh --image torus.png\n"
    "  krvmesh inspect --counts data/*.mesh\n";

// True marks an option that is followed by a value; --counts stands alone.
const std::vector<OptionDefinition> kOptions = {{"--as", true}, {"--image", true}, {"--counts", false}};

enum class FileKind
{
    Mesh,
    Effect
};

// The word must match exactly, so "Mesh" is refused, unlike a file extension, whose case does not
// matter. On failure kind is left unchanged.
bool ParseKind(const std::string& text, FileKind& kind, Failure& failure)
{
    if (text == "mesh" || text == "effect")
    {
        kind = text == "mesh" ? FileKind::Mesh : FileKind::Effect;
        return true;
    }
    return Fail(failure, ExitCode::Usage, "invalid kind '" + text + "': expected mesh or effect");
}

// Only the last extension counts: TORUS.MESH is a mesh, but torus.mesh.bak is refused. A file
// named just ".mesh" has no extension by the rules of std::filesystem and needs --as.
bool KindFromName(const std::string& path, FileKind& kind, Failure& failure)
{
    std::string extension = std::filesystem::path(path).extension().string();
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes outside ASCII.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".mesh" || extension == ".effect")
    {
        kind = extension == ".mesh" ? FileKind::Mesh : FileKind::Effect;
        return true;
    }
    return Fail(failure, ExitCode::Usage,
                "cannot tell the kind of " + Quoted(path) +
                    " from its name (not .mesh or .effect): give --as mesh or --as effect");
}

// --counts is for meshes alone, and prints their counts and nothing else.
bool CheckCountsOnly(const ParsedArguments& parsed, const std::vector<FileKind>& kinds, Failure& failure)
{
    if (parsed.Has("--image"))
    {
        return Fail(failure, ExitCode::Usage, "--counts prints counts only: give it or --image, not both");
    }
    // kinds[i] belongs to operands[i], which lets the message name the file. With --as mesh every
    // kind is Mesh and the loop finds nothing.
    for (std::size_t i = 0; i < kinds.size(); ++i)
    {
        if (kinds[i] != FileKind::Mesh)
        {
            return Fail(failure, ExitCode::Usage,
                        "--counts counts meshes: " + Quoted(parsed.operands[i]) + " is taken for an effect file");
        }
    }
    return true;
}

// Every file's kind, decided before any file is read.
bool KindsOfFiles(const ParsedArguments& parsed, std::vector<FileKind>& kinds, Failure& failure)
{
    if (parsed.operands.empty())
    {
        return Fail(failure, ExitCode::Usage, "expected at least one FILE");
    }
    // The initial value is a placeholder: it is used only when --as was given, and ParseKind has
    // then replaced it.
    FileKind forced = FileKind::Mesh;
    const bool isForced = parsed.Has("--as");
    if (isForced && !ParseKind(parsed.options.at("--as"), forced, failure))
    {
        return false;
    }
    // Adds one kind for each operand in the same order; RunInspect later uses one index for both
    // lists. The first name that cannot be told ends the command before any file is opened.
    for (const std::string& path : parsed.operands)
    {
        FileKind kind = forced;
        if (!isForced && !KindFromName(path, kind, failure))
        {
            return false;
        }
        kinds.push_back(kind);
    }
    // Returns from here in either case, so --counts together with --image never reaches the image
    // checks below; CheckCountsOnly refuses that pair.
    if (parsed.Has("--counts"))
    {
        return CheckCountsOnly(parsed, kinds, failure);
    }
    if (!parsed.Has("--image"))
    {
        return true;
    }
    // One image path can hold one picture, so a second mesh would replace the first one's. An
    // effect file has nothing to draw.
    if (kinds.size() != 1 || kinds[0] != FileKind::Mesh)
    {
        return Fail(failure, ExitCode::Usage, "--image draws one mesh: give exactly one .mesh FILE");
    }
    const std::string& image = parsed.options.at("--image");
    // Compared as files and not as strings, so that a different spelling of the path to the mesh
    // is caught as well.
    if (tool_files::NamesSameFile(image, parsed.operands[0]))
    {
        return Fail(failure, ExitCode::Usage,
                    "the image " + Quoted(image) + " would overwrite the mesh file; name another file");
    }
    return CheckImageName(image, failure);
}

// `imagePath` "" for no image.
bool InspectMesh(const std::string& path, const std::vector<std::uint8_t>& bytes, const std::string& imagePath,
                 std::string& report, Failure& failure)
{
    MeshData mesh;
    std::uint64_t ignoredBytes = 0;
    std::string problem;
    // The decoder is given the path as well as the bytes, so its problem text is used as the
    // message without adding the file name.
    if (!DecodeCheckedMeshFile(bytes.data(), bytes.size(), path, mesh, &problem, &ignoredBytes))
    {
        return Fail(failure, ExitCode::InvalidInput, problem);
    }
    // The report is filled before the image is drawn. If the drawing then fails, the caller gets
    // false and drops this text.
    report = DescribeMeshFile(path, bytes.size(), MeasureMesh(mesh), ignoredBytes);
    if (imagePath.empty())
    {
        return true;
    }
    std::string note;
    if (!WriteMeshImage(imagePath, mesh, note, failure))
    {
        return false;
    }
    report += "  image:      " + Quoted(imagePath) + ", " + std::to_string(kMeshImageWidth) + " x " +
              std::to_string(kMeshImageHeight) + " pixels" + (note.empty() ? "" : ", " + note) + "\n";
    return true;
}

// The parser is not given the path, so EffectFileProblemText joins it to the problem; InspectMesh
// needs no such step.
bool InspectEffect(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& report,
                   Failure& failure)
{
    EffectFileContents contents;
    std::string problem;
    // The cast only views the same bytes as char, which the language allows for any object;
    // nothing is copied or converted.
    if (!ParseEffectFile(reinterpret_cast<const char*>(bytes.data()), bytes.size(), contents, &problem))
    {
        return Fail(failure, ExitCode::InvalidInput, EffectFileProblemText(path, problem));
    }
    report = DescribeEffectFile(path, bytes.size(), contents);
    return true;
}

bool InspectFile(const std::string& path, FileKind kind, const std::string& imagePath, std::string& report,
                 Failure& failure)
{
    std::vector<std::uint8_t> bytes;
    if (!tool_files::ReadWholeFile(path, bytes, failure))
    {
        return false;
    }
    // The image path goes to the mesh branch only: KindsOfFiles has already refused --image for an
    // effect file.
    return kind == FileKind::Mesh ? InspectMesh(path, bytes, imagePath, report, failure)
                                  : InspectEffect(path, bytes, report, failure);
}

// The line of --counts for a mesh file: its counts, then its name, so that one with spaces reads
// whole.
bool CountMeshFile(const std::string& path, std::string& line, Failure& failure)
{
    MeshData mesh;
    std::uint64_t ignoredBytes = 0;
    if (!ReadMeshFile(path, mesh, ignoredBytes, failure))
    {
        return false;
    }
    // The name comes last because it may hold spaces, so a script can split off two numbers and
    // take the rest: 8 vertices and 12 triangles in "my cube.mesh" give "8 12 my cube.mesh".
    line = std::to_string(mesh.vertices.size()) + " " + std::to_string(mesh.TriangleCount()) + " " + path + "\n";
    return true;
}

ExitCode RunInspect(const std::vector<std::string>& rawArguments, Console& console)
{
    Failure failure;
    ParsedArguments parsed;
    if (!ParseArguments(rawArguments, kOptions, parsed, failure))
    {
        return ReportFailure(console, kName, failure);
    }
    // Tested before the files are looked at, so that --help works without any FILE.
    if (parsed.helpAsked)
    {
        PrintCommandHelp(console.out, InspectCommand());
        return ExitCode::Ok;
    }
    std::vector<FileKind> kinds;
    if (!KindsOfFiles(parsed, kinds, failure))
    {
        return ReportFailure(console, kName, failure);
    }

    // Empty stands for no image. When it is set, KindsOfFiles has made sure that there is exactly
    // one file, so the loop below draws once.
    const std::string imagePath = parsed.Has("--image") ? parsed.options.at("--image") : std::string();
    const bool countsOnly = parsed.Has("--counts");
    ExitCode result = ExitCode::Ok;
    for (std::size_t i = 0; i < parsed.operands.size(); ++i)
    {
        // Text and failure are made anew for each file, so nothing from a failed file can show up
        // in the report of the next.
        std::string report;
        Failure fileFailure;
        if (countsOnly ? CountMeshFile(parsed.operands[i], report, fileFailure)
                       : InspectFile(parsed.operands[i], kinds[i], imagePath, report, fileFailure))
        {
            console.out << report;
            continue;
        }
        const ExitCode code = ReportFailure(console, kName, fileFailure);
        // Keeps the first failure's code: if the second file holds invalid data and the third
        // cannot be read, the result is the code for the second. Later successes do not reset it.
        result = result == ExitCode::Ok ? code : result;
    }
    return result;
}
} // namespace

// Built once at the first call and kept until the program ends, so callers may hold the reference.
const Command& InspectCommand()
{
    static const Command command = {kName, "check .mesh and .effect files as the program does and summarise them",
                                    kHelp, RunInspect};
    return command;
}
} // namespace krvmesh

// krv_preview: draws the content the way the program shows it at start-up, without Windows,
// OpenGL or Wine, to check the composition after changing the content.
#include "ImageFile.h"
#include "Rasteriser.h"
#include "SceneDrawing.h"

#include "Content.h"
#include "formats/EffectData.h"
#include "formats/MeshData.h"

#include "Failure.h"
#include "OptionParsing.h"
#include "ToolFiles.h"
#include "ToolOutput.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr const char* kName = "krv_preview";

constexpr const char* kHelp =
    "Usage: krv_preview [--torus X,Y,Z] CONTENT_FOLDER OUTPUT.png [CAMERA_X CAMERA_Y CAMERA_Z]\n"
    "       krv_preview --help\n"
    "\n"
    "Draws the torus, the floor and the transparent object from CONTENT_FOLDER (data/) where the\n"
    "program puts them, seen from the camera (default 0 0 10, looking along -z), into an 800 x 600\n"
    "image: a PNG file, or a binary PPM file when the name ends in .ppm.\n"
    "\n"
    "  --torus X,Y,Z  draw the torus at X,Y,Z instead of the origin, where the arrow keys take it\n"
    "  -h, --help     show this help\n"
    "\n";

const std::vector<OptionDefinition> kOptions = {{"--torus", true}};

// The rasteriser projects with a fixed width over height of 1.33 whatever size it is given; 800 /
// 600 is close to that, while another ratio would stretch the picture.
constexpr int kImageWidth = 800;
constexpr int kImageHeight = 600;

// One object of the render list. Both names are relative to the content folder. The depth cue is
// set here because LoadEntry takes only the render states from the effect file.
struct SceneEntry
{
    const char* meshName;
    const char* effectName;
    content::Vector3d position;
    preview::DepthCue depthCue;
};

// What data/shaders/mesheffect.frag does to the opaque meshes: full brightness up to 5 units in
// front of the camera, down to 0.6 at 40. The transparent effect's shader darkens nothing.
constexpr preview::DepthCue kMeshEffectDepthCue{5.0, 40.0, 0.6};

// The program's render list: drawn in this order, at these positions. The first entry, the
// torus, is the one that the arrow keys move.
const SceneEntry kScene[] = {
    {content::kTorusMeshName, "mesheffect.effect", {0.0, 0.0, 0.0}, kMeshEffectDepthCue},
    {content::kFloorMeshName, "mesheffect.effect", {0.0, -1.0, 0.0}, kMeshEffectDepthCue},
    {content::kTransparentObjectMeshName, "transparentEffect.effect", {0.0, 0.0, 0.0}, {}},
};

// One entry's mesh and render states, read from the content folder.
struct LoadedEntry
{
    MeshData mesh;
    std::uint8_t renderStates = 0;
};

bool LoadEntry(const std::string& folder, const SceneEntry& entry, LoadedEntry& loaded, Failure& failure)
{
    std::vector<std::uint8_t> meshBytes;
    std::vector<std::uint8_t> effectBytes;
    EffectData effect;
    const std::string meshPath = folder + "/" + entry.meshName;
    const std::string effectPath = folder + "/" + entry.effectName;
    if (!tool_files::ReadWholeFile(meshPath, meshBytes, failure) ||
        !tool_files::ReadWholeFile(effectPath, effectBytes, failure))
    {
        return false;
    }
    std::string problem;
    // The program's own sentence for a broken file, as its report box shows it for the same path.
    if (!DecodeCheckedMeshFile(meshBytes.data(), meshBytes.size(), meshPath, loaded.mesh, &problem))
    {
        return Fail(failure, ExitCode::InvalidInput, problem);
    }
    if (!DecodeEffectFile(effectBytes.data(), effectBytes.size(), effect, &problem))
    {
        return Fail(failure, ExitCode::InvalidInput, EffectFileProblemText(effectPath, problem));
    }
    loaded.renderStates = effect.renderStates;
    return true;
}

// A number as the program holds a coordinate, in a float: one beyond the float's range would be
// infinite there, and the picture of such a scene empty.
bool ParseCoordinate(const std::string& text, double& value)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
    {
        return false;
    }
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite(value) &&
           std::fabs(value) <= double(std::numeric_limits<float>::max());
}

// Three numbers joined by commas, as "1.5,-0.25,0".
bool ParsePosition(const std::string& text, content::Vector3d& position)
{
    double* coordinates[3] = {&position.x, &position.y, &position.z};
    std::size_t start = 0;
    for (std::size_t i = 0; i < 3; ++i)
    {
        // The last number takes all the remaining text: "1,2,3,4" leaves "3,4", which
        // ParseCoordinate refuses at its comma. For "1.5,-0.25,0" the pieces start at 0, 4 and 10.
        // After a trailing comma start equals the size, which substr still allows, and the empty
        // piece is refused.
        const std::size_t comma = i < 2 ? text.find(',', start) : text.size();
        if (comma == std::string::npos || !ParseCoordinate(text.substr(start, comma - start), *coordinates[i]))
        {
            return false;
        }
        start = comma + 1;
    }
    return true;
}

// The command line once parsed; the defaults stand for whatever was left out. DrawContent adds
// torus to the first scene entry's position, which is the origin, so it acts as a position.
struct Arguments
{
    std::string folder;
    std::string output;
    preview::ImageFormat format = preview::ImageFormat::Png;
    content::Vector3d camera{0.0, 0.0, 10.0};
    content::Vector3d torus{0.0, 0.0, 0.0};
};

bool ParsePreviewArguments(const ParsedArguments& parsed, Arguments& arguments, Failure& failure)
{
    if (parsed.Has("--torus") && !ParsePosition(parsed.options.at("--torus"), arguments.torus))
    {
        return Fail(
            failure, ExitCode::Usage,
            "--torus needs a position X,Y,Z of three numbers that a float holds (at most 3.40282347e+38 either way)");
    }
    const std::vector<std::string>& operands = parsed.operands;
    if (operands.size() != 2 && operands.size() != 5)
    {
        return FailOnOperandCount(failure, "CONTENT_FOLDER and OUTPUT.png, and optionally CAMERA_X CAMERA_Y CAMERA_Z",
                                  operands.size());
    }
    arguments.folder = operands[0];
    arguments.output = operands[1];
    if (!preview::ImageFormatOfName(arguments.output, arguments.format))
    {
        return Fail(failure, ExitCode::Usage, preview::UnknownImageFormatText(arguments.output));
    }
    double* coordinates[3] = {&arguments.camera.x, &arguments.camera.y, &arguments.camera.z};
    for (std::size_t i = 2; i < operands.size(); ++i)
    {
        if (!ParseCoordinate(operands[i], *coordinates[i - 2]))
        {
            return Fail(failure, ExitCode::Usage,
                        "invalid camera coordinate '" + operands[i] +
                            "': expected a number that a float holds (at most 3.40282347e+38 either way)");
        }
    }
    return true;
}

bool DrawContent(const Arguments& arguments, Failure& failure)
{
    // A folder or a device at the output is refused before the content is read and drawn.
    if (!tool_files::CheckOutputFile(arguments.output, failure))
    {
        return false;
    }
    std::vector<LoadedEntry> loaded(std::size(kScene));
    std::vector<preview::SceneObject> objects;
    for (std::size_t i = 0; i < std::size(kScene); ++i)
    {
        if (!LoadEntry(arguments.folder, kScene[i], loaded[i], failure))
        {
            return false;
        }
        const content::Vector3d position = i == 0 ? kScene[i].position + arguments.torus : kScene[i].position;
        objects.push_back(
            {&loaded[i].mesh, position, loaded[i].renderStates, preview::Image::Shading::None, kScene[i].depthCue});
    }
    const preview::DrawnScene scene =
        preview::DrawScene(objects, arguments.camera, kImageWidth, kImageHeight, {0.0, 0.0, 0.0});
    const std::string note = preview::ReductionNote(scene);
    if (!note.empty())
    {
        Note(note);
    }
    return tool_files::ReplaceFile(arguments.output, preview::EncodeImage(scene.image, arguments.format), failure);
}

bool RunPreview(const std::vector<std::string>& rawArguments, Failure& failure)
{
    ParsedArguments parsed;
    Arguments arguments;
    if (!ParseArguments(rawArguments, kOptions, parsed, failure))
    {
        return false;
    }
    if (parsed.helpAsked)
    {
        std::cout << kHelp
                  << ExitCodeHelp({ExitCode::Ok, ExitCode::InvalidInput, ExitCode::Usage, ExitCode::InputOutput,
                                   ExitCode::Internal});
        return true;
    }
    return ParsePreviewArguments(parsed, arguments, failure) && DrawContent(arguments, failure);
}
} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return RunTool(kName, [&](Failure& failure) { return RunPreview(arguments, failure); });
}

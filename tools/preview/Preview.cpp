// krv_preview: draws the content the way the program shows it at start-up, without Windows,
// OpenGL or Wine, to check the composition after changing the content.
#include "ImageFile.h"
#include "Rasteriser.h"
#include "SceneDrawing.h"

#include "Content.h"
#include "EffectDescriptions.h"
#include "FileReplacement.h"
#include "formats/MeshData.h"
#include "HelpOption.h"

#include "diagnostics/FailureTexts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr const char* kHelp =
    "Usage: krv_preview [--torus X,Y,Z] CONTENT_FOLDER OUTPUT.png [CAMERA_X CAMERA_Y CAMERA_Z]\n"
    "       krv_preview --help\n"
    "\n"
    "Draws the torus, the floor and the transparent object from CONTENT_FOLDER (data/) where the\n"
    "program puts them, seen from the camera (default 0 0 10, looking along -z), into an 800 x 600\n"
    "image: a PNG file, or a binary PPM file when the name ends in .ppm.\n"
    "\n"
    "  --torus X,Y,Z  draw the torus at X,Y,Z instead of the origin, where the arrow keys take it\n"
    "\n"
    "Exit codes:\n"
    "  0  success\n"
    "  1  a content file is missing or malformed, or the image cannot be written\n"
    "  2  usage error: wrong number of arguments, a camera coordinate or torus position that is not\n"
    "     a number, or an image name that ends in neither .png nor .ppm\n";

constexpr int kImageWidth = 800;
constexpr int kImageHeight = 600;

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

bool LoadEntry(const std::string& folder, const SceneEntry& entry, LoadedEntry& loaded, std::string& error)
{
    std::vector<std::uint8_t> meshBytes;
    std::vector<std::uint8_t> effectBytes;
    content::EffectDescription effect;
    const std::string meshPath = folder + "/" + entry.meshName;
    const std::string effectPath = folder + "/" + entry.effectName;
    if (!content::ReadWholeFile(meshPath, meshBytes, error) || !content::ReadWholeFile(effectPath, effectBytes, error))
    {
        return false;
    }
    // The program's own sentence for a broken mesh, as its report box shows it for the same path.
    if (!DecodeCheckedMeshFile(meshBytes.data(), meshBytes.size(), meshPath, loaded.mesh, &error))
    {
        return false;
    }
    if (!content::DecodeEffect(effectBytes, effect, error))
    {
        error = Quoted(effectPath) + ": " + error;
        return false;
    }
    loaded.renderStates = effect.renderStates;
    return true;
}

bool ParseCoordinate(const std::string& text, double& value)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
    {
        return false;
    }
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite(value);
}

// Three numbers joined by commas, as "1.5,-0.25,0".
bool ParsePosition(const std::string& text, content::Vector3d& position)
{
    double* coordinates[3] = {&position.x, &position.y, &position.z};
    std::size_t start = 0;
    for (std::size_t i = 0; i < 3; ++i)
    {
        const std::size_t comma = i < 2 ? text.find(',', start) : text.size();
        if (comma == std::string::npos || !ParseCoordinate(text.substr(start, comma - start), *coordinates[i]))
        {
            return false;
        }
        start = comma + 1;
    }
    return true;
}

struct Arguments
{
    std::string folder;
    std::string output;
    preview::ImageFormat format = preview::ImageFormat::Png;
    content::Vector3d camera{0.0, 0.0, 10.0};
    content::Vector3d torus{0.0, 0.0, 0.0};
};

// Takes "--torus X,Y,Z" out of the arguments, wherever it stands.
bool TakeTorusOption(std::vector<std::string>& arguments, Arguments& parsed, std::string& error)
{
    const auto option = std::find(arguments.begin(), arguments.end(), "--torus");
    if (option == arguments.end())
    {
        return true;
    }
    if (option + 1 == arguments.end() || !ParsePosition(*(option + 1), parsed.torus))
    {
        error = "--torus needs a position X,Y,Z of three finite numbers";
        return false;
    }
    arguments.erase(option, option + 2);
    return true;
}

bool ParseArguments(std::vector<std::string> arguments, Arguments& parsed, std::string& error)
{
    if (!TakeTorusOption(arguments, parsed, error))
    {
        return false;
    }
    if (arguments.size() != 2 && arguments.size() != 5)
    {
        error = "expected CONTENT_FOLDER and OUTPUT.png, and optionally CAMERA_X CAMERA_Y CAMERA_Z, but got " +
                Counted(arguments.size(), "argument", "arguments");
        return false;
    }
    parsed.folder = arguments[0];
    parsed.output = arguments[1];
    if (!preview::ImageFormatOfName(parsed.output, parsed.format))
    {
        error = preview::UnknownImageFormatText(parsed.output);
        return false;
    }
    double* coordinates[3] = {&parsed.camera.x, &parsed.camera.y, &parsed.camera.z};
    for (std::size_t i = 2; i < arguments.size(); ++i)
    {
        if (!ParseCoordinate(arguments[i], *coordinates[i - 2]))
        {
            error = "invalid camera coordinate '" + arguments[i] + "': expected a finite number";
            return false;
        }
    }
    return true;
}

bool DrawContent(const Arguments& arguments, std::string& error)
{
    // A folder or a device at the output is refused before the content is read and drawn.
    if (!file_replacement::CheckOutputFile(arguments.output, error))
    {
        return false;
    }
    std::vector<LoadedEntry> loaded(std::size(kScene));
    std::vector<preview::SceneObject> objects;
    for (std::size_t i = 0; i < std::size(kScene); ++i)
    {
        if (!LoadEntry(arguments.folder, kScene[i], loaded[i], error))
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
        std::cerr << "krv_preview: note: " << note << '\n';
    }
    return file_replacement::ReplaceFile(arguments.output, preview::EncodeImage(scene.image, arguments.format), error);
}
} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (PrintUsageIfAsked(arguments, kHelp))
    {
        return 0;
    }
    Arguments parsed;
    std::string error;
    if (!ParseArguments(arguments, parsed, error))
    {
        return ReportUsageError("krv_preview", error);
    }
    try
    {
        if (DrawContent(parsed, error))
        {
            return 0;
        }
    }
    catch (const std::exception& exception)
    {
        error = exception.what();
    }
    std::cerr << "krv_preview: " << error << '\n';
    return 1;
}

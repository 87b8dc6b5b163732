// krv_preview: draws the content the way the program shows it at start-up, without Windows,
// OpenGL or Wine, to check the composition after changing the content.
#include "Rasteriser.h"

#include "Content.h"
#include "EffectFile.h"
#include "MeshFile.h"

#include <exception>
#include <iostream>
#include <string>

namespace
{
constexpr const char* kUsage =
    "usage: krv_preview CONTENT_FOLDER OUTPUT.ppm [CAMERA_X CAMERA_Y CAMERA_Z]\n"
    "Draws the torus, the floor and the transparent object from CONTENT_FOLDER (data/) where the program\n"
    "puts them, seen from the camera (default 0 0 10, looking along -z), into an 800 x 600 PPM image.\n";

struct SceneEntry
{
    const char* meshName;
    const char* effectName;
    content::Vector3d position;
};

// The program's render list: drawn in this order, at these positions.
const SceneEntry kScene[] = {
    {content::kTorusMeshName, "mesheffect.effect", {0.0, 0.0, 0.0}},
    {content::kFloorMeshName, "mesheffect.effect", {0.0, -1.0, 0.0}},
    {content::kTransparentObjectMeshName, "transparentEffect.effect", {0.0, 0.0, 0.0}},
};

bool DrawEntry(const std::string& folder, const SceneEntry& entry, content::Vector3d camera, preview::Image& image,
               std::string& error)
{
    std::vector<std::uint8_t> meshBytes;
    std::vector<std::uint8_t> effectBytes;
    content::MeshData mesh;
    content::EffectDescription effect;
    const std::string meshPath = folder + "/" + entry.meshName;
    const std::string effectPath = folder + "/" + entry.effectName;
    if (!content::ReadWholeFile(meshPath, meshBytes, error) || !content::ReadWholeFile(effectPath, effectBytes, error))
    {
        return false;
    }
    if (!content::DecodeMesh(meshBytes, mesh, error))
    {
        error = meshPath + ": " + error;
        return false;
    }
    if (!content::DecodeEffect(effectBytes, effect, error))
    {
        error = effectPath + ": " + error;
        return false;
    }
    image.Draw(mesh, entry.position, camera, effect.renderStates);
    return true;
}

bool ReadCamera(int argc, char** argv, content::Vector3d& camera)
{
    if (argc == 3)
    {
        return true;
    }
    try
    {
        camera = {std::stod(argv[3]), std::stod(argv[4]), std::stod(argv[5])};
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}
} // namespace

int main(int argc, char** argv)
{
    content::Vector3d camera{0.0, 0.0, 10.0};
    if ((argc != 3 && argc != 6) || !ReadCamera(argc, argv, camera))
    {
        std::cerr << kUsage;
        return 2;
    }
    std::string error;
    try
    {
        preview::Image image(800, 600);
        bool drawn = true;
        for (const SceneEntry& entry : kScene)
        {
            drawn = drawn && DrawEntry(argv[1], entry, camera, image, error);
        }
        if (drawn && image.WritePpm(argv[2], error))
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

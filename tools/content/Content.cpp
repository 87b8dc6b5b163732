#include "Content.h"

#include "ContentParameters.h"
#include "EffectDescriptions.h"
#include "MeshBuilding.h"
#include "MeshEncoding.h"
#include "Shapes.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace content
{
namespace
{
bool AddMesh(const char* name, const MeshData& mesh, std::vector<ContentFile>& files, std::string& error)
{
    ContentFile file{name, {}};
    if (!EncodeMesh(WithSharedVertices(mesh), file.bytes, error))
    {
        error = std::string(name) + ": " + error;
        return false;
    }
    files.push_back(std::move(file));
    return true;
}
} // namespace

bool GenerateMeshes(const ContentShapes& shapes, std::vector<ContentFile>& files, std::string& error)
{
    MeshData torus;
    MeshData floor;
    MeshData transparentObject;
    if (!MakeTorus(shapes.torus, TorusLight(), torus, error) || !MakeFloor(shapes.floor, floor, error) ||
        !MakeRoundedBox(shapes.transparentObject, TransparentObjectLight(), transparentObject, error))
    {
        return false;
    }
    return AddMesh(kTorusMeshName, torus, files, error) && AddMesh(kFloorMeshName, floor, files, error) &&
           AddMesh(kTransparentObjectMeshName, transparentObject, files, error);
}

bool GenerateEffects(const std::string& effectsDescription, std::vector<ContentFile>& files, std::string& error)
{
    std::vector<EffectDescription> effects;
    if (!ParseEffectDescriptions(effectsDescription, effects, error))
    {
        return false;
    }
    for (const EffectDescription& effect : effects)
    {
        files.push_back({effect.fileName, EncodeEffect(effect)});
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
    {
        error = "cannot open " + path;
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    if (stream.bad())
    {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

bool WriteContent(const std::vector<ContentFile>& files, const std::string& folder, std::string& error)
{
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code)
    {
        error = "cannot create the folder " + folder + ": " + code.message();
        return false;
    }
    for (const ContentFile& file : files)
    {
        const std::string path = (std::filesystem::path(folder) / file.name).string();
        std::ofstream stream(path, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
        stream.close();
        if (!stream)
        {
            error = "cannot write " + path;
            return false;
        }
    }
    return true;
}
} // namespace content

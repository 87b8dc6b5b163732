#include "Content.h"

#include "ContentParameters.h"
#include "EffectDescriptions.h"
#include "MeshBuilding.h"
#include "Shapes.h"

#include "ToolFiles.h"

#include "formats/MeshData.h"

#include "diagnostics/FailureTexts.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace content
{
namespace
{
bool AddMesh(const char* name, const MeshData& mesh, std::vector<ContentFile>& files, std::string& error)
{
    ContentFile file{name, {}, ContentKind::Mesh};
    if (!EncodeCheckedMeshFile(WithSharedVertices(mesh), "the mesh", file.bytes, &error))
    {
        error = Quoted(name) + ": " + error;
        return false;
    }
    files.push_back(std::move(file));
    return true;
}

const char* KindText(ContentKind kind)
{
    return kind == ContentKind::Mesh ? "the mesh" : "the effect file";
}

// Windows, where the content is shipped, takes names that differ only in the case of ASCII
// letters for one file (the names are ASCII: see formats/WindowsNames.h).
bool NamesOneFile(const std::string& first, const std::string& second)
{
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    return first.size() == second.size() && std::equal(first.begin(), first.end(), second.begin(),
                                                       [&lower](char a, char b) { return lower(a) == lower(b); });
}

// "(replaced: "a.mesh"; left as they were: "b.mesh", "c.effect")", for a failure after the first
// `replaced` files were put in place.
std::string PartlyReplacedText(const std::vector<tool_files::OutputFile>& outputs, std::size_t replaced)
{
    std::string text = "(replaced: ";
    for (std::size_t i = 0; i < outputs.size(); ++i)
    {
        text += (i == 0 ? "" : i == replaced ? "; left as they were: " : ", ") + Quoted(outputs[i].path);
    }
    return text + ")";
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
        const auto same =
            std::find_if(files.begin(), files.end(),
                         [&effect](const ContentFile& file) { return NamesOneFile(file.name, effect.fileName); });
        if (same != files.end())
        {
            error = "the effect file " + Quoted(effect.fileName) + " and " + KindText(same->kind) + " " +
                    Quoted(same->name) +
                    " would be one file (names are compared ignoring case, as Windows does): name the effect "
                    "file otherwise";
            return false;
        }
        ContentFile file{effect.fileName, {}, ContentKind::Effect};
        if (!EncodeEffect(effect, file.bytes, error))
        {
            error = effect.fileName + ": " + error;
            return false;
        }
        files.push_back(std::move(file));
    }
    return true;
}

bool WriteContent(const std::vector<ContentFile>& files, const std::string& folder, Failure& failure)
{
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code)
    {
        return Fail(failure, ExitCode::InputOutput,
                    "cannot create the folder " + Quoted(folder) + ": " + code.message());
    }
    tool_files::FolderLock lock;
    if (!lock.Take(folder, failure))
    {
        return false;
    }
    std::vector<tool_files::OutputFile> outputs;
    for (const ContentFile& file : files)
    {
        outputs.push_back({(std::filesystem::path(folder) / file.name).string(), &file.bytes});
    }
    std::size_t replaced = 0;
    if (tool_files::ReplaceFiles(outputs, replaced, failure))
    {
        return true;
    }
    if (replaced > 0)
    {
        failure.message += " " + PartlyReplacedText(outputs, replaced);
    }
    return false;
}
} // namespace content

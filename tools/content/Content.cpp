/*
 * Builds the content's meshes and effect files in memory, then puts them into a folder as one set.
 * The generators append to one shared list of files, which serves as the output and as the record
 * of names already taken, so the meshes must be in it before the effects for a clash between the
 * two to be found. The list then goes to the writer, which locks the folder and replaces its
 * files. Each step returns false with the failure filled in, and the caller stops there.
 */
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
// Encodes before appending, so a mesh that fails the check never enters the list; meshes added
// before it stay there.
bool AddMesh(const char* name, const MeshData& mesh, std::vector<ContentFile>& files, Failure& failure)
{
    ContentFile file{name, {}, ContentKind::Mesh};
    std::string problem;
    if (!EncodeCheckedMeshFile(WithSharedVertices(mesh), "the mesh", file.bytes, &problem))
    {
        return Fail(failure, ExitCode::Internal, Quoted(name) + ": " + problem);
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
    // The cast keeps a negative char out of std::tolower, whose behaviour is undefined for it.
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    // The sizes are compared first because std::equal takes its length from the first name alone
    // and would read past the end of a shorter second one.
    return first.size() == second.size() && std::equal(first.begin(), first.end(), second.begin(),
                                                       [&lower](char a, char b) { return lower(a) == lower(b); });
}

// "(replaced: "a.mesh"; left as they were: "b.mesh", "c.effect")", for a failure after the first
// `replaced` files were put in place.
std::string PartlyReplacedText(const std::vector<tool_files::OutputFile>& outputs, std::size_t replaced)
{
    // Needs replaced > 0: the first file is listed as replaced whatever the count. With three
    // files and replaced = 1, the second gets the "left as they were" separator and the third a
    // comma.
    std::string text = "(replaced: ";
    for (std::size_t i = 0; i < outputs.size(); ++i)
    {
        text += (i == 0 ? "" : i == replaced ? "; left as they were: " : ", ") + Quoted(outputs[i].path);
    }
    return text + ")";
}
} // namespace

bool GenerateMeshes(const ContentShapes& shapes, std::vector<ContentFile>& files, Failure& failure)
{
    MeshData torus;
    MeshData floor;
    MeshData transparentObject;
    // All three shapes are made before one is added, so a shape that fails leaves the list
    // untouched.
    if (!MakeTorus(shapes.torus, TorusLight(), torus, failure) || !MakeFloor(shapes.floor, floor, failure) ||
        !MakeRoundedBox(shapes.transparentObject, TransparentObjectLight(), transparentObject, failure))
    {
        return false;
    }
    return AddMesh(kTorusMeshName, torus, files, failure) && AddMesh(kFloorMeshName, floor, files, failure) &&
           AddMesh(kTransparentObjectMeshName, transparentObject, files, failure);
}

bool GenerateEffects(const std::string& effectsDescription, std::vector<ContentFile>& files, Failure& failure)
{
    std::vector<EffectDescription> effects;
    if (!ParseEffectDescriptions(effectsDescription, effects, failure))
    {
        return false;
    }
    for (const EffectDescription& effect : effects)
    {
        // The list grows with each turn, so this also catches two effects such as "Glass.effect"
        // and "glass.effect", which the parser, comparing exactly, lets through.
        const auto same =
            std::find_if(files.begin(), files.end(),
                         [&effect](const ContentFile& file) { return NamesOneFile(file.name, effect.fileName); });
        if (same != files.end())
        {
            return Fail(failure, ExitCode::InvalidInput,
                        "the effect file " + Quoted(effect.fileName) + " and " + KindText(same->kind) + " " +
                            Quoted(same->name) +
                            " would be one file (names are compared ignoring case, as Windows does): name the "
                            "effect file otherwise");
        }
        ContentFile file{effect.fileName, {}, ContentKind::Effect};
        // The description's check keeps every control character, NUL included, out of the paths.
        if (!EncodeEffectFile(effect.data, file.bytes))
        {
            return Fail(failure, ExitCode::Internal,
                        effect.fileName + ": a shader path holds a NUL byte, which would end it in the effect file");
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
    // Taken once the folder exists, and held until the function returns, so it spans the whole
    // replacement.
    tool_files::FolderLock lock;
    if (!lock.Take(folder, failure))
    {
        return false;
    }
    std::vector<tool_files::OutputFile> outputs;
    for (const ContentFile& file : files)
    {
        // Holds a pointer to the bytes, not a copy: files must stay unchanged until ReplaceFiles
        // returns.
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

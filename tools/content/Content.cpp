#include "Content.h"

#include "ContentParameters.h"
#include "EffectDescriptions.h"
#include "MeshBuilding.h"
#include "Shapes.h"

#include "FileReplacement.h"

#include "formats/MeshData.h"

#include "diagnostics/FailureTexts.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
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

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

// "(replaced: "a.mesh"; left as they were: "b.mesh", "c.effect")", for a failure after the first
// `replaced` files were put in place.
std::string PartlyReplacedText(const std::vector<file_replacement::OutputFile>& outputs, std::size_t replaced)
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

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error)
{
    // A named pipe would block the open, and a device such as /dev/zero never ends.
    if (!file_replacement::CheckReadableFile(path, error))
    {
        return false;
    }
    errno = 0;
    const FilePointer file(std::fopen(path.c_str(), "rb"));
    if (!file)
    {
        error = "cannot open " + Quoted(path) + ": " + std::strerror(errno);
        return false;
    }
    bytes.clear();
    std::uint8_t chunk[64 * 1024];
    std::size_t count = 0;
    do
    {
        count = std::fread(chunk, 1, sizeof chunk, file.get());
        bytes.insert(bytes.end(), chunk, chunk + count);
    } while (count == sizeof chunk);
    if (std::ferror(file.get()))
    {
        error = "cannot read " + Quoted(path) + ": " + std::strerror(errno);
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
        error = "cannot create the folder " + Quoted(folder) + ": " + code.message();
        return false;
    }
    std::vector<file_replacement::OutputFile> outputs;
    for (const ContentFile& file : files)
    {
        outputs.push_back({(std::filesystem::path(folder) / file.name).string(), &file.bytes});
    }
    std::size_t replaced = 0;
    if (file_replacement::ReplaceFiles(outputs, replaced, error))
    {
        return true;
    }
    if (replaced > 0)
    {
        error += " " + PartlyReplacedText(outputs, replaced);
    }
    return false;
}
} // namespace content

#include "Content.h"

#include "ContentParameters.h"
#include "EffectDescriptions.h"
#include "MeshBuilding.h"
#include "MeshEncoding.h"
#include "Shapes.h"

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
    ContentFile file{name, {}};
    if (!EncodeMesh(WithSharedVertices(mesh), file.bytes, error))
    {
        error = Quoted(name) + ": " + error;
        return false;
    }
    files.push_back(std::move(file));
    return true;
}

// Windows, where the content is shipped, takes names that differ only in the case of ASCII
// letters for one file.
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

std::string PartialPath(const std::string& path)
{
    return path + ".partial";
}

// Only a regular file is replaced, or a name where nothing is.
bool CanReplace(const std::string& path, std::string& error)
{
    std::error_code code;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, code);
    if (status.type() == std::filesystem::file_type::not_found || status.type() == std::filesystem::file_type::regular)
    {
        return true;
    }
    error = code ? "cannot write " + Quoted(path) + ": " + code.message()
                 : "cannot write " + Quoted(path) + ": it is there and is not a regular file";
    return false;
}

// Writes the bytes meant for path into its partial file; the error names path.
bool WritePartial(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error)
{
    errno = 0;
    std::FILE* file = std::fopen(PartialPath(path).c_str(), "wb");
    if (file == nullptr)
    {
        error = "cannot write " + Quoted(path) + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
    {
        error = "cannot write " + Quoted(path) + ": " + std::strerror(!written ? writeError : errno);
        std::remove(PartialPath(path).c_str());
        return false;
    }
    return true;
}

// Removes what is left of the partial files of the first `count` paths.
void RemovePartials(const std::vector<std::string>& paths, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        std::remove(PartialPath(paths[i]).c_str());
    }
}
} // namespace

bool GenerateMeshes(std::vector<ContentFile>& files, std::string& error)
{
    MeshData torus;
    MeshData floor;
    MeshData transparentObject;
    if (!MakeTorus(TorusContent(), TorusLight(), torus, error) || !MakeFloor(FloorContent(), floor, error) ||
        !MakeRoundedBox(TransparentObjectContent(), TransparentObjectLight(), transparentObject, error))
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
            error = "the effect file " + Quoted(effect.fileName) + " and the file " + Quoted(same->name) +
                    " would be one file (names are compared ignoring case, as Windows does): name the effect "
                    "file otherwise";
            return false;
        }
        ContentFile file{effect.fileName, {}};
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
    std::vector<std::string> paths;
    for (const ContentFile& file : files)
    {
        paths.push_back((std::filesystem::path(folder) / file.name).string());
        if (!CanReplace(paths.back(), error) || !CanReplace(PartialPath(paths.back()), error))
        {
            return false;
        }
    }
    // Every file is written whole beside its place before any is put there: a write that fails
    // (a full disk, say) leaves the files as they were.
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        if (!WritePartial(paths[i], files[i].bytes, error))
        {
            RemovePartials(paths, i);
            return false;
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        std::filesystem::rename(PartialPath(paths[i]), paths[i], code);
        if (code)
        {
            error = "cannot write " + Quoted(paths[i]) + ": " + code.message();
            RemovePartials(paths, files.size());
            return false;
        }
    }
    return true;
}
} // namespace content

#pragma once

#include "Shapes.h"

#include "Failure.h"

#include <cstdint>
#include <string>
#include <vector>

namespace content
{
enum class ContentKind
{
    Mesh,
    Effect
};

// One generated file: its name inside the content folder, its bytes and what it is.
struct ContentFile
{
    std::string name;
    std::vector<std::uint8_t> bytes;
    ContentKind kind = ContentKind::Mesh;
};

constexpr const char* kTorusMeshName = "torus.mesh";
constexpr const char* kFloorMeshName = "floor.mesh";
constexpr const char* kTransparentObjectMeshName = "transparentObject.mesh";

// Appends the three meshes, made from the parameters of shapes (ContentParameters.h), to files.
// The parameters are compiled in, so a shape that cannot be made from them, or a mesh that breaks
// the format's rules, is the tool's own fault: ExitCode::Internal.
bool GenerateMeshes(const ContentShapes& shapes, std::vector<ContentFile>& files, Failure& failure);

// Appends one effect file for each block of the effects description to files; refuses an effect
// file whose name, ignoring case, is that of a file in files already (a mesh, or another effect
// file), which it would overwrite, and names which. The description's own check
// (ParseEffectDescriptions) has refused every name and shader path that Windows cannot keep.
// What the description gets wrong is ExitCode::InvalidInput; the message does not name the
// description, which the caller read.
bool GenerateEffects(const std::string& effectsDescription, std::vector<ContentFile>& files, Failure& failure);

// Writes each file into folder (which is created if needed), replacing what is there, with
// tool_files::ReplaceFiles (ToolFiles.h): every name is checked first (a folder, a device, a named
// pipe there is refused, also at the end of a symbolic link), every file is written whole into a
// temporary file beside its place, and only then are they renamed into place, so that a failed
// write leaves the folder's files as they were. The folder is locked meanwhile (tool_files::
// FolderLock): another run that writes into it waits, with a note, so that the folder holds one
// run's set. Should a rename fail after others succeeded, the message ends by saying which files
// were replaced and which were left as they were.
bool WriteContent(const std::vector<ContentFile>& files, const std::string& folder, Failure& failure);
} // namespace content

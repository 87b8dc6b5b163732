#pragma once

#include "Failure.h"

#include "formats/MeshData.h"

#include <string>

namespace krvmesh
{
constexpr int kMeshImageWidth = 800;
constexpr int kMeshImageHeight = 600;

// Fails (ExitCode::Usage) unless `path` ends in .png or .ppm (in any case): the image's format.
bool CheckImageName(const std::string& path, Failure& failure);

// Draws the mesh with the preview renderer (tools/preview) into an 800 x 600 image and writes it
// to `path`: a PNG file, or a PPM file for a name that ends in .ppm (see tool_files::ReplaceFile). The
// view is the program's, along -z, from far enough that all the mesh draws fits: the triangles
// whose three corners are finite. Back faces are culled as the program culls them, so a
// triangle wound the wrong way leaves a hole. The vertex colours are lit by one light from the
// upper left in front, so that the shape of a mesh of one colour shows, on a dark grey
// background, so that black parts show too. `note` tells what the image does not show as it
// should: that it is empty, since no triangle has three finite corners that enclose an area, or
// that it was drawn
// at fewer pixels and scaled up, as its triangles took too many pixel tests (see
// preview/SceneDrawing.h); "" otherwise.
bool WriteMeshImage(const std::string& path, const MeshData& mesh, std::string& note, Failure& failure);
} // namespace krvmesh

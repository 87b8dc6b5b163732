/*
 * Renders a mesh to an image file whose format follows from the path's ending. The name is settled
 * first, then a copy of the mesh is normalised around what it draws, rendered from a fixed camera,
 * encoded and written. The caller's mesh stays unchanged.
 */
#include "MeshImage.h"

#include "MeshBounds.h"
#include "ToolFiles.h"

#include "graphics/EffectFile.h"
#include "preview/ImageFile.h"
#include "preview/Rasteriser.h"
#include "preview/SceneDrawing.h"

#include <cmath>

namespace krvmesh
{
namespace
{
// The mesh is scaled into the unit sphere around the centre of its bounds; from this far the
// sphere fits the 60 degrees of the view's height.
constexpr double kCameraDistance = 2.2;
constexpr std::array<double, 3> kBackground = {0.16, 0.16, 0.18};
constexpr std::uint8_t kRenderStates = DepthTesting | DepthWriting | FaceCulling;

MeshData ToUnitSphere(const MeshData& mesh, const MeshBounds& bounds)
{
    double centre[3];
    double radiusSquared = 0.0;
    for (int axis = 0; axis < 3; ++axis)
    {
        centre[axis] = 0.5 * (bounds.min[axis] + bounds.max[axis]);
        const double half = 0.5 * (bounds.max[axis] - bounds.min[axis]);
        radiusSquared += half * half;
    }
    // Half the box's diagonal, so the box's corners land on the unit sphere: a 2 x 4 x 4 box has
    // halves 1, 2, 2 and radius 3.
    const double radius = std::sqrt(radiusSquared);
    // A box that is a single point, or all zero because nothing is drawn, has radius 0; scale 1
    // avoids dividing by it.
    const double scale = radius > 0.0 && std::isfinite(radius) ? 1.0 / radius : 1.0;

    MeshData unit = mesh;
    for (Vertex& vertex : unit.vertices)
    {
        vertex.x = static_cast<float>((vertex.x - centre[0]) * scale);
        vertex.y = static_cast<float>((vertex.y - centre[1]) * scale);
        vertex.z = static_cast<float>((vertex.z - centre[2]) * scale);
    }
    return unit;
}
} // namespace

bool CheckImageName(const std::string& path, Failure& failure)
{
    preview::ImageFormat format = preview::ImageFormat::Png;
    if (preview::ImageFormatOfName(path, format))
    {
        return true;
    }
    return Fail(failure, ExitCode::Usage, preview::UnknownImageFormatText(path));
}

bool WriteMeshImage(const std::string& path, const MeshData& mesh, std::string& note, Failure& failure)
{
    preview::ImageFormat format = preview::ImageFormat::Png;
    if (!preview::ImageFormatOfName(path, format))
    {
        return CheckImageName(path, failure);
    }
    // Bounds of the drawn triangles, not of all vertices: one unused vertex far away would
    // otherwise shrink the visible mesh to a speck.
    const DrawnPart drawn = ComputeDrawnPart(mesh);
    const MeshData unit = ToUnitSphere(mesh, drawn.bounds);
    const preview::DrawnScene scene =
        preview::DrawScene({{&unit, {0.0, 0.0, 0.0}, kRenderStates, preview::Image::Shading::Lit}},
                           {0.0, 0.0, kCameraDistance}, kMeshImageWidth, kMeshImageHeight, kBackground);
    // The empty case takes precedence over the reduction note, and the image is still written.
    note = drawn.seenTriangleCount == 0 ? "empty: no triangle has three finite corners that enclose an area"
                                        : preview::ReductionNote(scene);
    return tool_files::ReplaceFile(path, preview::EncodeImage(scene.image, format), failure);
}
} // namespace krvmesh

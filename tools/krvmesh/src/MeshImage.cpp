#include "MeshImage.h"

#include "FileAccess.h"
#include "MeshFit.h"

#include "graphics/EffectFile.h"
#include "preview/ImageFile.h"
#include "preview/Rasteriser.h"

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

MeshData ToUnitSphere(const MeshData& mesh)
{
    const MeshBounds bounds = ComputeBounds(mesh);
    double centre[3];
    double radiusSquared = 0.0;
    for (int axis = 0; axis < 3; ++axis)
    {
        centre[axis] = 0.5 * (bounds.min[axis] + bounds.max[axis]);
        const double half = 0.5 * (bounds.max[axis] - bounds.min[axis]);
        radiusSquared += half * half;
    }
    const double radius = std::sqrt(radiusSquared);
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
    return Fail(failure, ExitCode::Usage,
                "cannot tell the image format of " + Quoted(path) + " from its name: name it .png or .ppm");
}

bool WriteMeshImage(const std::string& path, const MeshData& mesh, Failure& failure)
{
    preview::ImageFormat format = preview::ImageFormat::Png;
    if (!preview::ImageFormatOfName(path, format))
    {
        return CheckImageName(path, failure);
    }
    preview::Image image(kMeshImageWidth, kMeshImageHeight);
    image.Clear(kBackground);
    image.Draw(ToUnitSphere(mesh), {0.0, 0.0, 0.0}, {0.0, 0.0, kCameraDistance}, kRenderStates,
               preview::Image::Shading::Lit);
    return WriteWholeFile(path, preview::EncodeImage(image, format), failure);
}
} // namespace krvmesh

#include "Rasteriser.h"

#include "content/ProgramView.h"

#include "graphics/EffectFile.h"
#include "scene/Transforms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace preview
{
namespace
{
// One of the program's matrices, its float elements widened once to double.
struct Matrix4d
{
    explicit Matrix4d(const Matrix4& matrix)
    {
        std::copy(matrix.elements.begin(), matrix.elements.end(), elements.begin());
    }

    // Row `row` times the point (p, 1).
    double RowTimes(std::size_t row, const content::Vector3d& p) const
    {
        const double* e = &elements[4 * row];
        return e[0] * p.x + e[1] * p.y + e[2] * p.z + e[3];
    }

    content::Vector3d Transformed(const content::Vector3d& p) const
    {
        return {RowTimes(0, p), RowTimes(1, p), RowTimes(2, p)};
    }

    std::array<double, 16> elements{};
};

// The program's projection: the float elements that it hands to the shaders, applied here in
// double. A shader multiplies in float, but the GPU then snaps the corners to a subpixel grid of
// its own, so copying the float products would not make the picture the GPU's; in double it is
// the exact image of the program's matrices.
const Matrix4d kViewToScreen(MakeViewToScreen());

// The clip coordinates x, y, z and w of a point of view space.
double ClipX(const content::Vector3d& p)
{
    return kViewToScreen.RowTimes(0, p);
}
double ClipY(const content::Vector3d& p)
{
    return kViewToScreen.RowTimes(1, p);
}
double ClipZ(const content::Vector3d& p)
{
    return kViewToScreen.RowTimes(2, p);
}
double ClipW(const content::Vector3d& p)
{
    return kViewToScreen.RowTimes(3, p);
}

const double kNear = content::NearestDepth();

// A triangle is clipped to a band this many times the view's half width and half height around
// it, not to the view itself: every triangle of an ordinary view lies well inside the band and
// is drawn exactly as without it, while the window coordinates of what is left stay small
// enough (some 10^7 pixels) that the edge functions keep their precision and the bounding box
// converts to int. Past a corner of 10^150, sums and products of coordinates could overflow;
// a mesh placed and seen through the program's float transforms stays below 10^39 (or is not a
// finite number), so only view corners handed to RasteriseTriangle get there, and then nothing
// is within the far plane.
constexpr double kGuardBand = 65536.0;
constexpr double kLargestCoordinate = 1e150;

// The bits as the program reads them from an effect file (graphics/EffectFile.h).
bool Has(std::uint8_t states, RenderStates state)
{
    return (states & state) != 0;
}

ViewCorner Between(const ViewCorner& a, const ViewCorner& b, double t)
{
    ViewCorner v;
    v.position = a.position + t * (b.position - a.position);
    for (std::size_t i = 0; i < 4; ++i)
    {
        v.rgba[i] = a.rgba[i] + t * (b.rgba[i] - a.rgba[i]);
    }
    return v;
}

bool IsUsable(const ViewCorner& corner)
{
    const content::Vector3d& p = corner.position;
    return std::fabs(p.x) <= kLargestCoordinate && std::fabs(p.y) <= kLargestCoordinate &&
           std::fabs(p.z) <= kLargestCoordinate &&
           std::all_of(corner.rgba.begin(), corner.rgba.end(), [](double value) { return std::isfinite(value); });
}

// The light of Shading::Lit: ambient and diffuse parts, and where it comes from (view space).
constexpr double kAmbient = 0.35;
constexpr double kDiffuse = 0.65;
constexpr content::Vector3d kTowardsLight = {-0.45, 0.75, 0.5};

// How bright the front of a triangle is under that light; its front is the side from which its
// corners run counter-clockwise.
double Brightness(const std::array<ViewCorner, 3>& corners)
{
    const content::Vector3d normal = content::Normalised(
        content::Cross(corners[1].position - corners[0].position, corners[2].position - corners[0].position));
    return kAmbient + kDiffuse * std::max(0.0, content::Dot(normal, content::Normalised(kTowardsLight)));
}

// A triangle as clipping leaves it: a convex polygon, held without allocating. Each cut adds at
// most one corner to a convex polygon; one made nearly flat by rounding can gain more, and a
// polygon with more corners than it holds is given up (it covers no pixel that can be told).
class Polygon
{
public:
    static constexpr std::size_t kMostCorners = 16;

    void Add(const ViewCorner& corner)
    {
        if (count < kMostCorners)
        {
            corners[count] = corner;
        }
        ++count;
    }

    bool IsWhole() const { return count <= kMostCorners; }
    std::size_t Size() const { return IsWhole() ? count : 0; }
    const ViewCorner& operator[](std::size_t i) const { return corners[i]; }
    ViewCorner& operator[](std::size_t i) { return corners[i]; }

private:
    std::array<ViewCorner, kMostCorners> corners;
    std::size_t count = 0;
};

// Cuts a triangle at the near plane (z = -near); up to four corners remain.
Polygon ClipToNearPlane(const std::array<ViewCorner, 3>& triangle)
{
    Polygon kept;
    for (std::size_t i = 0; i < 3; ++i)
    {
        const ViewCorner& current = triangle[i];
        const ViewCorner& next = triangle[(i + 1) % 3];
        const bool currentIn = current.position.z <= -kNear;
        const bool nextIn = next.position.z <= -kNear;
        if (currentIn)
        {
            kept.Add(current);
        }
        if (currentIn != nextIn)
        {
            const double t = (-kNear - current.position.z) / (next.position.z - current.position.z);
            kept.Add(Between(current, next, t));
        }
    }
    return kept;
}

// How far inside one side of the guard band a corner lies (negative outside), in clip
// coordinates: the band's edge on that axis (x or y) and side (+1 or -1) less the coordinate.
double InsideGuardBand(const ViewCorner& corner, int axis, double side)
{
    const double clip = axis == 0 ? ClipX(corner.position) : ClipY(corner.position);
    return kGuardBand * ClipW(corner.position) - side * clip;
}

// Whether a corner lies in front of the near plane and within every side of the band, where no
// cut takes anything away.
bool IsInside(const ViewCorner& corner)
{
    return corner.position.z <= -kNear && InsideGuardBand(corner, 0, 1.0) >= 0.0 &&
           InsideGuardBand(corner, 0, -1.0) >= 0.0 && InsideGuardBand(corner, 1, 1.0) >= 0.0 &&
           InsideGuardBand(corner, 1, -1.0) >= 0.0;
}

// Cuts a polygon at one side of the guard band.
Polygon ClipToGuardBand(const Polygon& polygon, int axis, double side)
{
    Polygon kept;
    for (std::size_t i = 0; i < polygon.Size(); ++i)
    {
        const ViewCorner& current = polygon[i];
        const ViewCorner& next = polygon[(i + 1) % polygon.Size()];
        const double currentInside = InsideGuardBand(current, axis, side);
        const double nextInside = InsideGuardBand(next, axis, side);
        if (currentInside >= 0.0)
        {
            kept.Add(current);
        }
        if ((currentInside >= 0.0) != (nextInside >= 0.0))
        {
            kept.Add(Between(current, next, currentInside / (currentInside - nextInside)));
        }
    }
    return kept;
}

// A corner made by a cut lies on the plane it was cut at, but across a triangle that spans
// powers of ten beyond the view it can miss the plane by far more than the view is deep. Such a
// corner is put back where it belongs, in front of the camera and within the band; one that
// misses by rounding only stays as it is.
void KeepInFrontWithinBand(ViewCorner& corner)
{
    content::Vector3d& p = corner.position;
    if (!(p.z <= -0.5 * kNear))
    {
        p.z = -kNear;
    }
    const double xLimit = 2.0 * kGuardBand * -p.z / kViewToScreen.elements[0];
    const double yLimit = 2.0 * kGuardBand * -p.z / kViewToScreen.elements[5];
    p.x = std::clamp(p.x, -xLimit, xLimit);
    p.y = std::clamp(p.y, -yLimit, yLimit);
}

// A corner in window coordinates (y up), with 1/w and colour/w, so that colours are interpolated
// across a triangle as OpenGL does.
struct ScreenVertex
{
    double x;
    double y;
    double depth;
    double inverseW;
    std::array<double, 4> rgbaOverW;
};

ScreenVertex ToScreen(const ViewCorner& v, int width, int height)
{
    const double w = ClipW(v.position);
    ScreenVertex s;
    s.x = (ClipX(v.position) / w + 1.0) * 0.5 * width;
    s.y = (ClipY(v.position) / w + 1.0) * 0.5 * height;
    s.depth = (ClipZ(v.position) / w + 1.0) * 0.5;
    s.inverseW = 1.0 / w;
    for (std::size_t i = 0; i < 4; ++i)
    {
        s.rgbaOverW[i] = v.rgba[i] / w;
    }
    return s;
}

double Edge(const ScreenVertex& from, const ScreenVertex& to, double x, double y)
{
    return (to.x - from.x) * (y - from.y) - (to.y - from.y) * (x - from.x);
}

std::uint64_t RasteriseClipped(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, int width,
                               int height, bool cullBackFaces, FragmentSink* sink)
{
    const double area = Edge(a, b, c.x, c.y);
    // Counter-clockwise in window coordinates (y up) is the front.
    if (!(area != 0.0) || (area < 0.0 && cullBackFaces))
    {
        return 0;
    }
    // Clamped to the image while still floating point: only then is each bound an int.
    const double left = std::max(0.0, std::floor(std::min({a.x, b.x, c.x})));
    const double right = std::min(width - 1.0, std::ceil(std::max({a.x, b.x, c.x})));
    const double bottom = std::max(0.0, std::floor(std::min({a.y, b.y, c.y})));
    const double top = std::min(height - 1.0, std::ceil(std::max({a.y, b.y, c.y})));
    if (!(left <= right && bottom <= top))
    {
        return 0;
    }
    const std::uint64_t tests = std::uint64_t(right - left + 1.0) * std::uint64_t(top - bottom + 1.0);
    if (sink == nullptr)
    {
        return tests;
    }
    for (int y = static_cast<int>(bottom); y <= static_cast<int>(top); ++y)
    {
        for (int x = static_cast<int>(left); x <= static_cast<int>(right); ++x)
        {
            const double px = x + 0.5;
            const double py = y + 0.5;
            const double wa = Edge(b, c, px, py) / area;
            const double wb = Edge(c, a, px, py) / area;
            const double wc = Edge(a, b, px, py) / area;
            // The weights add up to 1 but on a sliver of a triangle so thin that rounding decides
            // them; such a pixel is left out rather than given a depth and a colour of nothing.
            if (!(wa >= 0.0 && wb >= 0.0 && wc >= 0.0 && std::fabs(wa + wb + wc - 1.0) <= 0.5))
            {
                continue;
            }
            Fragment fragment;
            fragment.x = x;
            fragment.y = y;
            fragment.depth = wa * a.depth + wb * b.depth + wc * c.depth;
            if (!(fragment.depth >= 0.0 && fragment.depth <= 1.0))
            {
                continue;
            }
            const double inverseW = wa * a.inverseW + wb * b.inverseW + wc * c.inverseW;
            fragment.distance = 1.0 / inverseW;
            for (std::size_t i = 0; i < 4; ++i)
            {
                fragment.rgba[i] = (wa * a.rgbaOverW[i] + wb * b.rgbaOverW[i] + wc * c.rgbaOverW[i]) / inverseW;
            }
            sink->Take(fragment);
        }
    }
    return tests;
}

// A coordinate as the program holds it, in a float; one beyond the float's range is infinite.
float AsFloat(double value)
{
    if (std::fabs(value) > double(std::numeric_limits<float>::max()))
    {
        return value > 0.0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

Vector3 AsVector3(content::Vector3d v)
{
    return {AsFloat(v.x), AsFloat(v.y), AsFloat(v.z)};
}

// The program's transforms of a mesh at position seen from a camera at cameraPosition, both
// with the identity orientation, as the program places its objects and its camera.
struct Placement
{
    Matrix4d localToWorld;
    Matrix4d worldToView;
};

Placement PlacementOf(content::Vector3d position, content::Vector3d cameraPosition)
{
    return {Matrix4d(MakeLocalToWorld(Quaternion{}, AsVector3(position))),
            Matrix4d(MakeWorldToView(Quaternion{}, AsVector3(cameraPosition)))};
}

// The corners of one triangle of mesh in view space, with their colours.
std::array<ViewCorner, 3> ViewCorners(const MeshData& mesh, std::size_t triangle, const Placement& placement)
{
    std::array<ViewCorner, 3> corners;
    for (std::size_t i = 0; i < 3; ++i)
    {
        const Vertex& vertex = mesh.vertices[mesh.indices[3 * triangle + i]];
        corners[i].position =
            placement.worldToView.Transformed(placement.localToWorld.Transformed({vertex.x, vertex.y, vertex.z}));
        corners[i].rgba = {vertex.r / 255.0, vertex.g / 255.0, vertex.b / 255.0, vertex.a / 255.0};
    }
    return corners;
}

// What is left of a triangle for every image size: clipped, in front of the camera and within
// the band; no corners for one with a corner that is not a finite number.
Polygon Clipped(const std::array<ViewCorner, 3>& corners)
{
    if (!std::all_of(corners.begin(), corners.end(), IsUsable))
    {
        return Polygon();
    }
    Polygon polygon;
    if (std::all_of(corners.begin(), corners.end(), IsInside))
    {
        // What the cuts would leave of it, the same corners in the same order, without copying
        // polygons: most triangles of a view take this way.
        for (const ViewCorner& corner : corners)
        {
            polygon.Add(corner);
        }
    }
    else
    {
        polygon = ClipToNearPlane(corners);
        for (int axis = 0; axis < 2; ++axis)
        {
            for (const double side : {1.0, -1.0})
            {
                polygon = ClipToGuardBand(polygon, axis, side);
            }
        }
    }
    for (std::size_t i = 0; i < polygon.Size(); ++i)
    {
        KeepInFrontWithinBand(polygon[i]);
    }
    return polygon;
}

std::uint64_t RasterisePolygon(const Polygon& polygon, int width, int height, bool cullBackFaces, FragmentSink* sink)
{
    std::array<ScreenVertex, Polygon::kMostCorners> screen;
    for (std::size_t i = 0; i < polygon.Size(); ++i)
    {
        screen[i] = ToScreen(polygon[i], width, height);
    }
    std::uint64_t tests = 0;
    for (std::size_t i = 1; i + 1 < polygon.Size(); ++i)
    {
        tests += RasteriseClipped(screen[0], screen[i], screen[i + 1], width, height, cullBackFaces, sink);
    }
    return tests;
}
} // namespace

std::uint64_t RasteriseTriangle(const std::array<ViewCorner, 3>& corners, int width, int height, bool cullBackFaces,
                                FragmentSink* sink)
{
    return RasterisePolygon(Clipped(corners), width, height, cullBackFaces, sink);
}

std::uint64_t CountPixelTests(const MeshData& mesh, content::Vector3d position, content::Vector3d cameraPosition,
                              std::uint8_t renderStates, int width, int height)
{
    const Placement placement = PlacementOf(position, cameraPosition);
    std::uint64_t tests = 0;
    for (std::size_t triangle = 0; triangle < mesh.TriangleCount(); ++triangle)
    {
        tests += RasteriseTriangle(ViewCorners(mesh, triangle, placement), width, height,
                                   Has(renderStates, FaceCulling), nullptr);
    }
    return tests;
}

void CountPixelTestsAtSizes(const MeshData& mesh, content::Vector3d position, content::Vector3d cameraPosition,
                            std::uint8_t renderStates, const std::vector<ImageSize>& sizes,
                            const std::function<void(std::size_t, const std::vector<std::uint64_t>&)>& take)
{
    const Placement placement = PlacementOf(position, cameraPosition);
    std::vector<std::uint64_t> tests(sizes.size());
    for (std::size_t triangle = 0; triangle < mesh.TriangleCount(); ++triangle)
    {
        const Polygon polygon = Clipped(ViewCorners(mesh, triangle, placement));
        for (std::size_t i = 0; i < sizes.size(); ++i)
        {
            tests[i] =
                RasterisePolygon(polygon, sizes[i].width, sizes[i].height, Has(renderStates, FaceCulling), nullptr);
        }
        take(triangle, tests);
    }
}

// Takes a mesh's fragments into the image with the render states of an effect file.
class Image::Shader final : public FragmentSink
{
public:
    Shader(Image& image, std::uint8_t renderStates, DepthCue cue)
        : target(image), blending(Has(renderStates, AlphaTransparency)), depthTesting(Has(renderStates, DepthTesting)),
          depthWriting(Has(renderStates, DepthWriting)), depthCue(cue)
    {
    }

    void Take(const Fragment& fragment) override
    {
        const std::size_t pixel = std::size_t(fragment.y) * std::size_t(target.width) + std::size_t(fragment.x);
        if (depthTesting && fragment.depth > target.depths[pixel])
        {
            return;
        }
        // As in OpenGL, the depth buffer is only written while the depth test is on.
        if (depthTesting && depthWriting)
        {
            target.depths[pixel] = fragment.depth;
        }
        const double alpha = blending ? fragment.rgba[3] : 1.0;
        const double brightness = DepthCueFactor(fragment.distance);
        for (std::size_t i = 0; i < 3; ++i)
        {
            double& destination = target.colours[3 * pixel + i];
            destination = fragment.rgba[i] * brightness * alpha + destination * (1.0 - alpha);
        }
    }

private:
    // The depth cue's factor for the colour at a distance in front of the camera.
    double DepthCueFactor(double distance) const
    {
        const double farness =
            std::clamp((distance - depthCue.nearDistance) / (depthCue.farDistance - depthCue.nearDistance), 0.0, 1.0);
        return 1.0 - (1.0 - depthCue.farBrightness) * farness;
    }

    Image& target;
    bool blending;
    bool depthTesting;
    bool depthWriting;
    DepthCue depthCue;
};

Image::Image(int imageWidth, int imageHeight)
    : width(imageWidth), height(imageHeight), colours(std::size_t(imageWidth) * std::size_t(imageHeight) * 3),
      depths(std::size_t(imageWidth) * std::size_t(imageHeight))
{
    Clear();
}

void Image::Clear(const std::array<double, 3>& background)
{
    for (std::size_t i = 0; i < colours.size(); ++i)
    {
        colours[i] = background[i % 3];
    }
    std::fill(depths.begin(), depths.end(), 1.0);
}

std::uint64_t Image::Draw(const MeshData& mesh, content::Vector3d position, content::Vector3d cameraPosition,
                          std::uint8_t renderStates, Shading shading, DepthCue depthCue, TriangleSample sample)
{
    Shader shader(*this, renderStates, depthCue);
    const Placement placement = PlacementOf(position, cameraPosition);
    std::uint64_t tests = 0;
    for (std::size_t triangle = std::size_t((sample.stride - sample.first % sample.stride) % sample.stride);
         triangle < mesh.TriangleCount(); triangle += std::size_t(sample.stride))
    {
        std::array<ViewCorner, 3> corners = ViewCorners(mesh, triangle, placement);
        if (shading == Shading::Lit)
        {
            const double brightness = Brightness(corners);
            for (ViewCorner& corner : corners)
            {
                for (std::size_t i = 0; i < 3; ++i)
                {
                    corner.rgba[i] *= brightness;
                }
            }
        }
        tests += RasteriseTriangle(corners, width, height, Has(renderStates, FaceCulling), &shader);
    }
    return tests;
}

Image Image::ScaledUp(int factor, int scaledWidth, int scaledHeight) const
{
    Image scaled(scaledWidth, scaledHeight);
    for (int y = 0; y < scaledHeight; ++y)
    {
        for (int x = 0; x < scaledWidth; ++x)
        {
            const std::size_t to = std::size_t(y) * std::size_t(scaledWidth) + std::size_t(x);
            const std::size_t from = std::size_t(std::min(y / factor, height - 1)) * std::size_t(width) +
                                     std::size_t(std::min(x / factor, width - 1));
            scaled.depths[to] = depths[from];
            for (std::size_t i = 0; i < 3; ++i)
            {
                scaled.colours[3 * to + i] = colours[3 * from + i];
            }
        }
    }
    return scaled;
}

std::vector<std::uint8_t> Image::Rgb() const
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(colours.size());
    for (int y = height - 1; y >= 0; --y)
    {
        for (int x = 0; x < width; ++x)
        {
            for (std::size_t i = 0; i < 3; ++i)
            {
                const double value = colours[3 * (std::size_t(y) * std::size_t(width) + std::size_t(x)) + i];
                bytes.push_back(static_cast<std::uint8_t>(std::lround(std::min(1.0, std::max(0.0, value)) * 255.0)));
            }
        }
    }
    return bytes;
}
} // namespace preview

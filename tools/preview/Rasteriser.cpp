#include "Rasteriser.h"

#include "graphics/EffectFile.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace preview
{
namespace
{
constexpr double kNear = 0.1;
constexpr double kYScale = 1.7320509;       // 1 / tan(30 degrees)
constexpr double kXScale = 1.3022939;       // kYScale / 1.33
constexpr double kDepthScale = -1.002002;   // (far + near) / (near - far)
constexpr double kDepthOffset = -0.2002002; // 2 far near / (near - far)

// The bits as the program reads them from an effect file (graphics/EffectFile.h).
bool Has(std::uint8_t states, RenderStates state)
{
    return (states & state) != 0;
}

// A corner in view space with its colour, before projection.
struct ViewVertex
{
    content::Vector3d position;
    std::array<double, 4> rgba;
};

ViewVertex Between(const ViewVertex& a, const ViewVertex& b, double t)
{
    ViewVertex v;
    v.position = a.position + t * (b.position - a.position);
    for (std::size_t i = 0; i < 4; ++i)
    {
        v.rgba[i] = a.rgba[i] + t * (b.rgba[i] - a.rgba[i]);
    }
    return v;
}

// The light of Shading::Lit: ambient and diffuse parts, and where it comes from (view space).
constexpr double kAmbient = 0.35;
constexpr double kDiffuse = 0.65;
constexpr content::Vector3d kTowardsLight = {-0.45, 0.75, 0.5};

// How bright the front of a triangle is under that light; its front is the side from which its
// corners run counter-clockwise.
double Brightness(const std::array<ViewVertex, 3>& corners)
{
    const content::Vector3d normal = content::Normalised(
        content::Cross(corners[1].position - corners[0].position, corners[2].position - corners[0].position));
    return kAmbient + kDiffuse * std::max(0.0, content::Dot(normal, content::Normalised(kTowardsLight)));
}

// Cuts a triangle at the near plane (z = -near); up to four corners remain.
std::vector<ViewVertex> ClipToNearPlane(const std::array<ViewVertex, 3>& triangle)
{
    std::vector<ViewVertex> kept;
    for (std::size_t i = 0; i < 3; ++i)
    {
        const ViewVertex& current = triangle[i];
        const ViewVertex& next = triangle[(i + 1) % 3];
        const bool currentIn = current.position.z <= -kNear;
        const bool nextIn = next.position.z <= -kNear;
        if (currentIn)
        {
            kept.push_back(current);
        }
        if (currentIn != nextIn)
        {
            const double t = (-kNear - current.position.z) / (next.position.z - current.position.z);
            kept.push_back(Between(current, next, t));
        }
    }
    return kept;
}
} // namespace

// A corner in window coordinates (y up), with 1/w and colour/w, so that colours are interpolated
// across a triangle as OpenGL does.
struct Image::ScreenVertex
{
    double x;
    double y;
    double depth;
    double inverseW;
    std::array<double, 4> rgbaOverW;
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

void Image::Draw(const MeshData& mesh, content::Vector3d position, content::Vector3d cameraPosition,
                 std::uint8_t renderStates, Shading shading, DepthCue depthCue)
{
    const States states{Has(renderStates, AlphaTransparency), Has(renderStates, DepthTesting),
                        Has(renderStates, DepthWriting), Has(renderStates, FaceCulling), depthCue};
    const auto toScreen = [this](const ViewVertex& v)
    {
        const double w = -v.position.z;
        ScreenVertex s;
        s.x = (kXScale * v.position.x / w + 1.0) * 0.5 * width;
        s.y = (kYScale * v.position.y / w + 1.0) * 0.5 * height;
        s.depth = ((kDepthScale * v.position.z + kDepthOffset) / w + 1.0) * 0.5;
        s.inverseW = 1.0 / w;
        for (std::size_t i = 0; i < 4; ++i)
        {
            s.rgbaOverW[i] = v.rgba[i] / w;
        }
        return s;
    };

    for (std::size_t triangle = 0; triangle < mesh.TriangleCount(); ++triangle)
    {
        std::array<ViewVertex, 3> corners;
        for (std::size_t i = 0; i < 3; ++i)
        {
            const Vertex& vertex = mesh.vertices[mesh.indices[3 * triangle + i]];
            corners[i].position = content::Vector3d{vertex.x, vertex.y, vertex.z} + position - cameraPosition;
            corners[i].rgba = {vertex.r / 255.0, vertex.g / 255.0, vertex.b / 255.0, vertex.a / 255.0};
        }
        if (shading == Shading::Lit)
        {
            const double brightness = Brightness(corners);
            for (ViewVertex& corner : corners)
            {
                for (std::size_t i = 0; i < 3; ++i)
                {
                    corner.rgba[i] *= brightness;
                }
            }
        }
        const std::vector<ViewVertex> polygon = ClipToNearPlane(corners);
        for (std::size_t i = 1; i + 1 < polygon.size(); ++i)
        {
            DrawClippedTriangle(toScreen(polygon[0]), toScreen(polygon[i]), toScreen(polygon[i + 1]), states);
        }
    }
}

void Image::DrawClippedTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, States states)
{
    const auto edge = [](const ScreenVertex& from, const ScreenVertex& to, double x, double y)
    { return (to.x - from.x) * (y - from.y) - (to.y - from.y) * (x - from.x); };
    const double area = edge(a, b, c.x, c.y);
    // Counter-clockwise in window coordinates (y up) is the front.
    if (area == 0.0 || (area < 0.0 && states.culling))
    {
        return;
    }
    const int left = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    const int right = std::min(width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    const int bottom = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    const int top = std::min(height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int y = bottom; y <= top; ++y)
    {
        for (int x = left; x <= right; ++x)
        {
            const double px = x + 0.5;
            const double py = y + 0.5;
            const double wa = edge(b, c, px, py) / area;
            const double wb = edge(c, a, px, py) / area;
            const double wc = edge(a, b, px, py) / area;
            if (wa < 0.0 || wb < 0.0 || wc < 0.0)
            {
                continue;
            }
            const double depth = wa * a.depth + wb * b.depth + wc * c.depth;
            const double inverseW = wa * a.inverseW + wb * b.inverseW + wc * c.inverseW;
            // 1 / w is the distance in front of the camera, interpolated as OpenGL does a varying.
            const DepthCue& cue = states.depthCue;
            const double farness = std::min(
                1.0, std::max(0.0, (1.0 / inverseW - cue.nearDistance) / (cue.farDistance - cue.nearDistance)));
            const double brightness = 1.0 - (1.0 - cue.farBrightness) * farness;
            double rgba[4];
            for (std::size_t i = 0; i < 4; ++i)
            {
                rgba[i] = (wa * a.rgbaOverW[i] + wb * b.rgbaOverW[i] + wc * c.rgbaOverW[i]) / inverseW;
                rgba[i] *= i < 3 ? brightness : 1.0;
            }
            Shade(x, y, depth, rgba, states);
        }
    }
}

void Image::Shade(int x, int y, double depth, const double* rgba, States states)
{
    const std::size_t pixel = std::size_t(y) * std::size_t(width) + std::size_t(x);
    if (depth < 0.0 || depth > 1.0 || (states.depthTesting && depth > depths[pixel]))
    {
        return;
    }
    // As in OpenGL, the depth buffer is only written while the depth test is on.
    if (states.depthTesting && states.depthWriting)
    {
        depths[pixel] = depth;
    }
    const double alpha = states.blending ? rgba[3] : 1.0;
    for (std::size_t i = 0; i < 3; ++i)
    {
        double& destination = colours[3 * pixel + i];
        destination = rgba[i] * alpha + destination * (1.0 - alpha);
    }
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

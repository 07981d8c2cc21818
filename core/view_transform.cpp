// The view transform's arithmetic: the forward and inverse mappings, zooms that keep the world's
// width a whole number of pixels, and display scales through the projection's scale factor.
#include "core/view_transform.h"

#include <algorithm>
#include <cmath>

#include "core/mercator_projection.h"
#include "core/rounding.h"

namespace {

// Stored geometry counts hundredths of a metre.
constexpr double kFixedPerMetre = 100.0;
// A y this close to 0 is the equator, where the scale factor is 1.
constexpr double kEquatorTolerance = 1e-6;

// The lower end is -2147483647, so that a coordinate and its negation are both representable.
std::int32_t MetresToFixed(double metres) noexcept
{
    // Clamping comes before rounding so that the result fits 32 bits. The limit is reached at
    // 21474836.47 m, past the world's half side of 20037508.34 m, so coordinates inside the world
    // are not cut.
    constexpr double kLimit = 2147483647.0;
    return Tavrik::RoundHalfAway(std::clamp(metres * kFixedPerMetre, -kLimit, kLimit));
}

double ClampToWorld(double v) noexcept
{
    return std::clamp(v, -ViewTransform::kWorldHalfSize, ViewTransform::kWorldHalfSize);
}

}  // namespace

void WorldRect::Intersect(const WorldRect& other) noexcept
{
    minX = std::max(minX, other.minX);
    minY = std::max(minY, other.minY);
    maxX = std::min(maxX, other.maxX);
    maxY = std::min(maxY, other.maxY);
}

Tavrik::IntRect WorldRect::ToFixed() const noexcept
{
    return {MetresToFixed(minX), MetresToFixed(minY), MetresToFixed(maxX), MetresToFixed(maxY)};
}

ViewTransform::ViewTransform() noexcept = default;

void ViewTransform::CopyFrom(const ViewTransform& other) noexcept
{
    if (this != &other) *this = other;
}

Tavrik::IntPoint ViewTransform::WorldToScreen(double x, double y) const noexcept
{
    constexpr double kLimit = 2147483647.0;
    return {Tavrik::RoundHalfAway(std::clamp(resolution * x + originX, -kLimit, kLimit)),
            Tavrik::RoundHalfAway(std::clamp(originY - resolution * y, -kLimit, kLimit))};
}

void ViewTransform::ScreenToWorld(double sx, double sy, double& x, double& y) const noexcept
{
    // In the default view pixel (0, 0) gives x = -256 / resolution = -20037508.34 and y =
    // +20037508.34, the world's north-west corner.
    x = (sx - originX) / resolution;
    y = (originY - sy) / resolution;
}

void ViewTransform::CenterWorld(double& x, double& y) const noexcept
{
    ScreenToWorld(left + width / 2.0, top + height / 2.0, x, y);
    x = ClampToWorld(x);
    y = ClampToWorld(y);
}

PixelRect ViewTransform::VisibleScreenRect() const noexcept
{
    // Left and top round down, right and bottom up, so a pixel the world covers in part counts: a
    // world image from 10.4 to 300.2 gives 10 to 301. This relies on worldOnScreen as
    // KeepWorldInView last left it.
    return {static_cast<std::int32_t>(std::floor(std::max(worldOnScreen.left, double(left)))),
            static_cast<std::int32_t>(std::floor(std::max(worldOnScreen.top, double(top)))),
            static_cast<std::int32_t>(std::ceil(std::min(worldOnScreen.right, double(left) + width))),
            static_cast<std::int32_t>(std::ceil(std::min(worldOnScreen.bottom, double(top) + height)))};
}

ScreenRect ViewTransform::WorldRectToScreen(const WorldRect& rect) const noexcept
{
    return {resolution * rect.minX + originX, originY - resolution * rect.maxY, resolution * rect.maxX + originX,
            originY - resolution * rect.minY};
}

WorldRect ViewTransform::ScreenRectToWorld(const ScreenRect& rect, bool clip) const noexcept
{
    ScreenRect screen = rect;
    if (clip) {
        screen.left = std::max(screen.left, worldOnScreen.left);
        screen.top = std::max(screen.top, worldOnScreen.top);
        screen.right = std::min(screen.right, worldOnScreen.right);
        screen.bottom = std::min(screen.bottom, worldOnScreen.bottom);
    }
    WorldRect out;
    ScreenToWorld(screen.left, screen.top, out.minX, out.maxY);
    ScreenToWorld(screen.right, screen.bottom, out.maxX, out.minY);
    // A rectangle wholly beyond one side collapses onto it: with both x past the east edge, minX
    // and maxX become kWorldHalfSize.
    out.minX = ClampToWorld(out.minX);
    out.minY = ClampToWorld(out.minY);
    out.maxX = ClampToWorld(out.maxX);
    out.maxY = ClampToWorld(out.maxY);
    return out;
}

void ViewTransform::KeepWorldInView() noexcept
{
    // ZoomAbout, CenterOn and Fit change the mapping and then call this method, because
    // VisibleScreenRect, DisplayScale and clipping read worldOnScreen instead of working it out.
    worldOnScreen = WorldRectToScreen(world);
    const double viewRight = double(left) + width;
    const double viewBottom = double(top) + height;
    double dx = 0;
    // The shift is the smallest that makes the edges meet: in a view from 0 to 512 a world
    // starting at 600 gets dx = -88. An image that overlaps the view stays put.
    if (worldOnScreen.left > viewRight)
        dx = viewRight - worldOnScreen.left;
    else if (worldOnScreen.right < left)
        dx = left - worldOnScreen.right;
    double dy = 0;
    if (worldOnScreen.top > viewBottom)
        dy = viewBottom - worldOnScreen.top;
    else if (worldOnScreen.bottom < top)
        dy = top - worldOnScreen.bottom;
    worldOnScreen.left += dx;
    worldOnScreen.right += dx;
    originX += dx;
    worldOnScreen.top += dy;
    worldOnScreen.bottom += dy;
    originY += dy;
}

void ViewTransform::SnapResolution() noexcept
{
    if (snap) resolution = WorldWidthPixels() / kWorldWidth;
}

void ViewTransform::Zoom(double factor) noexcept
{
    double x = 0;
    double y = 0;
    ScreenToWorld(left + width / 2.0, top + height / 2.0, x, y);
    ZoomAbout(factor, x, y);
}

void ViewTransform::ZoomAbout(double factor, double x, double y) noexcept
{
    // The negated test also turns away NaN. Both refusals come before the first write, so the old
    // mapping stays whole.
    if (!(factor > 0)) return;
    const double next = resolution * factor;
    if (next < kMinResolution || next > kMaxResolution) return;
    // The point's screen position is taken at the old resolution and the origin solved from it
    // after snapping, so rounding does not shift the point. Unsnapped, x = 10 with origin 5 and
    // resolution 1 sits at 15; at resolution 2 the origin becomes -5.
    const double sx = resolution * x + originX;
    const double sy = originY - resolution * y;
    resolution = next;
    SnapResolution();
    originX = sx - resolution * x;
    originY = sy + resolution * y;
    KeepWorldInView();
}

void ViewTransform::CenterOn(double x, double y) noexcept
{
    originX = left + width / 2.0 - resolution * x;
    originY = top + height / 2.0 + resolution * y;
    KeepWorldInView();
}

void ViewTransform::Fit(const WorldRect& rect, double factor) noexcept
{
    const double rectWidth = rect.maxX - rect.minX;
    const double rectHeight = rect.maxY - rect.minY;
    if (!(rectWidth > 0) || !(rectHeight > 0)) return;
    // The smaller ratio lets both sides fit: with factor 1, 1000 x 2000 m in 512 x 512 pixels
    // gives 0.512 and 0.256, so 0.256 is taken. Unlike ZoomAbout, this clamps a resolution outside
    // the limits instead of refusing it.
    resolution = std::clamp(std::min(width / rectWidth, height / rectHeight) * factor, kMinResolution, kMaxResolution);
    SnapResolution();
    originX = left + width / 2.0 - resolution * (rect.minX + rect.maxX) / 2;
    originY = top + height / 2.0 + resolution * (rect.minY + rect.maxY) / 2;
    KeepWorldInView();
}

std::uint32_t ViewTransform::WorldWidthPixels() const noexcept
{
    const double pixels = std::trunc(resolution * kWorldWidth + 0.5);
    // At kMinResolution the world is 40.08 pixels wide, which rounds to 40 and is raised to 41; 40
    // pixels would snap the resolution to just below the limit.
    return static_cast<std::uint32_t>(std::clamp(pixels, double(kMinWorldPixels), double(kMaxWorldPixels)));
}

double ViewTransform::ScaleAt(double x, double y, const MercatorProjection& projection, float pixelSizeMm,
                              double* factor) const noexcept
{
    double k = 1.0;
    if (std::fabs(y) > kEquatorTolerance) {
        double longitude = 0;
        double latitude = 0;
        projection.Inverse(x, y, longitude, latitude);
        k = projection.ParallelRadius(latitude) / projection.a;
    }
    if (factor) *factor = k;
    // World metres per pixel are 1 / resolution, and k reduces them to metres on the ground. With
    // k = 1, 0.25 mm pixels and a resolution of 0.1 the result is 1000 / 0.25 / 0.1 = 40000.
    return k * 1000.0 / pixelSizeMm / resolution;
}

double ViewTransform::DisplayScale(const MercatorProjection& projection, float pixelSizeMm) const noexcept
{
    const double viewRight = double(left) + width;
    const double viewBottom = double(top) + height;
    double sx = 0;
    double sy = 0;
    // The strict comparisons send a world image that only touches the view's edge, as after a
    // shift by KeepWorldInView, to the other branch, which takes the centre of the whole image.
    if (worldOnScreen.left < viewRight && left < worldOnScreen.right && worldOnScreen.top < viewBottom &&
        top < worldOnScreen.bottom) {
        sx = (std::max(worldOnScreen.left, double(left)) + std::min(worldOnScreen.right, viewRight)) / 2;
        sy = (std::max(worldOnScreen.top, double(top)) + std::min(worldOnScreen.bottom, viewBottom)) / 2;
    } else {
        sx = (worldOnScreen.left + worldOnScreen.right) / 2;
        sy = (worldOnScreen.top + worldOnScreen.bottom) / 2;
    }
    double x = 0;
    double y = 0;
    ScreenToWorld(sx, sy, x, y);
    return ScaleAt(x, y, projection, pixelSizeMm);
}

void ViewTransform::SetScaleAt(double denominator, double x, double y, const MercatorProjection& projection,
                               float pixelSizeMm) noexcept
{
    if (denominator < kMinScale || denominator > kMaxScale) return;
    // A larger resolution means a smaller denominator, so the ratio is itself the zoom factor:
    // going from 40000 to 20000 it is 2.
    double ratio = ScaleAt(x, y, projection, pixelSizeMm) / denominator;
    for (int step = 0; step < kMaxScaleSteps; ++step) {
        if (ratio > 1.0 - kScaleTolerance && ratio < 1.0 + kScaleTolerance) return;
        // When the resolution limits make ZoomAbout refuse, the ratio stays the same and the step
        // count ends the loop.
        ZoomAbout(ratio, x, y);
        ratio = ScaleAt(x, y, projection, pixelSizeMm) / denominator;
    }
}

bool ViewTransform::SameAs(const ViewTransform& other) const noexcept
{
    const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-6; };
    // The mapping is compared exactly. Neither snap nor worldOnScreen takes part, so transforms
    // that differ only there count as the same.
    return resolution == other.resolution && originX == other.originX && originY == other.originY &&
           left == other.left && top == other.top && width == other.width && height == other.height &&
           near(world.minX, other.world.minX) && near(world.minY, other.world.minY) &&
           near(world.maxX, other.world.maxX) && near(world.maxY, other.world.maxY);
}

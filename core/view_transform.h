// The mapping between the world (metres of Mercator on the WGS-84 ellipsoid, y up) and a view's
// pixels (y down), and the world rectangles that views and the chart library exchange.
//
// Plain copyable values: a map view owns one transform, the render state of a view keeps a copy
// of the transform its last frame was drawn for, and every layer draw receives such a copy. None
// of the operations locks anything; whoever shares a transform between threads guards it.
#pragma once

#include <cstdint>

#include "core/int_geometry.h"

struct MercatorProjection;

// A world rectangle in metres. An empty intersection is left inverted (min above max); callers
// test it.
struct WorldRect {
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;

    // In place: the larger minima and the smaller maxima of the two.
    void Intersect(const WorldRect& other) noexcept;
    // The four values in the stored-geometry unit: times 100, clamped to +-2147483647 and rounded
    // half away from zero.
    Tavrik::IntRect ToFixed() const noexcept;
};

// A screen rectangle in pixels, fractional.
struct ScreenRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// A screen rectangle in whole pixels; right <= left or bottom <= top is an empty one.
struct PixelRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

class ViewTransform {
public:
    // Half the side of the square Mercator world: the easting of 180 degrees on the equator.
    static constexpr double kWorldHalfSize = 20037508.3427892;
    // The equator's length in metres: the world's width.
    static constexpr double kWorldWidth = 40075016.6855784;
    // Zoom limits in pixels per metre: beyond them the whole world is a few pixels wide, or a
    // centimetre spans a pixel.
    static constexpr double kMinResolution = 1e-6;
    static constexpr double kMaxResolution = 100.0;
    // Limits of the snapped world width in pixels, matching the resolution limits.
    static constexpr std::uint32_t kMinWorldPixels = 41;
    static constexpr std::uint32_t kMaxWorldPixels = 4007501668u;
    // Scale denominators a view can be set to.
    static constexpr double kMinScale = 100.0;
    static constexpr double kMaxScale = 1e8;
    // SetScaleAt re-zooms at most this often: snapping rounds the resolution, so the exact ratio
    // may never be met.
    static constexpr int kMaxScaleSteps = 16;
    static constexpr double kScaleTolerance = 1e-10;

    // A 512 x 512 view of the whole world.
    ViewTransform() noexcept;

    void CopyFrom(const ViewTransform& other) noexcept;

    // Forward mapping, each value clamped to the int32 range and rounded half away from zero.
    Tavrik::IntPoint WorldToScreen(double x, double y) const noexcept;
    // Inverse mapping, not clamped.
    void ScreenToWorld(double sx, double sy, double& x, double& y) const noexcept;
    // The world point under the screen centre, clamped to the world.
    void CenterWorld(double& x, double& y) const noexcept;
    // The view's rectangle within the world's image on screen, in whole pixels.
    PixelRect VisibleScreenRect() const noexcept;
    ScreenRect WorldRectToScreen(const WorldRect& rect) const noexcept;
    // The world rectangle a screen rectangle shows; with `clip` the screen rectangle is first
    // cut to the world's image. Every value is clamped to the world.
    WorldRect ScreenRectToWorld(const ScreenRect& rect, bool clip) const noexcept;

    // Moves the origin so that some of the world stays in the view.
    void KeepWorldInView() noexcept;
    // Zoom about the screen centre, or keeping a world point where it is on screen. A factor
    // <= 0, or one that would leave the resolution limits, changes nothing.
    void Zoom(double factor) noexcept;
    void ZoomAbout(double factor, double x, double y) noexcept;
    void CenterOn(double x, double y) noexcept;
    // Shows the rectangle, scaled by `factor`, centred; an empty rectangle changes nothing.
    void Fit(const WorldRect& rect, double factor) noexcept;
    // The world's width in whole pixels at the current resolution, within the limits above.
    std::uint32_t WorldWidthPixels() const noexcept;

    // The display scale denominator at a world point for a screen whose pixels are
    // `pixelSizeMm` wide; `factor`, when given, receives the projection's scale factor there.
    double ScaleAt(double x, double y, const MercatorProjection& projection, float pixelSizeMm,
                   double* factor = nullptr) const noexcept;
    // ScaleAt at the centre of the visible part of the view.
    double DisplayScale(const MercatorProjection& projection, float pixelSizeMm) const noexcept;
    // Zooms about the point until ScaleAt there is the denominator (within the snapping).
    void SetScaleAt(double denominator, double x, double y, const MercatorProjection& projection,
                    float pixelSizeMm) noexcept;

    // Same mapping and size; world bounds within 1e-6.
    bool SameAs(const ViewTransform& other) const noexcept;

    std::int32_t left = 0;  // screen position of the view; always 0 here
    std::int32_t top = 0;
    std::int32_t width = 512;
    std::int32_t height = 512;
    double resolution = 512.0 / kWorldWidth;  // pixels per metre
    bool snap = true;  // keep the world's width a whole number of pixels
    double originX = 256.0;  // screen position of the world point (0, 0)
    double originY = 256.0;
    WorldRect world{-kWorldHalfSize, -kWorldHalfSize, kWorldHalfSize, kWorldHalfSize};
    ScreenRect worldOnScreen{0, 0, 512, 512};  // the world's bounds on screen, see KeepWorldInView

private:
    void SnapResolution() noexcept;
};

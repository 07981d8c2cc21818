/*
 * Decides which overlays a tap or box on the chart touches. The constructor converts the gesture
 * once into a world point, a tolerance and a world box, and Hits compares stored vertices with
 * these without mapping each one to the screen. HitsMarker goes the other way and maps the notice
 * to pixels, because a marker has a fixed size on the screen. The transform is kept by reference,
 * so it must outlive the pick.
 */
#include "app/chart_window/overlay_pick.h"

#include <algorithm>
#include <cmath>

#include "app/layers/announce_lyr.h"
#include "app/layers/marker_image.h"
#include "app/layers/notice_geometry.h"
#include "core/shape_ref.h"
#include "portrayal/draw_lists/pixel_transform.h"
#include "portrayal/view/pixel_size.h"
#include "ui/canvas/image.h"
#include "ui/toolkit/image_cache.h"

namespace Tavrik {

namespace {

// Halves go away from zero, 2.5 to 3 and -2.5 to -3, where a plain cast would cut both towards
// zero.
std::int32_t RoundHalfAway(double value) { return static_cast<std::int32_t>(std::lround(value)); }

// The notice marker as the UI thread knows it, decoded once.
const Image* NoticeMarker()
{
    static ImageCache images;
    return images.Get(CAnnounceLyr::kMarkerImageId, u"PNG");
}

}  // namespace

OverlayPick::OverlayPick(const PixelTransform& pixels, int x0, int y0, int x1, int y1)
    : pixels_(pixels), tap_(x0 == x1 && y0 == y1), screen_{x0, y0}
{
    world_ = {RoundHalfAway(x0 * pixels.inverseA + pixels.inverseC), RoundHalfAway(y0 * pixels.inverseE + pixels.inverseF)};
    // Millimetres become pixels, then world units: with 0.25 mm pixels and 10 units per pixel, 1.5
    // / 0.25 * 10 = 60.
    tolerance_ = kTapToleranceMm / g_pixelSizeMm * pixels.unitsPerPixel;
    box_ = pixels.ScreenBoxToWorld({std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)});
}

bool OverlayPick::Hits(std::uint8_t kind, const std::vector<IntPoint>& vertices) const
{
    if (vertices.empty() || kind < kKindPoint || kind > kKindArea) return false;
    const auto count = static_cast<std::int32_t>(vertices.size());
    // The kind is passed on as the shape number, so the two numberings must agree. A line or area
    // with a single vertex has no segment to test and is treated as a point.
    const std::uint8_t shape = kind == kKindPoint || count < 2 ? kShapePoints : kind;
    if (tap_) return ShapeRef{shape, count, 0, nullptr, vertices.data()}.HitTest(world_, tolerance_);
    if (shape == kShapePoints)
        return std::any_of(vertices.begin(), vertices.end(), [&](const IntPoint& p) { return box_.Contains(p); });
    if (shape == kShapeLines) return box_.IntersectsPolyline(vertices.data(), count);
    return box_.IntersectsPath(vertices.data(), count, true);
}

bool OverlayPick::HitsMarker(const AnnounceRecord& notice, std::vector<IntPoint>& scratch) const
{
    const Image* marker = NoticeMarker();
    if (!tap_ || marker == nullptr || notice.vertices.empty()) return false;
    const float height = kMarkerHeightMm / g_pixelSizeMm;
    const auto on = [&](const IntPoint& anchor) {
        const RectF box = MarkerBox(*marker, anchor, height);
        const auto x = static_cast<float>(screen_.x);
        const auto y = static_cast<float>(screen_.y);
        return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
    };
    // A point notice carries a marker at each vertex; the other kinds have one, placed on the
    // mapped outline, and none when the mapping keeps no points.
    if (notice.kind == kKindPoint)
        return std::any_of(notice.vertices.begin(), notice.vertices.end(),
                           [&](const IntPoint& v) { return on(pixels_.Map(v.x, v.y)); });
    const std::int32_t kept = MapNoticeOutline(notice, pixels_, scratch);
    return kept > 0 && on(OutlineMarkerPoint(notice.kind, scratch.data(), kept));
}

}  // namespace Tavrik

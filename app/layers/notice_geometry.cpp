/*
 * Turns a notice's vertices into a thinned screen outline, picks the marker's point on that
 * outline, and builds the image box above the point.
 */
#include "app/layers/notice_geometry.h"

#include "core/label_points.h"
#include "portrayal/draw_lists/pixel_transform.h"
#include "ui/canvas/image.h"

namespace Tavrik {

std::int32_t MapNoticeOutline(const AnnounceRecord& notice, const PixelTransform& pixels, std::vector<IntPoint>& out)
{
    if (notice.kind != kKindLine && notice.kind != kKindArea) return 0;
    // Room for the point that closes a ring.
    out.resize(notice.vertices.size() + 1);
    std::int32_t kept =
        pixels.MapThinned(notice.vertices.data(), static_cast<std::int32_t>(notice.vertices.size()), out.data());
    // Thinning can collapse a small notice to a single point, which leaves no outline to draw.
    if (kept < 2) return 0;
    // A ring whose ends already meet gets no second closing point; otherwise the count grows by
    // one into the spare slot.
    if (notice.kind == kKindArea && out[static_cast<std::size_t>(kept) - 1] != out[0])
        out[static_cast<std::size_t>(kept++)] = out[0];
    return kept;
}

IntPoint OutlineMarkerPoint(std::uint8_t kind, const IntPoint* outline, std::int32_t count)
{
    if (kind == kKindLine) return PolylineMidpoint(outline, count);
    IntRect bounds;
    return PolygonLabelPoint(outline, count, bounds);
}

RectF MarkerBox(const Image& image, const IntPoint& at, float height)
{
    // An image of 40 by 80 at height 20 gives 40 * 20 / 80 * 0.5 = 5, a box 10 wide.
    const float halfWidth =
        image.Height() > 0 ? static_cast<float>(image.Width()) * height / static_cast<float>(image.Height()) * 0.5f : 0;
    const auto x = static_cast<float>(at.x);
    const auto y = static_cast<float>(at.y);
    return RectF{x - halfWidth, y - height, x + halfWidth, y};
}

}  // namespace Tavrik

/*
 * Frames the checked records of one overlay list. Draw takes the published selection, turns the
 * view into a world box, then walks the records and strokes a rectangle around each checked one
 * that meets it. The walk runs inside Draw, so the lambda may use its locals by reference.
 */
#include "app/layers/overlay_selection_lyr.h"

#include "app/layers/layer_colours.h"
#include "app/layers/overlay_frame.h"
#include "core/view_transform.h"
#include "editing/geometry_edit_state.h"
#include "portrayal/draw_lists/pixel_transform.h"
#include "portrayal/view/pixel_size.h"
#include "ui/canvas/canvas.h"

namespace Tavrik {

void CSelOverlayLyr::Draw(Canvas& canvas, Chart&, const ViewTransform& transform)
{
    // The edited object is drawn by the edited-object layer instead.
    if (g_geometryEditState.active) return;
    const std::shared_ptr<const PublishedSelection> selection = selection_.Take();
    if (selection == nullptr || !selection->moduleActive || selection->ids.empty() || !records_) return;
    Rgba black;
    if (!ResolveSchemeColour("CHBLK", black)) return;
    PixelTransform pixels;
    pixels.Setup(transform, 0);
    const IntRect view = pixels.ScreenBoxToWorld(
        IntRect{transform.left, transform.top, transform.left + transform.width, transform.top + transform.height});
    // At 0.25 mm a pixel the 3 mm margin is 12 pixels.
    const float margin = kMarginMm / g_pixelSizeMm;
    const std::set<std::int32_t>& ids = selection->ids;
    canvas.SetStrokeWidth(1);
    canvas.SetStrokeColor(black.r, black.g, black.b, black.a);
    records_([&](const FramedRecord& record) {
        if (!record.hasVertices || ids.count(record.id) == 0 || !BoxesMeet(record.box, view)) return;
        // World y grows upwards and pixel y downwards, so the record's maxY gives the rectangle's
        // top edge, and the margin is subtracted there.
        const IntPoint low = pixels.Map(record.box.minX, record.box.minY);
        const IntPoint high = pixels.Map(record.box.maxX, record.box.maxY);
        canvas.DrawRect(static_cast<float>(low.x) - margin, static_cast<float>(high.y) - margin,
                        static_cast<float>(high.x) + margin, static_cast<float>(low.y) + margin, Canvas::kStroke);
    });
}

}  // namespace Tavrik

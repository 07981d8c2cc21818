// The hidden-object layer; see hidden_obj_lyr.h.
#include "app/layers/hidden_obj_lyr.h"

#include <cmath>

#include "editing/hidden_object_display.h"
#include "portrayal/draw_lists/pixel_transform.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/view/render_thread.h"
#include "ui/canvas/canvas.h"

namespace Tavrik {

// Marks each entry of the hidden-object table with a diagonal cross, mapping positions through one
// PixelTransform set up for the frame. The shared pointer taken at the start keeps the same table
// alive until the last cross is drawn, and without a table or a symbol renderer nothing is drawn.
void CHiddenObjLyr::Draw(Canvas& canvas, Chart&, const ViewTransform& transform)
{
    // The abort flag counts only while the render thread runs; otherwise a draw goes ahead even
    // with the flag set.
    if (g_abortFrame.load() && RenderThread::IsRunning()) return;
    if (g_symbolRenderer == nullptr) return;
    const std::shared_ptr<const HiddenObjectTable> table = HiddenObjectDisplaySnapshot().Take();
    if (table == nullptr) return;
    const Rgba colour = g_symbolRenderer->TokenColor("UINFB");
    PixelTransform pixels;
    pixels.Setup(transform, static_cast<std::int32_t>(std::round(kThinningMm / g_pixelSizeMm)));
    // Truncated to whole pixels: at 0.28 mm per pixel, 3 / 0.28 = 10.7 gives an arm of 10.
    const float arm = std::trunc(kArmMm / g_pixelSizeMm);
    canvas.SetStrokeWidth(kStrokePixels);
    canvas.SetStrokeColor(colour.r, colour.g, colour.b, colour.a);
    const auto cross = [&](std::int32_t x, std::int32_t y) {
        const IntPoint at = pixels.Map(x, y);
        const float px = static_cast<float>(at.x);
        const float py = static_cast<float>(at.y);
        canvas.DrawLine(px - arm, py - arm, px + arm, py + arm);
        canvas.DrawLine(px - arm, py + arm, px + arm, py - arm);
    };
    for (const auto& [key, object] : table->points) cross(object.x, object.y);
    // A soundings entry holds a list of positions, so one key can yield several crosses.
    for (const auto& [key, positions] : table->soundings) {
        for (const IntPoint& position : positions) cross(position.x, position.y);
    }
    for (const auto& [key, object] : table->lines) cross(object.x, object.y);
    for (const auto& [key, object] : table->areas) cross(object.x, object.y);
}

}  // namespace Tavrik

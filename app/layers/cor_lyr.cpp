/*
 * Walks the correction records in their stored order, finds each one's style and draws points at
 * once, while lines and areas are mapped to the screen and gathered in `bands`. The gathered paths
 * are drawn before each point correction and once more at the end, which keeps the stored order.
 * Symbols and labels go through the global renderer and text style, which must exist and be
 * attached to the canvas before DrawPointCorrection is called.
 */
#include "app/layers/cor_lyr.h"

#include <cmath>
#include <memory>

#include "app/layers/composite_style_drawing.h"
#include "app/layers/overlay_frame.h"
#include "app/layers/window_state.h"
#include "core/code_page.h"
#include "core/view_transform.h"
#include "editing/composite_style_list.h"
#include "editing/object_scale_edit.h"
#include "overlays/correction_store.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "portrayal/labels/text_style.h"
#include "presentation/display_settings.h"
#include "presentation/instruction.h"
#include "ui/canvas/canvas.h"

namespace Tavrik {

namespace {

// The text style is shared, so font, halo and colours are set anew for each label. The size
// follows the display's font ratio: size 10 at a ratio of 1.5 asks for 15.
void DrawLabel(const IntPoint& at, const PointLabelStyle& label)
{
    TextStyle& text = *g_textStyle;
    text.SetFont(u"", g_displaySettings.fontRatio * label.fontSize, label.italic, label.bold);
    text.halo = true;
    text.textColor = g_symbolRenderer->TokenColor("CHBLK");
    text.haloColor = g_symbolRenderer->TokenColor("DEPMD");
    const std::u16string utf16 = FromUtf8(label.text);
    text.DrawText(static_cast<float>(at.x), static_cast<float>(at.y), utf16, label.hAlign, label.vAlign,
                  label.xOffset, label.yOffset);
}

}  // namespace

std::int64_t CCORLyr::CurrentScale(const ViewTransform& transform)
{
    return CurrentScaleDenominator(g_pixelSizeMm, transform.resolution);
}

void DrawPointCorrection(const IntPoint& at, const InstList& instructions, const PointLabelStyle* label)
{
    for (const auto& instruction : instructions) {
        std::int32_t symbol = 0;
        std::uint16_t rotation = 0;
        // Line and area instructions in a point's style are passed over here.
        if (instruction != nullptr && PointSymbol(*instruction, symbol, rotation))
            g_symbolRenderer->DrawSymbol(symbol, at.x, at.y, rotation);
    }
    if (label != nullptr && !label->text.empty()) DrawLabel(at, *label);
}

void CCORLyr::Draw(Canvas& canvas, Chart&, const ViewTransform& transform)
{
    if (g_symbolRenderer == nullptr || g_textStyle == nullptr || !g_correctionRecords.loaded) return;
    const std::size_t count = g_correctionRecords.records.size();
    if (count == 0) return;
    // Holding the pointer keeps this one selection alive for the whole frame, even if the list
    // publishes another meanwhile.
    const std::shared_ptr<const PublishedSelection> selection = CorrectionSelectionSnapshot().Take();
    // The last early return: from BeginDraw on, the loop is left only by break, so that Detach and
    // EndDraw are reached.
    if (selection == nullptr || !selection->listShown) return;

    const std::int64_t scale = CurrentScale(transform);
    const OverlayFrame frame(transform);
    const IntRect& world = frame.world;
    const PixelTransform& pixels = frame.pixels;

    SymbolRenderer& renderer = *g_symbolRenderer;
    renderer.clipRect = {frame.screen.minX, frame.screen.minY, frame.screen.maxX, frame.screen.maxY};
    renderer.BeginDraw(&canvas);
    g_textStyle->Attach(&canvas);
    for (std::size_t i = 0; i < count; ++i) {
        const CorrectionRecord* record = g_correctionRecords.records[i].get();
        if (record == nullptr) break;
        const CompositeStyleList* styles = StylesOfKind(record->kind);
        // Scales are denominators: a minimum of 50000 shows the correction at 25000 and hides it
        // at 100000. Zero means no minimum.
        const bool shown = selection->ids.contains(record->id) || record->minScale == 0 ||
                           static_cast<std::uint32_t>(scale) <= static_cast<std::uint32_t>(record->minScale);
        const CompositeStyle* style = styles != nullptr ? styles->Find(record->styleName) : nullptr;
        if (record->vertices.empty() || !BoxesMeet(record->box, world) || !shown || style == nullptr) continue;
        const InstList& instructions = style->instructions;
        if (record->kind == kKindPoint) {
            // A point with an empty style may still have a label to draw.
            if (instructions.empty() && record->labelStyle == nullptr) continue;
            // The lines and areas before it are drawn first, as the layer's order has them.
            bands.Draw(canvas, renderer, FrameDropped);
            for (const IntPoint& vertex : record->vertices) {
                if (world.Contains(vertex))
                    DrawPointCorrection(pixels.Map(vertex.x, vertex.y), instructions, record->labelStyle.get());
            }
        } else if (!instructions.empty()) {
            const bool area = record->kind == kKindArea;
            const std::size_t n = record->vertices.size();
            // One place more than the vertices, for the point that closes a ring. The buffer never
            // shrinks, so `kept`, not its size, tells how many points are valid.
            if (screenPoints.size() < n + 1) screenPoints.resize(n + 1);
            std::int32_t kept =
                pixels.MapThinned(record->vertices.data(), static_cast<std::int32_t>(n), screenPoints.data());
            // Thinning may leave a single point, too few for the drawing functions.
            if (kept >= 2) {
                // A triangle stored as 3 vertices becomes 4 points here; a ring whose ends already
                // meet on the screen gets no second closing point.
                if (area && !(screenPoints[0] == screenPoints[static_cast<std::size_t>(kept - 1)]))
                    screenPoints[static_cast<std::size_t>(kept++)] = screenPoints[0];
                // Add copies the points, so the buffer is free for the next record, but keeps only
                // the address of the instructions, which must stay in place until the paths are
                // drawn or cleared.
                bands.Add(screenPoints.data(), kept, instructions, area);
            }
        }
        if (FrameDropped()) break;
    }
    // Either way `bands` ends up empty; paths left in it would be drawn in the next frame with old
    // positions.
    if (FrameDropped())
        bands.Clear();
    else
        bands.Draw(canvas, renderer, FrameDropped);
    g_textStyle->Detach();
    renderer.EndDraw();
}

}  // namespace Tavrik

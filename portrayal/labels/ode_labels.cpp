// Auxiliary-chart labels in the label pass: texts of the layer style or of a feature's own style,
// from the row's fields, at points, at the middle of long line parts and inside large areas.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "core/label_points.h"
#include "core/rounding.h"
#include "core/shape_ref.h"
#include "portrayal/draw_lists/feature_visibility.h"
#include "portrayal/draw_lists/ode_portrayal.h"
#include "portrayal/draw_lists/pixel_transform.h"
#include "portrayal/draw_lists/s57_draw_c.h"
#include "portrayal/frames/coverage_mask.h"
#include "portrayal/frames/render_pass_state.h"
#include "portrayal/labels/label_text.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/view/render_thread.h"
#include "presentation/instruction.h"
#include "presentation/presentation_library.h"
#include "store/data_layer.h"
#include "store/data_source.h"
#include "store/field_set.h"
#include "store/query_cursor.h"

namespace Tavrik {
namespace {

// A quoted literal gives its inside; a field name the row's text of that field.
std::string OdeFieldText(const std::string& name, const QueryCursor& cursor) {
    if (name.empty()) return {};
    if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') return name.substr(1, name.size() - 2);
    const FieldSet* fields = cursor.Fields();
    // A missing field set and an unknown name both end as -1 and give an empty text, which a TE
    // then treats like an empty attribute.
    const std::int32_t field = fields != nullptr ? fields->IndexOf(name) : -1;
    return field >= 0 ? cursor.GetText(field) : std::string();
}

void DrawOdeLabels(std::int32_t x, std::int32_t y, const QueryCursor& cursor, const InstList& list) {
    // The mask is asked only when it has a width. A covered anchor point drops all texts of this
    // position, before any is composed.
    if (g_coverageMask.Width() > 0 && g_coverageMask.IsCovered(x, y)) return;
    for (const auto& instruction : list) {
        // The type test must stay first, since IsTextGroupShown casts the instruction to InstTX
        // without checking.
        if ((instruction->type != kInstTX && instruction->type != kInstTE) || !IsTextGroupShown(*instruction)) continue;
        const auto& text = static_cast<const InstTX&>(*instruction);
        const std::string composed =
            ComposeText(text, [&cursor](const std::string& name) { return OdeFieldText(name, cursor); });
        if (!composed.empty()) PlaceLabelText(composed, x, y, text);
    }
}

// Finds the anchor for one row and hands it to DrawOdeLabels: a point's own position, the middle
// of each long line part, or one place inside an area. A row without a current shape gets no
// label.
void LabelRow(std::uint8_t type, QueryCursor& cursor, const InstList& list, double extentPixels) {
    ShapeRef shape;
    if (!cursor.CurrentShape(shape)) return;
    if (type == kLayerPoint) {
        if (shape.pointCount < 1) return;
        // Points are mapped directly and do not touch g_drawGeometry; only the first point of the
        // shape is labelled.
        const IntPoint at = g_passTransform.Map(shape.points[0].x, shape.points[0].y);
        DrawOdeLabels(at.x, at.y, cursor, list);
        return;
    }
    // MapShapeToDrawGeometry fills the shared g_drawGeometry, which the line and area steps below
    // read, so it has to succeed before them. A shape whose kind differs from its layer's type is
    // skipped.
    if (shape.kind != type || !MapShapeToDrawGeometry(shape)) return;
    if (type == kLayerLine) {
        std::vector<std::pair<const IntPoint*, std::int32_t>> parts;
        PartsLongerThan(g_drawGeometry, extentPixels, parts);
        // Every part that is long enough repeats the label, so a line of three long parts gets it
        // three times.
        for (const auto& [points, count] : parts) {
            const IntPoint at = PolylineMidpoint(points, count);
            DrawOdeLabels(at.x, at.y, cursor, list);
        }
        return;
    }
    IntRect bounds = g_drawGeometry.View(kShapeAreas).Bounds();
    if (!AreaTakesLabel(bounds)) return;
    // A single ring and several rings need different searches; the second one also gets the part
    // sizes, to tell the rings apart.
    const IntPoint at = g_drawGeometry.PartCount() < 2
                            ? PolygonLabelPoint(g_drawGeometry.Points(), g_drawGeometry.PointCount(), bounds)
                            : MultiPolygonLabelPoint(g_drawGeometry.Points(), g_drawGeometry.PartSizes(),
                                                     g_drawGeometry.PartCount(), bounds);
    DrawOdeLabels(at.x, at.y, cursor, list);
}

}  // namespace

// Lets the caller pass over a style without a visible text before it reads any shape. A text whose
// group is switched off does not count.
bool OdeStyleHasLabels(const InstList& list) {
    return std::any_of(list.begin(), list.end(), [](const auto& instruction) {
        return (instruction->type == kInstTX || instruction->type == kInstTE) && IsTextGroupShown(*instruction);
    });
}

void RenderOdeSourceLabels(DataSource& source) {
    const double extentPixels = LabelExtentPixels();
    // The label extent in world units, for the query: 100 pixels at 5 units per pixel give 500.
    const std::int32_t extentWorld = RoundHalfAway(extentPixels * g_passTransform.unitsPerPixel);
    for (std::int32_t position = source.LayerCount() - 1; position >= 0; --position) {
        if (RenderThread::AbortRequested()) return;
        DataLayer* layer = source.LayerAt(position);
        OdeLayerStyle chosen;
        if (layer == nullptr || !ReadOdeLayerStyle(*layer, chosen)) continue;
        const std::uint8_t type = layer->Type();
        FieldSet* fields = layer->GetFields();
        const std::int32_t styleField = chosen.styleField;
        const InstList& style = chosen.style;
        const bool usable = chosen.stored && OdeStyleHasLabels(style);
        // A layer whose own style shows no text is still read when it has a style field, because
        // single features may bring styles with texts.
        if (!usable && styleField < 0) continue;
        // The statistics are brought up to date before Extent() is used, or the overlap test could
        // skip a layer on an old extent.
        if (layer->StatsDirty()) layer->UpdateStats();
        if (!layer->Extent().Overlaps(g_passWorldBox)) continue;
        QueryFilter filter;
        filter.mode = kQueryBox;
        filter.box = g_passWorldBox;
        filter.tail = "ORDER BY TAVRIK_ID DESC";
        // Small shapes are left out by the query already. With an extent of 500 units the limit is
        // 500 for areas and 125 for lines; whether a line part is really long enough is decided
        // later in pixels by PartsLongerThan. Points have no size and must pass with 0.
        filter.minimumSize = type == kLayerPoint ? 0 : type == kLayerLine ? extentWorld / 4 : extentWorld;
        QueryCursor cursor;
        if (!layer->Select(filter, cursor, fields, true, type != kLayerPoint)) continue;
        InstList own;
        while (cursor.Next()) {
            // Leaves only the row loop, so that the cursor is still reset; the layer loop then
            // makes its own abort test.
            if (RenderThread::AbortRequested()) break;
            // A feature's own style replaces the layer's completely: if it has no visible text the
            // feature stays unlabelled and does not fall back to the layer style.
            if (ReadOdeFeatureStyle(cursor, styleField, own)) {
                if (OdeStyleHasLabels(own)) LabelRow(type, cursor, own, extentPixels);
            } else if (usable) {
                LabelRow(type, cursor, style, extentPixels);
            }
        }
        cursor.Reset();
    }
}

}  // namespace Tavrik

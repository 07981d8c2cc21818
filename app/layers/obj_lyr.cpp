// The edited-object layer; see obj_lyr.h.
#include "app/layers/obj_lyr.h"

#include <cmath>

#include "core/view_transform.h"
#include "editing/coordinate_edit.h"
#include "editing/vertex_snap_index.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/view/world_coordinates.h"
#include "presentation/display_settings.h"
#include "presentation/presentation_library.h"
#include "store/chart_library.h"
#include "ui/canvas/canvas.h"

namespace Tavrik {

namespace {

// Draws the preview of the geometry being edited. Draw hands rectangles and circles to DrawShape;
// for other kinds it moves the cursor to the mouse, with snapping if enabled, lets BuildPreview
// produce the vertices, and draws them as outline, markers and label. Both paths update
// state_.cursor during the paint, so the snap markers show this paint's result. Sizes in
// millimetres become pixels through this helper, and the drawing helpers leave their stroke
// settings on the canvas for whatever is drawn next.
float Mm(float mm) { return mm / g_pixelSizeMm; }

struct Colour {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};
constexpr Colour kOpaqueBlack{0, 0, 0, 255};

// The colours of the current colour scheme by token; false without a palette for the scheme.
bool ResolveTokens(Colour& black, Colour& red)
{
    // Both failing returns come before the outputs are written, so the caller must not use the
    // colours then.
    if (g_presentationLibrary == nullptr) return false;
    const ColorTable& table = g_presentationLibrary->GetColorTable();
    const Palette* palette = table.FindPalette(g_displaySettings.colorScheme);
    if (palette == nullptr) return false;
    const auto colour = [&](const char* token) {
        const std::int32_t index = table.IndexOf(token);
        // An unknown token yields transparent black and does not fail the call.
        if (index < 0) return Colour{};
        const PaletteEntry entry = palette->Color(index);
        return Colour{entry.r, entry.g, entry.b, entry.a};
    };
    black = colour("CHBLK");
    red = colour("CHRED");
    return true;
}

PointF ToPixels(const ViewTransform& transform, const WorldPoint& p)
{
    const IntPoint screen = transform.WorldToScreen(p.x, p.y);
    return {static_cast<float>(screen.x), static_cast<float>(screen.y)};
}

// Uses the stroke colour and width already on the canvas, so the caller sets them first.
void DrawCross(Canvas& canvas, float x, float y)
{
    const float arm = Mm(CObjLyr::kCrossArmMm);
    canvas.DrawLine(x - arm, y, x + arm, y);
    canvas.DrawLine(x, y - arm, x, y + arm);
}

// The fill keeps the marker's colour but has a fixed alpha of 128, about half, so that the chart
// shows through the square.
void DrawMarker(Canvas& canvas, const PointF& at, const Colour& colour)
{
    const float half = Mm(CObjLyr::kMarkerHalfMm);
    canvas.SetStrokeColor(colour.r, colour.g, colour.b, colour.a);
    canvas.SetFillColor(colour.r, colour.g, colour.b, 128);
    canvas.DrawRect(at.x - half, at.y - half, at.x + half, at.y + half, Canvas::kFillAndStroke);
}

void DrawLabel(Canvas& canvas, const std::u16string& label, const PointF& at, const Colour& colour)
{
    // Draw passes a default position when no edge has a label; returning here keeps that position
    // unused.
    if (label.empty()) return;
    canvas.SetFont(u"", Mm(CObjLyr::kLabelFontMm), false, false);
    canvas.SetTextColor(colour.r, colour.g, colour.b, colour.a);
    canvas.DrawText(at.x + Mm(CObjLyr::kLabelGapMm), at.y, label);
}

std::u16string Label(const WorldPoint& from, const WorldPoint& to)
{
    ChartLibrary& library = GetChartLibrary();
    return BearingDistanceLabel(from, to, library.Projection(), library.GetGeodesy());
}

// All four borders count as inside, so a vertex exactly on the edge of the view keeps its marker.
bool Inside(const ViewTransform& transform, const PointF& p)
{
    return p.x >= transform.left && p.x <= transform.left + transform.width && p.y >= transform.top &&
           p.y <= transform.top + transform.height;
}

}  // namespace

// Expects the unsnapped world position in state.cursor.point. It is converted to fixed coordinates
// for the search, and the whole cursor, including its snapped and segment fields, is replaced by
// the result.
void RunSnapStep(GeometryEditState& state, const std::string& cellName)
{
    const IntPoint cursor = WorldToFixed(state.cursor.point.x, state.cursor.point.y);
    state.cursor = VertexSnapIndex::Snap(state, cellName, cursor);
}

// Draws a square at the snapped cursor and, for a snap onto a segment, circles at both of its ends
// too. It leaves stroke width 2 and its last colour on the canvas, so callers set their own again
// afterwards.
void DrawSnapMarkers(const GeometryEditState& state, const ViewTransform& transform, Canvas& canvas)
{
    if (!state.cursor.snapped) return;
    const float half = Mm(1.0f);
    canvas.SetStrokeWidth(2);
    if (state.cursor.onSegment) {
        canvas.SetStrokeColor(0, 0, 255, 255);
        for (const WorldPoint& end : {state.cursor.segmentStart, state.cursor.segmentEnd}) {
            const PointF p = ToPixels(transform, end);
            canvas.StrokeEllipse(p.x - half, p.y - half, p.x + half, p.y + half);
        }
    }
    canvas.SetStrokeColor(0, 255, 255, 255);
    const PointF p = ToPixels(transform, state.cursor.point);
    canvas.DrawRect(p.x - half, p.y - half, p.x + half, p.y + half, Canvas::kStroke);
}

// The mouse is converted to world coordinates at each paint, so the cursor stays under it when the
// view moves.
void CObjLyr::MoveCursorToMouse(const ViewTransform& transform)
{
    WorldPoint mouse;
    transform.ScreenToWorld(input_.mouseX, input_.mouseY, mouse.x, mouse.y);
    state_.cursor.point = mouse;
    if (state_.snapEnabled) RunSnapStep(state_, input_.snapCellName);
}

// Uses fixed colours, so unlike the other kinds these shapes are drawn even without a palette. The
// cross and snap markers appear before a first vertex exists; the shape itself needs one.
void CObjLyr::DrawShape(Canvas& canvas, const ViewTransform& transform, bool circle)
{
    canvas.SetStrokeColor(0, 0, 0, 255);
    const PointF mouse{static_cast<float>(input_.mouseX), static_cast<float>(input_.mouseY)};
    DrawCross(canvas, mouse.x, mouse.y);
    MoveCursorToMouse(transform);
    DrawSnapMarkers(state_, transform, canvas);
    if (state_.vertices.empty()) return;
    const PointF a = ToPixels(transform, input_.corners[0]);
    // While firstCornerPlaced is set, the second corner follows the mouse; otherwise the stored
    // corner is used.
    const PointF b = input_.firstCornerPlaced ? mouse : ToPixels(transform, input_.corners[1]);
    previewPixels_.assign({a, b});
    canvas.SetStrokeColor(0, 0, 0, 255);
    if (circle) {
        // The first corner is the centre and the second lies on the circle: an offset of 30 and 40
        // pixels gives a radius of 50.
        const float r = std::hypot(b.x - a.x, b.y - a.y);
        canvas.StrokeEllipse(a.x - r, a.y - r, a.x + r, a.y + r);
        canvas.DrawLine(a.x, a.y, b.x, b.y);
        WorldPoint from, to;
        // The label measures in world coordinates, so both pixel points are converted back.
        transform.ScreenToWorld(a.x, a.y, from.x, from.y);
        transform.ScreenToWorld(b.x, b.y, to.x, to.y);
        DrawLabel(canvas, Label(from, to), b, Colour{0, 0, 0, 255});
        return;
    }
    // The second corner may lie on any side of the first, so the edges are sorted before drawing.
    canvas.DrawRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), Canvas::kStroke);
    for (std::int32_t corner = 0; corner < 2; ++corner) {
        const bool selected = state_.selectedRows.count(corner) != 0;
        DrawMarker(canvas, previewPixels_[static_cast<std::size_t>(corner)],
                   selected ? Colour{255, 0, 0, 255} : kOpaqueBlack);
    }
}

// Works only for an active edit in modules 1 to 3. The cursor must be moved before BuildPreview
// runs, since the preview is built around it, and the outline goes down before the markers so that
// they lie on top.
void CObjLyr::Draw(Canvas& canvas, Chart&, const ViewTransform& transform)
{
    if (!state_.active || input_.activeModule < 1 || input_.activeModule > 3) return;
    if (state_.kind == kEditKindRectangle || state_.kind == kEditKindCircle) {
        DrawShape(canvas, transform, state_.kind == kEditKindCircle);
        return;
    }
    Colour black, red;
    if (!ResolveTokens(black, red)) return;
    const PointF mouse{static_cast<float>(input_.mouseX), static_cast<float>(input_.mouseY)};
    if (state_.mode == kEditModeAppend) {
        canvas.SetStrokeColor(black.r, black.g, black.b, black.a);
        DrawCross(canvas, mouse.x, mouse.y);
    }
    MoveCursorToMouse(transform);
    const WorldPoint cursor = state_.cursor.point;
    // A negative result means that no vertex of the preview is a moving one; the label and marker
    // code below depend on that.
    const std::int32_t moving = state_.BuildPreview(cursor, previewVertices_);
    if (previewVertices_.empty()) return;
    const std::int32_t count = static_cast<std::int32_t>(previewVertices_.size());

    // The label runs along the edge that ends at the moving vertex.
    std::u16string label;
    PointF labelAt;
    if ((state_.kind == kEditKindLine || state_.kind == kEditKindArea) && moving >= 0 && count >= 2) {
        std::int32_t from = -1, to = -1;
        if (state_.mode == kEditModeAppend) {
            // The appended vertex is the last: with 4 preview vertices the label runs from index 2
            // to index 3.
            from = count - 2;
            to = count - 1;
        } else if (state_.mode == kEditModeInsert && moving + 1 < count) {
            // An inserted vertex is measured from its successor: with moving at 1, the label runs
            // from index 2 to index 1.
            from = moving + 1;
            to = moving;
        }
        if (from >= 0) {
            label = Label(previewVertices_[static_cast<std::size_t>(from)], previewVertices_[static_cast<std::size_t>(to)]);
            labelAt = ToPixels(transform, previewVertices_[static_cast<std::size_t>(to)]);
        }
    }

    previewPixels_.resize(previewVertices_.size());
    const bool dragging = state_.mode == kEditModeMoving;
    for (std::int32_t i = 0; i < count; ++i) {
        auto& vertex = previewVertices_[static_cast<std::size_t>(i)];
        // Only the preview copy is changed here; the drag shows at the cursor while the edited
        // vertices stay as they are.
        if (dragging && i == input_.draggedVertex) vertex = cursor;
        previewPixels_[static_cast<std::size_t>(i)] = ToPixels(transform, vertex);
    }

    canvas.SetStrokeWidth(1);
    canvas.SetStrokeColor(black.r, black.g, black.b, black.a);
    if ((state_.kind == kEditKindLine || state_.kind == kEditKindArea) && count >= 2) {
        canvas.MoveTo(previewPixels_[0].x, previewPixels_[0].y);
        for (std::int32_t i = 1; i < count; ++i) canvas.LineTo(previewPixels_[static_cast<std::size_t>(i)].x, previewPixels_[static_cast<std::size_t>(i)].y);
        // An area of two points has no interior yet and is drawn as an open line.
        if (state_.kind == kEditKindArea && count >= 3) canvas.ClosePath();
        canvas.DrawPath(Canvas::kStroke);
    }

    // A drag without a moving index never reaches the marker branch below that draws the snap
    // markers, so they are drawn here.
    if (moving < 0 && dragging) DrawSnapMarkers(state_, transform, canvas);
    for (std::int32_t i = 0; i < count; ++i) {
        const PointF& p = previewPixels_[static_cast<std::size_t>(i)];
        if (!Inside(transform, p)) continue;
        if (moving >= 0) {
            // The moving vertex shows the snap markers, if any, in place of a square.
            if (i == moving) {
                DrawSnapMarkers(state_, transform, canvas);
                continue;
            }
            // The moving vertex is extra in the preview, so later indices shift back by one to
            // match selectedRows: with moving at 2, preview index 3 is vertex 2, while index 1
            // stays 1.
            const std::int32_t vertexIndex = i > moving ? i - 1 : i;
            // Snap markers drawn for an earlier vertex leave width 2 behind.
            canvas.SetStrokeWidth(1);
            DrawMarker(canvas, p, state_.selectedRows.count(vertexIndex) != 0 ? red : black);
            continue;
        }
        canvas.SetStrokeWidth(1);
        // The dragged vertex is a cross during the drag and a red square otherwise; among the
        // rest, the current vertex is red.
        if (i == input_.draggedVertex) {
            if (dragging) {
                canvas.SetStrokeColor(black.r, black.g, black.b, black.a);
                DrawCross(canvas, p.x, p.y);
            } else {
                DrawMarker(canvas, p, red);
            }
        } else {
            DrawMarker(canvas, p, i == state_.currentVertex ? red : black);
        }
    }
    DrawLabel(canvas, label, labelAt, black);
}

}  // namespace Tavrik

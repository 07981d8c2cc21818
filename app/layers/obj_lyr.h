// CObjLyr: the paint overlay that shows the overlay object being edited (a correction, a route or
// a notice): its outline through the cursor, its vertex markers, the moving vertex, the snap
// markers and the bearing-and-distance label, and while a notice's rectangle or circle is being
// placed, that shape. It runs on the UI thread at every paint and reads what the chart window
// and g_geometryEditState hold; the snap step writes the snapped cursor back into the state,
// where the chart window's next click takes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/layers/window_state.h"
#include "editing/geometry_edit_state.h"
#include "portrayal/view/tracking_layer.h"
#include "ui/canvas/canvas_types.h"

namespace Tavrik {

// Geometry kinds of a notice shape still being placed.
inline constexpr std::uint8_t kEditKindRectangle = 4;
inline constexpr std::uint8_t kEditKindCircle = 5;

// The snap step: the state's cursor snapped to `cellName` and the corrections.
void RunSnapStep(GeometryEditState& state, const std::string& cellName);
// The markers of a snapped cursor: circles on the snapped edge's ends, a square on the cursor.
void DrawSnapMarkers(const GeometryEditState& state, const ViewTransform& transform, Canvas& canvas);

class CObjLyr : public TrackingLayer {
public:
    CObjLyr(const ChartEditInput& input, GeometryEditState& state) noexcept : input_(input), state_(state) {}

    void Draw(Canvas& canvas, Chart& chart, const ViewTransform& transform) override;

    static constexpr float kMarkerHalfMm = 1.5f;
    static constexpr float kCrossArmMm = 1.5f;
    static constexpr float kLabelFontMm = 3.51f;
    static constexpr float kLabelGapMm = 2.0f;

private:
    void DrawShape(Canvas& canvas, const ViewTransform& transform, bool circle);
    void MoveCursorToMouse(const ViewTransform& transform);

    const ChartEditInput& input_;
    GeometryEditState& state_;
    // Scratch, kept from paint to paint.
    std::vector<WorldPoint> previewVertices_;
    std::vector<PointF> previewPixels_;
};

}  // namespace Tavrik

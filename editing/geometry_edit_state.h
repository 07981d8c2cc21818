// GeometryEditState: the one record of the overlay object being edited on the chart (its
// vertices in world metres, the selected rows, a route's legs, what a click does) together with
// the vertex-snapping index and the last cursor position, so that one object holds everything
// the chart window needs while the mouse moves.
//
// Only the UI thread reads or writes it; the layers that draw it are paint overlays drawn on the
// UI thread. The stores keep geometry in int32 hundredths of a metre: whoever starts an edit
// divides by 100, whoever saves converts back with Tavrik::WorldToFixed.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/geometry_buffer.h"
#include "core/int_geometry.h"

struct WorldPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const WorldPoint&, const WorldPoint&) = default;
};

// One run of connected vertices of a line or area edge, in hundredths of a metre.
struct BoxedPoints {
    Tavrik::IntRect box;  // bounding box of the run (chart cells widen it by the tolerance)
    std::vector<Tavrik::IntPoint> runPoints;
    std::uint8_t runKind = 0;  // 2 line, 3 area
};

// What snapping knows of one data set: a chart cell, an auxiliary chart or the corrections.
struct CellSnapData {
    Tavrik::IntRect box;  // the cell's extent; zero for auxiliary charts and corrections
    std::vector<Tavrik::GeometryI> coverage;  // the cell's coverage areas; empty for the others
    std::vector<Tavrik::IntPoint> points;     // point targets, ascending by x
    std::vector<BoxedPoints> runs;
};

// A cursor position after snapping, in world metres.
struct SnapResult {
    WorldPoint point;
    bool snapped = false;    // `point` is a snap target
    bool onSegment = false;  // the segment members hold the edge snapped to
    WorldPoint segmentStart;
    WorldPoint segmentEnd;
};

// Geometry kinds of an edited record.
inline constexpr std::uint8_t kEditKindNone = 255;
inline constexpr std::uint8_t kEditKindPoint = 1;
inline constexpr std::uint8_t kEditKindLine = 2;
inline constexpr std::uint8_t kEditKindArea = 3;

// What a click on the chart does.
inline constexpr std::int32_t kEditModeIdle = 0;
inline constexpr std::int32_t kEditModeAppend = 1;
inline constexpr std::int32_t kEditModeInsert = 2;
inline constexpr std::int32_t kEditModeMoving = 3;

class GeometryEditState {
public:
    // Ends any edit: no vertices, rows or legs (an array stays an empty array), idle, kind none,
    // not active, no record, no current vertex, and an empty snap index. The snap settings,
    // cursor and tolerance stay.
    void Reset();
    // Adds a vertex at `p` by the current mode; `index` receives the new vertex's index, or -1
    // when nothing was added (not active, a point that has its vertex, insert without exactly one
    // valid selected row, or a mode that adds nothing). Inserting into a route's legs adds the
    // leg {"maxv": 0, "xte": 0} at the same index.
    bool AddVertex(const WorldPoint& p, std::int32_t& index);
    // Fills `out` with the geometry as a click at `cursor` would leave it and returns the index
    // of the cursor's vertex there, or -1 (then `out` is the plain vertices, empty when not
    // active).
    std::int32_t BuildPreview(const WorldPoint& cursor, std::vector<WorldPoint>& out) const;
    void ClearSnapIndex();

    std::vector<WorldPoint> vertices;
    std::set<std::int32_t> selectedRows;
    nlohmann::json legs;  // a route's leg array, parallel to `vertices`; null otherwise
    std::int32_t mode = kEditModeIdle;
    std::uint8_t kind = kEditKindNone;
    bool active = false;
    std::int32_t recordId = 0;
    bool snapEnabled = true;
    bool snapToDepth = false;
    std::map<std::string, CellSnapData> snapIndex;
    SnapResult cursor;
    double snapTolerance = 0;  // hundredths of a metre
    std::int32_t currentVertex = -1;

private:
    // The one selected row when it indexes a vertex, else -1.
    std::int32_t SingleSelectedVertex() const noexcept;
};

extern GeometryEditState g_geometryEditState;

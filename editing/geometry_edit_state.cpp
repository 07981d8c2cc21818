// Vertex input and preview of the edited overlay object; see geometry_edit_state.h.
#include "editing/geometry_edit_state.h"

// Keeps the record of the current edit and applies clicks to it. AddVertex changes the vertices by
// mode, while BuildPreview makes the same append or insert on a copy, so drawing leaves the record
// alone. Both depend on the active flag, and inserting also needs exactly one valid selected row.
GeometryEditState g_geometryEditState;

void GeometryEditState::Reset()
{
    vertices.clear();
    selectedRows.clear();
    // Clearing a JSON array keeps it an array, so a route still gets legs on later inserts;
    // anything else becomes null.
    if (legs.is_array()) {
        legs.clear();
    } else {
        legs = nullptr;
    }
    mode = kEditModeIdle;
    kind = kEditKindNone;
    active = false;
    recordId = 0;
    currentVertex = -1;
    snapIndex.clear();
}

void GeometryEditState::ClearSnapIndex()
{
    if (!snapIndex.empty()) snapIndex.clear();
}

std::int32_t GeometryEditState::SingleSelectedVertex() const noexcept
{
    if (selectedRows.size() != 1) return -1;
    const std::int32_t row = *selectedRows.begin();
    return row >= 0 && static_cast<std::size_t>(row) < vertices.size() ? row : -1;
}

bool GeometryEditState::AddVertex(const WorldPoint& p, std::int32_t& index)
{
    index = -1;
    if (!active) return false;
    if (kind == kEditKindPoint && !vertices.empty()) {
        mode = kEditModeIdle;  // a point takes one vertex only
        return false;
    }
    if (mode == kEditModeAppend) {
        vertices.push_back(p);
        index = static_cast<std::int32_t>(vertices.size()) - 1;
        return true;
    }
    if (mode != kEditModeInsert) return false;
    const std::int32_t before = SingleSelectedVertex();
    if (before < 0) return false;
    // The new vertex takes the selected row's index, and the selection stays put. With A, B, C and
    // row 1 selected, X gives A, X, B, C; row 1 is now X.
    vertices.insert(vertices.begin() + before, p);
    index = before;
    // Legs exist for routes only and run parallel to the vertices; never insert past their end.
    if (legs.is_array() && static_cast<std::size_t>(before) <= legs.size()) {
        nlohmann::json leg = nlohmann::json::object();
        leg["maxv"] = 0;
        leg["xte"] = 0;
        legs.insert(legs.begin() + before, std::move(leg));
    }
    return true;
}

std::int32_t GeometryEditState::BuildPreview(const WorldPoint& cursor, std::vector<WorldPoint>& out) const
{
    out.clear();
    if (!active) return -1;
    out = vertices;
    if (mode == kEditModeAppend) {
        out.push_back(cursor);
        return static_cast<std::int32_t>(out.size()) - 1;
    }
    const std::int32_t before = mode == kEditModeInsert ? SingleSelectedVertex() : -1;
    if (before < 0) return -1;
    out.insert(out.begin() + before, cursor);
    return before;
}

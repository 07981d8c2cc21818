// The chart window's vertex editing: a tap adds a vertex to the object being edited (or places a
// notice's rectangle or circle), releasing a dragged vertex moves it there, and each change is
// written at once to the store of the active module; the vertices change in memory only when
// that write succeeded. While an editor is shown, mouse moves keep the snapping index filled for
// the data sets under the cursor.
#include "app/chart_window/chart_view.h"
#include "app/dialogs/dlg_obj_editor.h"
#include "app/dialogs/dlg_route_edit.h"
#include "editing/coordinate_edit.h"
#include "editing/vertex_snap_index.h"
#include "overlays/announce_store.h"
#include "overlays/correction_store.h"
#include "overlays/route_store.h"
#include "platform/widgets/message_box.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/view/world_coordinates.h"
#include "store/chart_library.h"

namespace Tavrik {

namespace {

constexpr std::int32_t kCorrections = 1;
constexpr std::int32_t kRoutes = 2;
constexpr std::int32_t kNotices = 3;

bool SaveEdited(std::int32_t module, const std::vector<WorldPoint>& vertices)
{
    GeometryEditState& edit = g_geometryEditState;
    const std::vector<IntPoint> points = ToFixedPoints(vertices);
    if (module == kCorrections) return SaveCorrectionGeometry(edit.recordId, points);
    if (module == kRoutes) return SaveRouteGeometry(edit.recordId, points, edit.legs);
    if (module == kNotices) return SaveAnnounceGeometry(edit.recordId, points);
    return false;
}

// The editor of the module (the route editor for routes, the coordinate editor for corrections
// and notices) reads the vertices again and shows `vertex`.
void ShowInEditor(std::int32_t module, std::int32_t vertex)
{
    if (module == kRoutes) {
        if (g_routeEditor == nullptr) return;
        g_routeEditor->ReloadList();
        g_routeEditor->ShowWaypoint(vertex);
        return;
    }
    if ((module != kCorrections && module != kNotices) || g_objEditor == nullptr) return;
    g_objEditor->ReloadList();
    g_objEditor->ShowVertex(vertex);
}

}  // namespace

bool CChartView::TrackSnapCells(int x, int y)
{
    ChartLibrary& library = GetChartLibrary();
    viewCells.clear();
    library.CellsForView(chart.transform, g_pixelSizeMm, viewCells);
    if (viewCells.empty()) return false;
    GeometryEditState& edit = g_geometryEditState;
    edit.snapTolerance = SnapToleranceFor(g_pixelSizeMm, chart.transform.resolution);
    WorldPoint world;
    ScreenToWorld(x, y, world.x, world.y);
    edit.cursor.point = world;
    snapCellName = VertexSnapIndex::IndexUnderCursor(edit, library, viewCells, WorldToFixed(world.x, world.y));
    return true;
}

void CChartView::PlaceShapeCorner(float x, float y)
{
    GeometryEditState& edit = g_geometryEditState;
    RenderBarrier(&chart);
    WorldPoint at = edit.cursor.point;
    if (!edit.cursor.snapped) ScreenToWorld(x, y, at.x, at.y);
    corners[1] = at;
    if (!firstCornerPlaced) {
        if (edit.mode != kEditModeAppend) return;
        firstCornerPlaced = true;
        corners[0] = at;
        edit.vertices = {at};
        edit.selectedRows.clear();
        if (g_objEditor != nullptr) g_objEditor->ReloadList();
        return;
    }
    firstCornerPlaced = false;
    const std::vector<WorldPoint> vertices = edit.vertices;
    std::vector<IntPoint> points;
    if (edit.kind == kEditKindRectangle) {
        edit.vertices = RectangleVertices(corners[0], corners[1]);
        points = RectangleFixedPoints(edit.vertices);
    } else {
        edit.vertices = CircleVertices(corners[0], corners[1], chart.transform);
        points = ToFixedPoints(edit.vertices);
    }
    if (!SaveAnnounceGeometry(edit.recordId, points)) {
        edit.vertices = vertices;
        ShowMessage(this, kVertexSaveFailed);
        return;
    }
    edit.selectedRows.clear();
    ShowInEditor(kNotices, 0);
    // The shape tool stays in hand: the next tap starts a new rectangle or circle in its place.
    chart.Invalidate(false);
}

bool CChartView::AddVertexAtTap(float x, float y)
{
    GeometryEditState& edit = g_geometryEditState;
    WorldPoint at = edit.cursor.point;
    if (!edit.cursor.snapped) {
        RenderBarrier(&chart);
        ScreenToWorld(x, y, at.x, at.y);
    }
    const std::vector<WorldPoint> vertices = edit.vertices;
    const nlohmann::json legs = edit.legs;
    std::int32_t index = -1;
    if (!edit.AddVertex(at, index) || index < 0) return false;
    if (!SaveEdited(activeModule, edit.vertices)) {
        edit.vertices = vertices;
        edit.legs = legs;
        ShowMessage(this, kVertexSaveFailed);
        return true;
    }
    edit.selectedRows.clear();
    if (edit.active) edit.selectedRows.insert(index);
    ShowInEditor(activeModule, index);
    chart.Invalidate(false);
    return true;
}

void CChartView::FinishVertexDrag()
{
    GeometryEditState& edit = g_geometryEditState;
    const bool editing = activeModule >= kCorrections && activeModule <= kNotices;
    if (editing && draggedVertex >= 0 && static_cast<std::size_t>(draggedVertex) < edit.vertices.size()) {
        if (edit.mode == kEditModeMoving) {
            const std::vector<WorldPoint> vertices = edit.vertices;
            edit.vertices[static_cast<std::size_t>(draggedVertex)] = edit.cursor.point;
            if (SaveEdited(activeModule, edit.vertices)) {
                chart.Invalidate(false);
            } else {
                edit.vertices = vertices;
                ShowMessage(this, kVertexSaveFailed);
            }
        }
        if (edit.active) edit.selectedRows.insert(draggedVertex);
        ShowInEditor(activeModule, draggedVertex);
    }
    if (draggedVertex != -1) edit.mode = kEditModeIdle;
    draggedVertex = -1;
}

}  // namespace Tavrik

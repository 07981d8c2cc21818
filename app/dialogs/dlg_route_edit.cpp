/*
 * Edits a route's way points and their legs in the shared g_geometryEditState. Delete, modify and
 * import each compute a whole new route from a fixed-point copy of the vertices and pass it to
 * Save, which writes to the store first and only then changes the edit state, the list and the
 * chart. Append and insert only start a mode or hand over to StartInsert. Choosing a row sets the
 * current vertex, fills the fields and centres the chart.
 */
#include "app/dialogs/dlg_route_edit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "app/dialogs/coord_list.h"
#include "app/dialogs/dialog_text.h"
#include "app/layers/window_state.h"
#include "core/code_page.h"
#include "editing/coordinate_edit.h"
#include "overlays/route_legs.h"
#include "overlays/route_store.h"
#include "overlays/vertex_list_gpx.h"
#include "platform/widgets/file_choosers.h"
#include "platform/widgets/message_box.h"

namespace Tavrik {

CDlgRouteEdit* g_routeEditor = nullptr;

namespace {

constexpr char kGpxFilter[] = "GPS exchange (*.gpx)|*.gpx||";
constexpr char kRouteIsALine[] = "航线几何类型只能是线！";

void InvalidateChart()
{
    if (g_chartWindow != nullptr) g_chartWindow->chart.Invalidate(false);
}

// The route functions work on integer points, so each command starts from this converted copy and
// the live vertices stay as they are until Save adopts the result.
std::vector<IntPoint> FixedVertices() { return ToFixedPoints(g_geometryEditState.vertices); }

// A number as the field shows it: six significant digits.
QString NumberText(double value) { return QString::number(value, 'g', 6); }

}  // namespace

CDlgRouteEdit::CDlgRouteEdit(QWidget* parent) : CVertexEditorDialog("航线编辑器", parent)
{
    maxSpeedEdit = new QLineEdit(this);
    crossTrackEdit = new QLineEdit(this);
    turnNameEdit = new QLineEdit(this);
    const Command<CDlgRouteEdit> commands[] = {{"添加", &CDlgRouteEdit::OnAppend},         {"插入", &CDlgRouteEdit::OnInsert},
                    {"删除", &CDlgRouteEdit::OnDeleteWaypoints}, {"修改", &CDlgRouteEdit::OnModify},
                    {"导出节点", &CDlgRouteEdit::OnExportNodes}, {"导入节点", &CDlgRouteEdit::OnImportNodes}};
    LayOutCommands(this, commands);
    QGridLayout* layout = Layout();
    layout->addWidget(new QLabel(Text("限速"), this), 3, 0);
    layout->addWidget(maxSpeedEdit, 3, 1);
    layout->addWidget(new QLabel(Text("节"), this), 3, 2);
    layout->addWidget(new QLabel(Text("偏航距"), this), 3, 3);
    layout->addWidget(crossTrackEdit, 3, 4);
    layout->addWidget(new QLabel(Text("米"), this), 3, 5);
    layout->addWidget(new QLabel(Text("转向点"), this), 4, 0);
    layout->addWidget(turnNameEdit, 4, 1, 1, 5);
    FinishLayout(5);
}

CDlgRouteEdit::~CDlgRouteEdit()
{
    // The global is cleared only if it still points here, so destroying another instance does not
    // unhook the editor in use.
    if (g_routeEditor == this) g_routeEditor = nullptr;
}

void CDlgRouteEdit::ShowWaypoint(std::int32_t index)
{
    const GeometryEditState& edit = g_geometryEditState;
    // An index outside the vertices leaves the fields as they were.
    if (index < 0 || static_cast<std::size_t>(index) >= edit.vertices.size()) return;
    ShowPosition(static_cast<std::size_t>(index));
    const LegFields leg = ReadLeg(edit.legs, static_cast<std::size_t>(index));
    maxSpeedEdit->setText(NumberText(leg.maxSpeed));
    crossTrackEdit->setText(NumberText(leg.crossTrack));
    // The name stays UTF-8 on its way to the field: no code page in between.
    turnNameEdit->setText(QString::fromStdString(leg.turnName));
}

void CDlgRouteEdit::OnRowChosen(std::int32_t index)
{
    GeometryEditState& edit = g_geometryEditState;
    // Choosing a row ends a running append or other edit mode. This happens before the index
    // check, so a choice of no valid row ends it as well.
    if (edit.active) edit.mode = kEditModeIdle;
    InvalidateChart();
    if (index < 0 || static_cast<std::size_t>(index) >= edit.vertices.size()) return;
    edit.currentVertex = index;
    ShowWaypoint(index);
    if (g_chartWindow != nullptr) {
        const WorldPoint& vertex = edit.vertices[static_cast<std::size_t>(index)];
        g_chartWindow->chart.CenterOn(vertex.x, vertex.y, false);
    }
}

void CDlgRouteEdit::OnAppend()
{
    GeometryEditState& edit = g_geometryEditState;
    if (edit.kind != kKindLine) {
        ShowMessage(this, kRouteIsALine);
        return;
    }
    // Only the mode changes here; no vertex is added and nothing is saved by the command itself.
    if (edit.active) edit.mode = kEditModeAppend;
}

void CDlgRouteEdit::OnInsert()
{
    const GeometryEditState& edit = g_geometryEditState;
    // An edit that has no vertices yet passes whatever its kind; only one that already holds
    // vertices of another kind is refused.
    if (edit.kind != kKindLine && !edit.vertices.empty()) {
        ShowMessage(this, kRouteIsALine);
        return;
    }
    StartInsert();
}

bool CDlgRouteEdit::Save(const RouteEdit& change)
{
    GeometryEditState& edit = g_geometryEditState;
    // The store call gets a copy, because change is const, and the edit later adopts that same
    // copy as the call left it.
    nlohmann::json legs = change.legs;
    if (!SaveRouteGeometry(edit.recordId, change.vertices, legs)) {
        ShowMessage(this, kVertexSaveFailed);
        // Returning before the edit state is touched leaves the editor showing the route as it was
        // before the command.
        return false;
    }
    edit.vertices.clear();
    // Fixed points count hundredths, so 12345 becomes 123.45. Rebuilding the vertices from the
    // saved integers gives the editor exactly the rounded positions that went to the store.
    for (const IntPoint& p : change.vertices) edit.vertices.push_back({p.x / 100.0, p.y / 100.0});
    edit.legs = legs;
    // Rows may have moved or gone, so an anchor row from the old list could now mean another way
    // point.
    CoordView()->List()->Model().anchorRow = -1;
    ReloadList();
    InvalidateChart();
    return true;
}

void CDlgRouteEdit::OnDeleteWaypoints()
{
    GeometryEditState& edit = g_geometryEditState;
    if (edit.selectedRows.empty()) {
        ShowMessage(this, kChooseVerticesToDelete);
        return;
    }
    const std::set<int> selected(edit.selectedRows.begin(), edit.selectedRows.end());
    // The selection survives a failed save, so the user can try again, while the current vertex is
    // reset in either case because its index may no longer fit.
    if (Save(DeleteWayPoints(FixedVertices(), edit.legs, selected))) edit.selectedRows.clear();
    edit.currentVertex = -1;
}

bool CDlgRouteEdit::ReadNumber(QLineEdit* field, double& value)
{
    bool ok = false;
    value = field->text().trimmed().toDouble(&ok);
    if (ok) return true;
    ShowMessage(this, "请输入一个数字。");
    field->setFocus();
    return false;
}

void CDlgRouteEdit::OnModify()
{
    GeometryEditState& edit = g_geometryEditState;
    if (!edit.active) return;
    const std::optional<std::size_t> row = RowToModify();
    if (!row) return;
    LegFields leg;
    // The first bad field stops the chain, so the user gets one message at a time. Nothing is
    // saved until both numbers and the position have been read and the sign checks below are
    // passed; zero is allowed for both numbers.
    if (!ReadNumber(maxSpeedEdit, leg.maxSpeed) || !ReadNumber(crossTrackEdit, leg.crossTrack)) return;
    const std::optional<WorldPoint> position = TypedPosition();
    if (!position) return;
    if (leg.maxSpeed < 0) {
        ShowMessage(this, "最大速度不能小于0！");
        return;
    }
    if (leg.crossTrack < 0) {
        ShowMessage(this, "航道偏心距不能小于0！");
        return;
    }
    leg.turnName = turnNameEdit->text().toStdString();
    // ToFixedPoints converts lists, hence the list of one and front(). The result of Save can be
    // ignored, as it has already reported a failure.
    Save(ModifyWayPoint(FixedVertices(), edit.legs, *row, ToFixedPoints({*position}).front(), leg));
}

void CDlgRouteEdit::OnExportNodes()
{
    const std::optional<std::string> path = ChooseSaveFile(this, kGpxFilter, ".gpx", {}, false);
    if (!path) return;
    // The export takes the stored record, not the edit state; the two agree because each change
    // here is saved before it is adopted. A record that is not found is reported as a failed
    // export.
    const RouteRecord* route = g_routeRecords.Find(g_geometryEditState.recordId);
    const bool exported = route != nullptr && ExportRouteNodesToGpx(FromUtf8(*path), *route);
    ShowMessage(this, exported ? "导出完成！" : "导出失败！");
}

void CDlgRouteEdit::OnImportNodes()
{
    const std::vector<std::string> paths = ChooseOpenFiles(this, kGpxFilter);
    if (paths.empty()) return;
    // The points of all files are gathered first and saved in one step, so an import is adopted as
    // a whole or not at all.
    std::vector<IntPoint> imported;
    nlohmann::json importedLegs = nlohmann::json::array();
    std::u16string failures;
    for (const std::string& path : paths) {
        WorldPointList points;
        nlohmann::json legs;
        std::u16string message;
        const bool read = ImportRouteNodesFromGpx(FromUtf8(path), points, legs, message);
        // A file that was read may still have left points out: its message says how many.
        if (!message.empty()) failures += message + u"\r";
        if (!read) continue;
        std::vector<WorldPoint> world;
        for (const auto& [x, y] : points) world.push_back({x, y});
        const std::vector<IntPoint> fixed = ToFixedPoints(world);
        imported.insert(imported.end(), fixed.begin(), fixed.end());
        // Each file's points keep their own legs, default ones where the file had none.
        FitLegs(legs, fixed.size());
        // Entry i of importedLegs must belong to entry i of imported. If a file of three points
        // added only two legs, the legs of the next file would all slip back by one point.
        for (const auto& leg : legs) importedLegs.push_back(leg);
    }
    // Declining drops the points of the files that were read well too, since nothing has been
    // saved yet.
    if (!failures.empty() && !AskYesNo(this, "部分数据导入失败，还要继续吗？\r" + WideToUtf8(failures, kCodePageUtf8)))
        return;
    GeometryEditState& edit = g_geometryEditState;
    if (!EnsureRouteListLoaded(false)) {
        ShowMessage(this, kVertexSaveFailed);
        return;
    }
    if (!Save(InsertWayPoints(FixedVertices(), edit.legs, edit.currentVertex, imported, importedLegs))) return;
    CoordView()->List()->ReleaseRows();
    CoordView()->List()->ScrollTo(0, true);
    ReloadList();
}

}  // namespace Tavrik

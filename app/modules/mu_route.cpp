/*
 * Runs the route tools of the side panel over the route store and exchanges routes as GPX files.
 * OnTool checks the edit guards once and then calls the method for the tool. Commands on a single
 * route get it from OneSelectedRoute, which returns 0 unless exactly one stored route is selected.
 * EditGeometry opens the editor, and UpdatePanel binds the selected route's way points and legs to
 * the shared g_geometryEditState.
 */
#include "app/modules/mu_route.h"

#include <filesystem>
#include <iterator>
#include <vector>

#include "app/dialogs/dlg_route.h"
#include "app/dialogs/dlg_route_edit.h"
#include "app/layers/window_state.h"
#include "app/modules/module_guards.h"
#include "app/modules/module_tools.h"
#include "core/code_page.h"
#include "editing/geometry_edit_state.h"
#include "editing/vertex_snap_index.h"
#include "overlays/route_gpx_export.h"
#include "overlays/route_store.h"
#include "platform/widgets/file_choosers.h"
#include "platform/widgets/message_box.h"
#include "ui/toolkit/ui_host.h"

namespace Tavrik {

namespace {

// Listed in the order of the Tool enum, because the position of a caption is the index handed to
// OnTool.
const char16_t* const kToolCaptions[] = {u"添加", u"删除", u"重命名", u"坐标编辑", u"上移",
                                         u"下移", u"导入", u"导出",   u"重置"};
constexpr char kNoRoutes[] = "还没有航线，请添加";
constexpr char kGpxFilter[] = "GPS exchange (*.gpx)|*.gpx||";
constexpr char kNameTaken[] = "航线名称不能重复！";

// The store looks names up in UTF-16 while the dialogs give UTF-8, hence the conversion. A result
// above 0 is the id of a route with that name.
bool NameTaken(const std::string& name)
{
    std::u16string wide = FromUtf8(name);
    return FindRouteByName(wide) > 0;
}

}  // namespace

CMuRoute::CMuRoute(uiHost* panelHost)
    : COverlayModule(panelHost, kNoRoutes, []() -> CVertexEditorDialog* { return g_routeEditor; })
{
}

std::int32_t CMuRoute::OneSelectedRoute() const
{
    const CRouteModel* model = Model();
    if (model == nullptr || model->selection.Ids().size() != 1) return 0;
    const std::int32_t id = *model->selection.Ids().begin();
    return g_routeRecords.Find(id) != nullptr ? id : 0;
}

void CMuRoute::Activate()
{
    g_geometryEditState.Reset();
    EnsureRouteListLoaded(false);
    if (CRouteModel* model = Model()) model->selection.SetModuleActive(true);
    ReloadList();
    ShowModuleTools(*host, std::vector<std::u16string>(std::begin(kToolCaptions), std::end(kToolCaptions)),
                    [this](std::int32_t index) { OnTool(index); });
}

void CMuRoute::UpdatePanel()
{
    const std::int32_t id = OneSelectedRoute();
    // The loader dereferences the record without a check. That holds for a nonzero id, since
    // OneSelectedRoute has just found its record, but not for 0.
    FollowSelectionInEditor(id, [id] {
        const RouteRecord& route = *g_routeRecords.Find(id);
        LoadEditState(id, kKindLine, route.vertices);
        // LoadEditState is given only the id, the kind and the vertices, so the legs have to be
        // added after it.
        g_geometryEditState.legs = route.legs;
    });
}

void CMuRoute::OnTool(std::int32_t index)
{
    // The guards stand here for all tools, export included, and the methods called below do not
    // repeat them. An index outside the enum is dropped before the guards are asked.
    if (index < kAdd || index > kReset || !EditGuardsPass()) return;
    switch (index) {
    case kAdd: AddNew(); break;
    case kDelete: DeleteSelected(); break;
    case kRename: RenameSelected(); break;
    case kEditGeometry: EditGeometry(); break;
    case kMoveUp: MoveSelected(0); break;
    case kMoveDown: MoveSelected(1); break;
    case kImport: ImportFiles(); break;
    case kExport: ExportSelected(); break;
    case kReset: Reset(); break;
    default: break;
    }
}

void CMuRoute::AddNew()
{
    const SnapIndexSuspension suspension;
    CDlgRoute dialog(ChartWindowWidget());
    if (dialog.DoModal() != IDOK) return;
    if (NameTaken(dialog.name)) {
        TellOverChart(kNameTaken);
        return;
    }
    const std::int32_t id = AddRoute(dialog.name);
    if (id <= 0) {
        TellOverChart("添加航线失败！");
        return;
    }
    // The new route must be the one selected, because EditGeometry finds its route through the
    // selection.
    if (CRouteModel* model = Model()) model->selection.SelectOnly(id);
    EditGeometry();
    // Append mode has to follow EditGeometry, which resets the edit state and would discard it.
    g_geometryEditState.mode = kEditModeAppend;
    ReloadList();
}

void CMuRoute::DeleteSelected()
{
    if (DeleteSelectedRecords<RouteRecord>({"请选择要删除的航线！", "条航线", "删除航线失败！"}, EnsureRouteListLoaded,
                                           DeleteRoutes))
        ReloadList();
}

void CMuRoute::RenameSelected()
{
    const std::int32_t id = OneSelectedRoute();
    if (id == 0) {
        TellOverChart("请选择要重命名的一条航线！");
        return;
    }
    CDlgRoute dialog(ChartWindowWidget());
    dialog.name = g_routeRecords.Find(id)->name;
    if (dialog.DoModal() != IDOK) return;
    if (NameTaken(dialog.name)) {
        TellOverChart(kNameTaken);
        return;
    }
    bool renamed = false;
    // The list is made sure of again after the dialog. When that fails, renamed stays false and
    // the user gets the failure message.
    if (EnsureRouteListLoaded(false)) {
        OverlayPause pause;
        renamed = RenameRoute(id, dialog.name);
    }
    if (renamed)
        ReloadList();
    else
        TellOverChart("重命名航线失败！");
}

void CMuRoute::EditGeometry()
{
    if (OneSelectedRoute() == 0) {
        TellOverChart("请选择要编辑的一条航线！");
        return;
    }
    const SnapIndexSuspension suspension;
    // The editor has to be open before UpdatePanel, which binds a route only while it is. The
    // reset in between makes the route load afresh, even if it was already being edited.
    ShowEditor();
    g_geometryEditState.Reset();
    UpdatePanel();
    if (!g_geometryEditState.active) TellOverChart("请选择要编辑的一条航线！");
}

void CMuRoute::MoveSelected(int direction)
{
    if (MoveSelectedRecord(direction, g_routeRecords, EnsureRouteListLoaded, MoveRoute))
        if (CRouteModel* model = Model()) model->selection.Clear();
}

// Imports the chosen files one after another. The duplicate dialog is new for each file, but
// duplicateAnswers belongs to the module, so an answer meant for all duplicates carries over to
// the next file.
void CMuRoute::ImportFiles()
{
    const std::vector<std::string> paths = ChooseOpenFiles(ChartWindowWidget(), kGpxFilter);
    if (paths.empty()) return;
    std::u16string failures;
    for (const std::string& path : paths) {
        CDlgImpOption dialog(ChartWindowWidget(), duplicateAnswers);
        const RouteImportResult result = ImportRoutesFromGpx(FromUtf8(path), [&](const std::string& name) {
            return AskDuplicate(dialog, duplicateAnswers, name);
        });
        if (result.status == RouteImportStatus::kStopped) {
            // Stopping skips the remaining files, but earlier ones may already have added routes,
            // so the list and the chart are still brought up to date.
            ReloadList();
            InvalidateChartView();
            duplicateAnswers.applyToAll = false;
            TellOverChart("导入终止！");
            return;
        }
        // A file that imported with routes dropped or way points left out is listed among the failures.
        if (!result.message.empty()) failures += result.message + u"\r";
    }
    // Messages from several files are joined, each ended by a carriage return. With three files of
    // which one has a message, the user sees the partial-failure text followed by that one
    // message.
    TellOverChart(failures.empty() ? "导入完成！" : "导入完成,有数据未能导入！\r" + WideToUtf8(failures, kCodePageUtf8));
    ReloadList();
    InvalidateChartView();
    // Cleared on both ways out of the loop, so that the next import asks about duplicates again.
    duplicateAnswers.applyToAll = false;
}

void CMuRoute::ExportSelected()
{
    CRouteModel* model = Model();
    if (model == nullptr || model->selection.Empty()) {
        TellOverChart("请选择要导出的航线！");
        return;
    }
    const std::set<std::int32_t>& ids = model->selection.Ids();
    // One route goes to a file the user names, with a name suggested from the route. Several
    // routes go to a chosen folder, one file per route.
    if (ids.size() == 1) {
        const RouteRecord* route = g_routeRecords.Find(*ids.begin());
        if (route == nullptr) return;
        const std::optional<std::string> path =
            ChooseSaveFile(ChartWindowWidget(), kGpxFilter, ".gpx", RouteExportFileName(route->name), false);
        if (!path) return;
        TellOverChart(ExportRoutesToGpx(FromUtf8(*path), *route) ? "导出完成！" : "导出失败！");
        return;
    }
    const std::optional<std::string> folder = ChooseFolder(ChartWindowWidget(), "请选择输出的文件目录：");
    if (!folder) return;
    for (std::int32_t id : ids) {
        const RouteRecord* route = g_routeRecords.Find(id);
        if (route == nullptr) continue;
        // The file name is made from the route's name so that it stays inside the folder.
        const std::filesystem::path path = RouteExportPath(*folder, route->name);
        // A file that cannot be written is reported by its path, and the loop goes on with the
        // next route.
        if (!ExportRoutesToGpx(path.u16string(), *route)) TellOverChart(path.string());
    }
    TellOverChart("导出完成！");
}

void CMuRoute::Reset()
{
    ResetRecords("确实要重置数据吗，将要删除所有的航线？", ResetRouteStore);
}

}  // namespace Tavrik

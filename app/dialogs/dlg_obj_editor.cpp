// The coordinate editor; see dlg_obj_editor.h.
#include "app/dialogs/dialog_text.h"
#include "app/dialogs/dlg_obj_editor.h"

#include "app/dialogs/coord_list.h"
#include "app/layers/window_state.h"
#include "core/code_page.h"
#include "editing/coordinate_edit.h"
#include "overlays/announce_store.h"
#include "overlays/correction_store.h"
#include "overlays/vertex_list_gpx.h"
#include "platform/widgets/file_choosers.h"
#include "platform/widgets/message_box.h"

namespace Tavrik {

CDlgObjEditor* g_objEditor = nullptr;

namespace {

constexpr char kGpxFilter[] = "GPS exchange (*.gpx)|*.gpx||";
constexpr std::int32_t kCorrectionsModule = 1;
constexpr std::int32_t kNoticesModule = 3;

// -1 stands for no chart window. It equals neither module number, so saving and exporting then
// fail and importing stores nothing.
std::int32_t ActiveModule() { return g_chartWindow != nullptr ? g_chartWindow->activeModule : -1; }

void InvalidateChart()
{
    if (g_chartWindow != nullptr) g_chartWindow->chart.Invalidate(false);
}

// Picks the store by module. Any other module stores nothing and returns false, which SaveVertices
// reports as a failed save.
bool SaveForModule(std::int32_t module, std::int32_t recordId, const std::vector<IntPoint>& points)
{
    if (module == kCorrectionsModule) return SaveCorrectionGeometry(recordId, points);
    if (module == kNoticesModule) return SaveAnnounceGeometry(recordId, points);
    return false;
}

}  // namespace

CDlgObjEditor::CDlgObjEditor(QWidget* parent) : CVertexEditorDialog("坐标编辑器", parent)
{
    // Each row pairs a button's caption with its handler, so a new command needs one more row here
    // and its method.
    const Command<CDlgObjEditor> commands[] = {{"添加", &CDlgObjEditor::OnAdd},       {"插入", &CDlgObjEditor::OnInsert},
                    {"删除", &CDlgObjEditor::OnDelete},    {"修改", &CDlgObjEditor::OnModify},
                    {"导出节点", &CDlgObjEditor::OnExport}, {"导入节点", &CDlgObjEditor::OnImport}};
    LayOutCommands(this, commands);
    FinishLayout(3);
}

CDlgObjEditor::~CDlgObjEditor()
{
    // The edit state is global and outlives the dialog, so the snapping index has to be emptied
    // here.
    if (!g_geometryEditState.snapIndex.empty()) g_geometryEditState.ClearSnapIndex();
    // Cleared only while it still points to this editor, so that the end of an old one does not
    // wipe out the pointer to its successor.
    if (g_objEditor == this) g_objEditor = nullptr;
}

void CDlgObjEditor::ShowVertex(std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= g_geometryEditState.vertices.size()) return;
    ShowPosition(static_cast<std::size_t>(index));
}

void CDlgObjEditor::OnRowChosen(std::int32_t index)
{
    GeometryEditState& edit = g_geometryEditState;
    // Choosing a row ends an append or insert in progress, even when the index is then turned down
    // below.
    if (edit.active) edit.mode = kEditModeIdle;
    if (g_chartWindow == nullptr || index < 0 || static_cast<std::size_t>(index) >= edit.vertices.size()) return;
    edit.currentVertex = index;
    ShowVertex(index);
    const WorldPoint& vertex = edit.vertices[static_cast<std::size_t>(index)];
    g_chartWindow->chart.CenterOn(vertex.x, vertex.y, false);
}

// A point object holds one vertex: the first may be added while the list is empty, a second is
// refused with a message. Other kinds have no such limit here. Both OnAdd and OnInsert ask this
// first.
bool CDlgObjEditor::MayAddVertex()
{
    const GeometryEditState& edit = g_geometryEditState;
    if (edit.kind != kEditKindPoint || edit.vertices.empty()) return true;
    ShowMessage(this, kPointTakesOneVertex);
    return false;
}

void CDlgObjEditor::OnAdd()
{
    if (!MayAddVertex()) return;
    GeometryEditState& edit = g_geometryEditState;
    // Adds nothing itself; it switches the shared edit state to appending, and only while an edit
    // is active.
    if (edit.active) edit.mode = kEditModeAppend;
}

void CDlgObjEditor::OnInsert()
{
    if (MayAddVertex()) StartInsert();
}

// The one way by which delete, modify and import change the geometry. The store is written first,
// in fixed-point form; edit.vertices takes the new list only if that worked, so after a failure
// the editor still shows the old vertices. Callers pass a complete new list, not a change to the
// present one.
bool CDlgObjEditor::SaveVertices(const std::vector<WorldPoint>& vertices)
{
    GeometryEditState& edit = g_geometryEditState;
    if (!SaveForModule(ActiveModule(), edit.recordId, ToFixedPoints(vertices))) {
        ShowMessage(this, kVertexSaveFailed);
        return false;
    }
    edit.vertices = vertices;
    // Row numbers may mean other vertices now, so the list's anchor row is dropped before the
    // reload.
    CoordView()->List()->Model().anchorRow = -1;
    ReloadList();
    InvalidateChart();
    return true;
}

void CDlgObjEditor::OnDelete()
{
    GeometryEditState& edit = g_geometryEditState;
    if (edit.selectedRows.empty()) {
        ShowMessage(this, kChooseVerticesToDelete);
        return;
    }
    if (g_chartWindow == nullptr) return;
    const std::int32_t module = ActiveModule();
    if (module == kCorrectionsModule || module == kNoticesModule) {
        const std::set<std::int32_t> selected = edit.selectedRows;
        // The selection is cleared only after a successful save; after a failure the same rows
        // stay chosen for another try.
        if (SaveVertices(WithoutSelected(edit.vertices, selected))) edit.selectedRows.clear();
    }
    // The old index may name another vertex, or none, once rows are gone. With three vertices and
    // the last one deleted, index 2 would lie past the end.
    edit.currentVertex = -1;
}

void CDlgObjEditor::OnModify()
{
    GeometryEditState& edit = g_geometryEditState;
    if (!edit.active) return;
    const std::optional<std::size_t> row = RowToModify();
    if (!row) return;
    // The first text that does not parse ends the command: nothing is saved.
    const std::optional<WorldPoint> vertex = TypedPosition();
    if (!vertex || g_chartWindow == nullptr) return;
    // The change is made on a copy, so a save that fails leaves the shared vertices untouched.
    std::vector<WorldPoint> vertices = edit.vertices;
    vertices[*row] = *vertex;
    SaveVertices(vertices);
}

void CDlgObjEditor::OnExport()
{
    const std::optional<std::string> path = ChooseSaveFile(this, kGpxFilter, ".gpx");
    if (!path) return;
    const std::u16string target = FromUtf8(*path);
    const std::int32_t id = g_geometryEditState.recordId;
    bool exported = false;
    // The nodes come from the module's record with this id, not from edit.vertices. A record that
    // is not found, or another module, ends in the failure message.
    if (ActiveModule() == kCorrectionsModule) {
        const CorrectionRecord* record = g_correctionRecords.Find(id);
        exported = record != nullptr && ExportCorrectionNodesToGpx(target, *record);
    } else if (ActiveModule() == kNoticesModule) {
        const AnnounceRecord* record = FindAnnounceById(id);
        exported = record != nullptr && ExportAnnounceNodesToGpx(target, *record);
    }
    ShowMessage(this, exported ? "导出完成！" : "导出失败！");
}

void CDlgObjEditor::OnImport()
{
    // Several files can be chosen. Their points are joined in the order of the files into one run,
    // which is saved once, so a refusal at the question below leaves the geometry unchanged.
    const std::vector<std::string> paths = ChooseOpenFiles(this, kGpxFilter);
    if (paths.empty()) return;
    std::vector<WorldPoint> imported;
    std::u16string failures;
    for (const std::string& path : paths) {
        WorldPointList points;
        std::u16string message;
        const bool read = ImportNodesFromGpx(FromUtf8(path), points, message);
        // A file that was read may still have left points out: its message says how many.
        if (!message.empty()) failures += u"\r" + message;
        if (!read) continue;
        for (const auto& [x, y] : points) imported.push_back({x, y});
    }
    // Asked once for all files, with the collected messages, and only when there is one. Saying
    // yes goes on with the points that could be read.
    if (!failures.empty() && !AskYesNo(this, "部分数据导入失败，还要继续吗？" + WideToUtf8(failures + u"\r", kCodePageUtf8)))
        return;
    GeometryEditState& edit = g_geometryEditState;
    const std::int32_t module = ActiveModule();
    // The module's records are loaded before the save. Other modules count as loaded here, so that
    // they end quietly at the check below and not with the save error.
    const bool loaded = module == kCorrectionsModule ? EnsureCorrectionListLoaded(false)
                        : module == kNoticesModule   ? EnsureAnnounceListLoaded(false)
                                                     : true;
    if (!loaded) {
        ShowMessage(this, kVertexSaveFailed);
        return;
    }
    if (module != kCorrectionsModule && module != kNoticesModule) return;
    if (!SaveVertices(InsertImported(edit.vertices, imported, edit.currentVertex))) return;
    // The list starts again from its top.
    CoordView()->List()->ReleaseRows();
    CoordView()->List()->ScrollTo(0, true);
    ReloadList();
}

// Shows an editor that exists and is hidden; it creates none, and leaves a visible one as it is.
void ShowCoordinateEditor()
{
    if (g_objEditor != nullptr && !g_objEditor->isVisible()) g_objEditor->show();
}

}  // namespace Tavrik

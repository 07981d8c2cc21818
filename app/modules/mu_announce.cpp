/*
 * Runs the notices tools: a tap index from the tool list is turned into a change of the notice
 * store, followed by a rebuild of the list. The model's selection decides which notices a command
 * works on, and the global geometry edit state holds the one shape being edited. Adding joins the
 * two: the new record is stored, selected, loaded into the edit state and then switched to
 * appending, in that order.
 */
#include "app/modules/mu_announce.h"

#include <iterator>
#include <vector>

#include "app/dialogs/dlg_announce.h"
#include "app/dialogs/dlg_measure.h"
#include "app/dialogs/dlg_obj_editor.h"
#include "app/layers/obj_lyr.h"
#include "app/layers/window_state.h"
#include "app/modules/module_guards.h"
#include "app/modules/module_tools.h"
#include "core/code_page.h"
#include "editing/geometry_edit_state.h"
#include "editing/vertex_snap_index.h"
#include "overlays/announce_store.h"

namespace Tavrik {

namespace {

// The position of a caption is the index OnTool receives, so this order must match the Tool enum.
const char16_t* const kToolCaptions[] = {u"添点", u"添线", u"添面", u"删除", u"内容",
                                         u"坐标编辑", u"上移", u"下移", u"重置"};
constexpr char kNoNotices[] = "还没有通告，请添加";
constexpr char kNameTaken[] = "通告名称不能重复！";
constexpr char kEditFailed[] = "设置通告失败！";
constexpr char kChooseOne[] = "请选择要编辑的一个通告！";

// What adding says per kind (1 point, 2 line, 3 area) when the store refuses.
const char* const kAddFailed[] = {"添加点状通告失败！", "添加线状通告失败！", "添加面状通告失败！"};

// Names in editedIds do not count as taken; adding passes none, so it is checked against the whole
// store.
bool NameTaken(const std::string& name, const std::set<std::int32_t>& editedIds = {})
{
    return IsAnnounceNameTaken(FromUtf8(name), editedIds);
}

}  // namespace

CMuAnnounce::CMuAnnounce(uiHost* panelHost)
    : COverlayModule(panelHost, kNoNotices, []() -> CVertexEditorDialog* { return g_objEditor; })
{
}

// The edit state is reset first, so a shape left by another module is not carried into this one.
void CMuAnnounce::Activate()
{
    g_geometryEditState.Reset();
    EnsureAnnounceListLoaded(false);
    if (CAnnounceModel* model = Model()) model->selection.SetModuleActive(true);
    ReloadList();
    ShowModuleTools(*host, std::vector<std::u16string>(std::begin(kToolCaptions), std::end(kToolCaptions)),
                    [this](std::int32_t index) { OnTool(index); });
}

void CMuAnnounce::UpdatePanel()
{
    const CAnnounceModel* model = Model();
    if (model == nullptr) return;
    const AnnounceRecord* notice =
        model->selection.Ids().size() == 1 ? g_announceRecords.Find(*model->selection.Ids().begin()) : nullptr;
    // The id is 0 unless exactly one notice is selected and found in the store. The loader
    // captures the record pointer, so it may run only while that record exists.
    FollowSelectionInEditor(notice != nullptr ? notice->id : 0,
                            [notice] { LoadEditState(notice->id, notice->kind, notice->vertices); });
}

void CMuAnnounce::OnTool(std::int32_t index)
{
    if (index == kAddPoint || index == kAddLine || index == kAddArea || index == kEditGeometry) CloseMeasureDialog();
    switch (index) {
    case kAddPoint: AddPoint(); break;
    case kAddLine: AddLine(); break;
    case kAddArea: AddArea(); break;
    case kDelete: DeleteSelected(); break;
    case kEditText: EditText(); break;
    case kEditGeometry: EditGeometry(); break;
    case kMoveUp: MoveSelected(0); break;
    case kMoveDown: MoveSelected(1); break;
    case kReset: Reset(); break;
    default: break;
    }
}

// Kind is 1, 2 or 3, since it also indexes kAddFailed. The name is checked after the dialog
// closes, so a taken name ends the command with nothing stored.
void CMuAnnounce::Add(std::uint8_t kind)
{
    if (!EditGuardsPass()) return;
    const SnapIndexSuspension suspension;
    CDlgAnnounce dialog(ChartWindowWidget(), kind == kKindArea ? 1 : 0);
    if (dialog.DoModal() != IDOK) return;
    if (NameTaken(dialog.name)) {
        TellOverChart(kNameTaken);
        return;
    }
    const std::int32_t id = AddAnnounce(kind, dialog.name, dialog.content);
    if (id == 0) {
        TellOverChart(kAddFailed[kind - 1]);
        return;
    }
    CAnnounceModel* model = Model();
    if (model == nullptr) return;
    // EditGeometry works on the selection, so the new notice must be the only one selected before
    // it is called.
    model->selection.SelectOnly(id);
    EditGeometry();
    GeometryEditState& edit = g_geometryEditState;
    // Set after EditGeometry, because loading the record there puts the mode back to idle and the
    // kind back to the stored one. A circle, for example, is stored as an area and becomes
    // kEditKindCircle only here, in the edit state.
    edit.mode = kEditModeAppend;
    if (kind == kKindArea && dialog.drawTool == CDlgAnnounce::kRectangle) edit.kind = kEditKindRectangle;
    if (kind == kKindArea && dialog.drawTool == CDlgAnnounce::kCircle) edit.kind = kEditKindCircle;
    // The new shape's first tap is its first corner, whatever a shape left half placed (its
    // editor closed, or another notice chosen, after one corner).
    if (g_chartWindow != nullptr) g_chartWindow->firstCornerPlaced = false;
    ReloadList();
}

void CMuAnnounce::DeleteSelected()
{
    if (!EditGuardsPass()) return;
    if (DeleteSelectedRecords<AnnounceRecord>({"请选择要删除的通告！", "个通告", "删除通告失败！"},
                                              EnsureAnnounceListLoaded, DeleteAnnounces))
        ReloadList();
}

// The notices being edited keep their own name: only another notice's name is refused.
void CMuAnnounce::EditText()
{
    if (!EditGuardsPass()) return;
    CAnnounceModel* model = Model();
    if (model == nullptr || model->selection.Empty()) {
        TellOverChart("请选择要设置的通告！");
        return;
    }
    // The ids are copied, so the set checked before the dialog is the set written after it.
    const std::set<std::int32_t> ids = model->selection.Ids();
    const AnnounceRecord* first = nullptr;
    CDlgAnnounce dialog(ChartWindowWidget(), 0);
    for (std::int32_t id : ids) {
        const AnnounceRecord* notice = g_announceRecords.Find(id);
        if (notice == nullptr) {
            TellOverChart(kEditFailed);
            return;
        }
        if (first == nullptr) {
            first = notice;
            dialog.name = notice->name;
            dialog.content = notice->content;
        } else if (notice->kind != first->kind) {
            TellOverChart("不能同时编辑多个通告！");
            return;
        } else if (notice->name != dialog.name) {
            // Notices of one kind may be edited together. If they are named A and B the name field
            // starts empty, while the content shown stays that of the lowest id, the first in the
            // set.
            dialog.name.clear();
        }
    }
    if (dialog.DoModal() != IDOK) return;
    if (NameTaken(dialog.name, ids)) {
        TellOverChart(kNameTaken);
        return;
    }
    if (!UpdateAnnounceText(ids, first->kind, dialog.name, dialog.content)) {
        TellOverChart(kEditFailed);
        return;
    }
    InvalidateChartView();
    ReloadList();
}

void CMuAnnounce::EditGeometry()
{
    if (!EditGuardsPass()) return;
    CAnnounceModel* model = Model();
    if (model == nullptr || model->selection.Ids().size() != 1 ||
        g_announceRecords.Find(*model->selection.Ids().begin()) == nullptr) {
        TellOverChart(kChooseOne);
        return;
    }
    g_geometryEditState.ClearSnapIndex();
    const SnapIndexSuspension suspension;
    ShowEditor();
    // Reset clears the active flag and UpdatePanel sets it again only if it loads the selected
    // notice, so the flag tested below tells whether the loading worked.
    g_geometryEditState.Reset();
    UpdatePanel();
    if (!g_geometryEditState.active) TellOverChart(kChooseOne);
}

void CMuAnnounce::MoveSelected(int direction)
{
    if (EditGuardsPass()) MoveSelectedRecord(direction, g_announceRecords, EnsureAnnounceListLoaded, MoveAnnounce);
}

void CMuAnnounce::Reset()
{
    if (EditGuardsPass()) ResetRecords("确实要重置数据吗，将要删除所有的通告？", ResetAnnounceStore);
}

}  // namespace Tavrik

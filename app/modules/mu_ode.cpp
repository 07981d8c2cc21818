/*
 * Turns taps on the corrections tool bar into changes of the correction store. Activate loads the
 * list and hands over the tool captions; a tap comes back through OnTool, and the method it picks
 * checks the edit guards before it touches the selected records. ReloadList empties the selection
 * while there are records, so a method has to use or copy the selected ids before calling it.
 * Coordinate editing shares g_geometryEditState with the editor dialog: EditGeometry shows the
 * dialog, and UpdatePanel then fills the state from the one selected record.
 */
#include "app/modules/mu_ode.h"

#include <QDialog>

#include <iterator>
#include <vector>

#include "app/dialogs/dlg_obj_editor.h"
#include "app/dialogs/dlg_scale_setting.h"
#include "app/dialogs/dlg_set_group.h"
#include "app/dialogs/dlg_style_pickers.h"
#include "app/layers/window_state.h"
#include "app/modules/module_guards.h"
#include "app/modules/module_tools.h"
#include "editing/geometry_edit_state.h"
#include "editing/vertex_snap_index.h"
#include "overlays/correction_store.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/modal_state.h"
#include "ui/toolkit/ui_host.h"

namespace Tavrik {

namespace {

// The position of a caption is the index that OnTool receives, so the order has to match the Tool
// enum: the caption at index 5 runs kEditGeometry, the last one, at index 10, kReset.
const char16_t* const kToolCaptions[] = {u"添点", u"添线",       u"添面", u"删除", u"样式", u"坐标编辑",
                                         u"显示比例尺", u"分组", u"上移", u"下移", u"重置"};
constexpr char kNoCorrections[] = "还没有物标，请添加";

// What adding says per kind (1 point, 2 line, 3 area) when the store refuses.
const char* const kAddFailed[] = {"添加点失败！", "添加线失败！", "添加面失败！"};

// The style picked for a kind, with its label for points; false when the picker was cancelled.
// The pickers refuse OK without a choice themselves.
struct PickedStyle {
    std::string name;
    PointLabelStyle label;
};
// Runs the picker for the kind with the preset filled in before OnInitDialog. A null presetLabel
// leaves the picker's own label settings, and for lines and areas picked.label is not touched.
bool PickStyle(std::uint8_t kind, const std::string& presetName, const PointLabelStyle* presetLabel, PickedStyle& picked)
{
    ModalScope modal;
    const CompositeStyle* chosen = nullptr;
    if (kind == kKindPoint) {
        CDlgPointStyle picker(ChartWindowWidget());
        picker.presetName = presetName;
        if (presetLabel != nullptr) picker.labelStyle = *presetLabel;
        picker.OnInitDialog();
        if (picker.exec() != QDialog::Accepted) return false;
        chosen = picker.chosenStyle;
        picked.label = picker.labelStyle;
    } else {
        std::unique_ptr<CStyleListDialog> picker;
        if (kind == kKindLine)
            picker = std::make_unique<CDlgLineStyle>(ChartWindowWidget());
        else
            picker = std::make_unique<CDlgAreaStyle>(ChartWindowWidget());
        picker->presetName = presetName;
        picker->OnInitDialog();
        if (picker->exec() != QDialog::Accepted) return false;
        chosen = picker->chosenStyle;
    }
    // The picker is already destroyed here, so chosenStyle has to point at a style that the picker
    // does not own. The name is copied out, and the caller keeps no pointer to the style.
    if (chosen == nullptr) return false;
    picked.name = chosen->name;
    return true;
}

// Used after adding and deleting. SetGroup calls RegroupCorrections directly because it already
// holds an OverlayPause for its own write.
void Regroup()
{
    OverlayPause pause;
    RegroupCorrections();
}

}  // namespace

CMuODE::CMuODE(uiHost* panelHost)
    : COverlayModule(panelHost, kNoCorrections, []() -> CVertexEditorDialog* { return g_objEditor; })
{
}

CMuODE::~CMuODE() = default;

void CMuODE::Activate()
{
    g_geometryEditState.Reset();
    EnsureCorrectionListLoaded(false);
    if (CCorrectionModel* model = Model()) model->selection.SetModuleActive(true);
    ReloadList();
    ShowModuleTools(*host, std::vector<std::u16string>(std::begin(kToolCaptions), std::end(kToolCaptions)),
                    [this](std::int32_t index) { OnTool(index); });
}

// Loads the selected record only while the guards pass and the editor is visible; otherwise the
// edit state is reset. With the editor open and no record or several selected it returns early and
// leaves the running edit alone. Add relies on that: its final ReloadList empties the selection,
// yet the new object stays in the editor.
void CMuODE::UpdatePanel()
{
    GeometryEditState& edit = g_geometryEditState;
    if (EditGuardsPassSilently() && g_objEditor != nullptr && g_objEditor->isVisible()) {
        CCorrectionModel* model = Model();
        if (model == nullptr || model->selection.Ids().size() != 1) return;
        const std::int32_t id = *model->selection.Ids().begin();
        if (const CorrectionRecord* record = g_correctionRecords.Find(id)) {
            // The record is already being edited. Loading it again would replace the vertices in
            // the edit state with the stored ones.
            if (edit.active && edit.recordId == id) return;
            LoadEditState(id, record->kind, record->vertices);
            g_objEditor->ReloadList();
            return;
        }
    }
    edit.Reset();
}

void CMuODE::ReloadList()
{
    CCorrectionList* list = List();
    if (list == nullptr) return;
    CCorrectionModel& model = list->Model();
    model.PruneSelection();
    if (!g_correctionRecords.records.empty()) model.selection.Clear();
    ShowListOrHint(*list);
}

void CMuODE::OnTool(std::int32_t index)
{
    switch (index) {
    case kAddPoint: Add(kKindPoint); break;
    case kAddLine: Add(kKindLine); break;
    case kAddArea: Add(kKindArea); break;
    case kDelete: DeleteSelected(); break;
    case kStyle: Restyle(); break;
    case kEditGeometry:
        g_geometryEditState.ClearSnapIndex();
        EditGeometry();
        break;
    case kMinScale: ShowScaleSetting(); break;
    case kGroup: SetGroup(); break;
    case kMoveUp: MoveSelected(0); break;
    case kMoveDown: MoveSelected(1); break;
    case kReset: Reset(); break;
    default: break;
    }
}

void CMuODE::Add(std::uint8_t kind)
{
    // The guards come first so that the user is not asked for a style that could not be stored.
    if (!EditGuardsPass()) return;
    // The snap index is rebuilt with the corrections as they are now, once the editor is up.
    g_geometryEditState.ClearSnapIndex();
    const SnapIndexSuspension suspension;
    PickedStyle picked;
    if (!PickStyle(kind, {}, nullptr, picked)) return;
    const std::int32_t id = AddCorrection(kind, picked.name, kind == kKindPoint ? &picked.label : nullptr);
    if (id == 0) {
        // AddCorrection returns 0 on failure. Kinds start at 1 and the table at 0, so a failed
        // line (2) reads entry 1.
        TellOverChart(kAddFailed[kind - 1]);
        return;
    }
    // EditGeometry takes its record from the selection, so the new one has to be the only id in
    // it.
    if (CCorrectionModel* model = Model()) model->selection.SelectOnly(id);
    EditGeometry();
    // Set after EditGeometry, which resets the shared state and loads it anew; a mode set earlier
    // would be lost.
    g_geometryEditState.mode = kEditModeAppend;
    if (kind == kKindArea) g_geometryEditState.kind = kKindArea;
    Regroup();
    ReloadList();
}

void CMuODE::DeleteSelected()
{
    if (!EditGuardsPass()) return;
    if (!DeleteSelectedRecords<CorrectionRecord>({"请选择要删除的物标！", "个物标", "删除物标失败！"},
                                                 EnsureCorrectionListLoaded, DeleteCorrections))
        return;
    Regroup();
    ReloadList();
}

// Gives one style to the whole selection, which must be of a single geometry kind because each
// kind has its own picker. Every record is checked before the picker opens, so a missing or mixed
// record ends the command with nothing written.
void CMuODE::Restyle()
{
    if (!EditGuardsPass()) return;
    CCorrectionModel* model = Model();
    if (model == nullptr || model->selection.Empty()) {
        TellOverChart("请选择要设置样式的物标！");
        return;
    }
    // A copy, because the picker runs its own event loop and the selection may change before the
    // ids are used.
    const std::set<std::int32_t> ids = model->selection.Ids();
    const CorrectionRecord* first = nullptr;
    std::string presetName;
    for (std::int32_t id : ids) {
        const CorrectionRecord* record = g_correctionRecords.Find(id);
        if (record == nullptr) {
            TellOverChart("设置样式失败！");
            return;
        }
        if (first == nullptr) {
            first = record;
            presetName = record->styleName;
        } else if (record->kind != first->kind) {
            TellOverChart("请选择相同几何类型的物标！");
            return;
        } else if (record->styleName != first->styleName) {
            // Differing styles leave the picker without a preset. Each record is compared with the
            // first, so the name stays empty once cleared: styles A, B, A give no preset, while A,
            // A give A.
            presetName.clear();
        }
    }
    const PointLabelStyle* presetLabel = ids.size() == 1 ? first->labelStyle.get() : nullptr;
    // Copied before the picker opens, so that the record pointer is not needed once the dialog has
    // run.
    const std::uint8_t kind = first->kind;
    if (kind < kKindPoint || kind > kKindArea) return;
    PickedStyle picked;
    if (!PickStyle(kind, presetName, presetLabel, picked)) return;
    if (!RestyleCorrections(ids, kind, picked.name, kind == kKindPoint ? &picked.label : nullptr)) {
        TellOverChart("设置样式失败！");
        return;
    }
    InvalidateChartView();
    ReloadList();
}

void CMuODE::EditGeometry()
{
    if (!EditGuardsPass()) return;
    CCorrectionModel* model = Model();
    if (model != nullptr && model->selection.Empty()) {
        TellOverChart("请选择要编辑的一个物标！");
        return;
    }
    // The order matters: UpdatePanel loads a record only while the editor is visible, and the
    // reset beforehand makes it load even the record already being edited, giving up what the
    // state held.
    const SnapIndexSuspension suspension;
    ShowEditor();
    g_geometryEditState.Reset();
    UpdatePanel();
    // Catches what the check above lets through, such as two selected records, for which
    // UpdatePanel loads nothing.
    if (!g_geometryEditState.active) TellOverChart("请选择要编辑的一个物标！");
}

void CMuODE::ShowScaleSetting()
{
    if (!EditGuardsPass()) return;
    CCorrectionModel* model = Model();
    if (model == nullptr || model->selection.Empty()) {
        TellOverChart("请选择要设置的物标！");
        return;
    }
    std::int32_t preset = 0;
    bool first = true;
    for (std::int32_t id : model->selection.Ids()) {
        const CorrectionRecord* record = g_correctionRecords.Find(id);
        if (record == nullptr) {
            TellOverChart("设置物标最小显示比例尺失败！");
            return;
        }
        // A minimum scale shared by all records is preset, otherwise 0: 50000 and 50000 give
        // 50000, while 50000 and 20000 give 0. Once it is 0 after differing values, no later
        // record brings a scale back.
        if (first) preset = record->minScale;
        else if (record->minScale != preset) preset = 0;
        first = false;
    }
    if (scaleDialog == nullptr) {
        QWidget* const chartWindow = ChartWindowWidget();
        scaleDialog = new CDlgScaleSetting(chartWindow != nullptr ? chartWindow->window() : nullptr);
        // The dialog is made once and reused, and its callback holds this module, so the module
        // has to be alive whenever the dialog applies.
        scaleDialog->onApply = [this](std::int32_t minScale) { return ApplyMinScale(minScale); };
        scaleDialog->Create(scaleDialog->parentWidget());
    }
    scaleDialog->minScale = preset;
    scaleDialog->UpdateData(false);
    scaleDialog->show();
}

// Reads the selection at the moment of applying, not the one the dialog was opened with, since the
// dialog is shown without waiting for it to close. Only an empty selection returns false; a failed
// write is reported and still returns true.
bool CMuODE::ApplyMinScale(std::int32_t minScale)
{
    CCorrectionModel* model = Model();
    if (model != nullptr && model->selection.Empty()) {
        TellOverChart("请选择要设置的物标！");
        return false;
    }
    bool written = false;
    if (model != nullptr && EnsureCorrectionListLoaded(false)) {
        OverlayPause pause;
        // The ids are passed straight from the model, which works because ReloadList, which
        // empties them, runs only after the write.
        written = SetCorrectionMinScale(model->selection.Ids(), minScale);
    }
    if (written) {
        InvalidateChartView();
        ReloadList();
    } else {
        TellOverChart("设置物标最小显示比例尺失败！");
    }
    return true;
}

void CMuODE::SetGroup()
{
    if (!EditGuardsPass()) return;
    CCorrectionModel* model = Model();
    if (model == nullptr || model->selection.Empty()) {
        TellOverChart("请选择要设置分组的物标！");
        return;
    }
    std::string preset;
    bool first = true;
    for (std::int32_t id : model->selection.Ids()) {
        const CorrectionRecord* record = g_correctionRecords.Find(id);
        if (record == nullptr) {
            TellOverChart("设置物标置分组失败！");
            return;
        }
        if (first) preset = record->group;
        else if (!record->group.empty()) preset.clear();
        first = false;
    }
    // Copied before the modal dialog, so the group goes to the records that were selected when the
    // tool was used.
    const std::set<std::int32_t> ids = model->selection.Ids();
    CDlgSetGroup dialog(ChartWindowWidget());
    dialog.groupName = preset;
    if (dialog.DoModal() == IDOK && EnsureCorrectionListLoaded(false)) {
        OverlayPause pause;
        if (SetCorrectionGroup(ids, dialog.groupName)) RegroupCorrections();
    }
    // Runs after a cancelled dialog too, so the selection is emptied in either case while there
    // are records.
    ReloadList();
}

void CMuODE::MoveSelected(int direction)
{
    // Direction 0 moves the record up and 1 moves it down, as OnTool passes them.
    if (EditGuardsPass()) MoveSelectedRecord(direction, g_correctionRecords, EnsureCorrectionListLoaded, MoveCorrection);
}

void CMuODE::Reset()
{
    if (EditGuardsPass()) ResetRecords("确实要重置数据吗，将要删除所有的物标？", ResetCorrectionStore);
}

}  // namespace Tavrik

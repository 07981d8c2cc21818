// What the modules of the user's overlays (corrections, routes, notices) have alike: a list of
// their records in the side panel (found by its view id) with the hint shown instead of an empty
// list, the list's scroll bar, and the commands every overlay module has.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "app/dialogs/vertex_editor_dialog.h"
#include "app/modules/module_guards.h"
#include "app/modules/module_tools.h"
#include "app/modules/mu_base.h"
#include "app/panel/list_scroll_bar.h"
#include "app/panel/no_data_list.h"
#include "app/panel/panel_style.h"
#include "editing/geometry_edit_state.h"
#include "overlays/overlay_store.h"
#include "ui/toolkit/ui_host.h"

namespace Tavrik {

// How a module names what it deletes: the message without a selection, the unit in the question
// "确实要删除选择的"N"<unit>吗？", and the message of a failed delete.
struct DeleteTexts {
    const char* noSelection;
    const char* unit;
    const char* failed;
};

// The editor a module edits its records' vertices in (the coordinate or the route editor), read
// when needed: the window makes it after the modules.
using EditorOfModule = CVertexEditorDialog* (*)();

template <class ListView, unsigned ListId>
class COverlayModule : public CMuBase {
public:
    // `emptyHint` is shown in place of an empty list.
    COverlayModule(uiHost* panelHost, const char* emptyHint, EditorOfModule editor)
        : CMuBase(panelHost), emptyHint_(emptyHint), editor_(editor)
    {
    }

    // The editor closes, the layers leave the module's records, the list leaves the panel.
    void Deactivate() override
    {
        if (CVertexEditorDialog* editor = editor_(); editor != nullptr && editor->isVisible()) editor->hide();
        if (auto* model = Model()) model->selection.SetModuleActive(false);
        host->SetViewState(ListId, kViewInert);
        host->SetViewState(kNoDataId, kViewInert);
        host->redraw = 1;
    }
    void Refresh() override
    {
        ReloadList();
        host->Layout();
    }

    // The tool list's click handler.
    virtual void OnTool(std::int32_t index) = 0;
    // Reads the list again: prunes the selection, shows the list or the hint, fits the scroll bar.
    virtual void ReloadList()
    {
        if (ListView* list = List()) {
            list->Model().PruneSelection();
            ShowListOrHint(*list);
        }
    }
    virtual void DeleteSelected() = 0;
    virtual void EditGeometry() = 0;
    // 0 up, 1 down.
    virtual void MoveSelected(int direction) = 0;
    virtual void Reset() = 0;

    ListView* List() const { return dynamic_cast<ListView*>(host->FindView(ListId)); }
    auto* Model() const
    {
        ListView* list = List();
        return list != nullptr ? &list->Model() : nullptr;
    }

protected:
    // While the editor is shown and the edit guards pass, keeps the edit state on record `id` (0
    // when not exactly one known record is selected), loading it with `bind` when it changes;
    // otherwise the edit ends. The editor closes when nothing is being edited.
    template <class Bind>
    void FollowSelectionInEditor(std::int32_t id, Bind bind)
    {
        GeometryEditState& edit = g_geometryEditState;
        CVertexEditorDialog* editor = editor_();
        const bool shown = editor != nullptr && editor->isVisible();
        if (EditGuardsPassSilently() && shown && id > 0) {
            if (!edit.active || edit.recordId != id) {
                bind();
                editor->ReloadList();
            }
        } else {
            edit.Reset();
        }
        if (!edit.active && shown) editor->hide();
    }
    // The editor shown (when it is hidden) and bound to the one selected record.
    void ShowEditor()
    {
        if (CVertexEditorDialog* editor = editor_(); editor != nullptr && !editor->isVisible()) editor->show();
    }

    // Asks, then deletes the selected records from their store with `remove`, inside the pause
    // bracket and with the store loaded by `ensureLoaded`; false when nothing was deleted.
    template <class Record>
    bool DeleteSelectedRecords(const DeleteTexts& texts, bool (*ensureLoaded)(bool),
                               bool (*remove)(const std::set<std::int32_t>&))
    {
        auto* model = Model();
        if (model == nullptr || model->selection.Empty()) {
            TellOverChart(texts.noSelection);
            return false;
        }
        const std::set<std::int32_t> ids = model->selection.Ids();
        if (!AskOverChart("确实要删除选择的\"" + std::to_string(ids.size()) + "\"" + texts.unit + "吗？")) return false;
        bool deleted = false;
        if (ensureLoaded(false)) {
            OverlayPause pause;
            deleted = remove(ids);
        }
        if (!deleted) {
            TellOverChart(texts.failed);
            return false;
        }
        InvalidateChartView();
        model->selection.Clear();
        return true;
    }

    // Moves the one selected record of `records` up (0) or down (1) with `move`, inside the pause
    // bracket and with the store loaded by `ensureLoaded`; false when no one record was chosen.
    template <class Record>
    bool MoveSelectedRecord(int direction, const OverlayList<Record>& records, bool (*ensureLoaded)(bool),
                            bool (*move)(std::int32_t, int))
    {
        auto* model = Model();
        if (model == nullptr) return false;
        const std::optional<std::int32_t> id = OneRecordToMove(model->selection);
        if (!id) return false;
        if (records.Find(*id) == nullptr) {
            TellOverChart("选择移动物标失败！");
            return false;
        }
        if (ensureLoaded(false)) {
            OverlayPause pause;
            move(*id, direction);
        }
        InvalidateChartView();
        host->redraw = 1;
        return true;
    }

    // Asks `question`, then empties the store with `reset` (which pauses the render thread).
    void ResetRecords(const char* question, bool (*reset)())
    {
        if (!AskOverChart(question)) return;
        if (!reset()) TellOverChart("重置数据失败！");
        InvalidateChartView();
        ReloadList();
    }

    // The list, or the hint in place of an empty one; then the list is read again and its scroll
    // bar marks the selected rows.
    void ShowListOrHint(ListView& list)
    {
        const bool empty = list.Model().RowCount() == 0;
        host->SetViewState(ListId, empty ? kViewInert : kViewNormal);
        if (auto* hintView = dynamic_cast<CNoDataList*>(host->FindView(kNoDataId))) {
            host->SetViewState(kNoDataId, empty ? kViewNormal : kViewInert);
            hintView->text = empty ? Utf16(emptyHint_) : std::u16string();
        }
        list.Reload();
        AttachListScrollBar(*host, list, list.Model().SelectedRows());
        host->redraw = 1;
    }

    const char* emptyHint_;
    EditorOfModule editor_;
};

}  // namespace Tavrik

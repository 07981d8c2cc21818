/*
 * Runs the charts module of the side panel: the list of charts, the tools that act on the checked
 * ones, and the dialogs those tools open. Checks live in the cell model's selection; commands read
 * names from it, and ShowChecks repaints after it changes. Changes to the catalogue pass the edit
 * guards, stop running downloads, go through RunCatalogJob, and tell the user or rebuild the list
 * afterwards. Activate hooks the module into the chart library's callbacks and Deactivate must
 * unhook it.
 */
#include "app/modules/mu_chart.h"

#include <vector>

#include "app/dialogs/dlg_exchange.h"
#include "app/dialogs/dlg_identify.h"
#include "app/dialogs/dlg_import.h"
#include "app/dialogs/dlg_import_dwg.h"
#include "app/dialogs/dlg_measure.h"
#include "app/dialogs/dlg_object_scale.h"
#include "app/dialogs/dlg_ode_style.h"
#include "app/dialogs/dlg_online_map.h"
#include "app/dialogs/dlg_ref.h"
#include "app/dialogs/dlg_scale_range.h"
#include "app/layers/hidden_obj_lyr.h"
#include "app/layers/tool_layers.h"
#include "app/layers/window_state.h"
#include "app/modules/module_guards.h"
#include "app/modules/module_tools.h"
#include "app/panel/cell_list.h"
#include "app/panel/list_scroll_bar.h"
#include "app/panel/no_data_list.h"
#include "app/panel/tool_list.h"
#include "cloud/catalog_edits.h"
#include "cloud/scale_range_edits.h"
#include "cloud/workspace_session.h"
#include "editing/hidden_object_display.h"
#include "platform/resources.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/modal_state.h"
#include "portrayal/view/render_thread.h"
#include "portrayal/view/update_and_redraw.h"
#include "store/chart_library.h"
#include "ui/toolkit/ui_host.h"

namespace Tavrik {

namespace {

// Captions stand in the order of the indices OnToolClick switches on. Those for hidden objects and
// the base map are only starting values, which UpdatePanel replaces to fit the current state.
const char16_t* const kToolCaptions[] = {u"全选",     u"反选",         u"导入",         u"删除",
                                         u"海图显示比例", u"物标查询",     u"物标显示比例", u"显示隐藏物标",
                                         u"量算",     u"添加底图",     u"辅助图编辑",   u"在线地图"};
constexpr char16_t kShowHidden[] = u"显示隐藏物标";
constexpr char16_t kHideHidden[] = u"关闭隐藏物标";
constexpr char16_t kAddBaseMap[] = u"添加底图";
constexpr char16_t kRemoveBaseMap[] = u"删除底图";
constexpr char kNoCharts[] = "还没有海图，请导入";

// A chart tapped in the list is fitted into the view with this margin factor.
constexpr double kFitMargin = 0.5;
// Extents no larger than this are points: the view is centred on them instead.
constexpr double kPointExtent = 1e-6;

QWidget* MessageParent() { return ChartWindowWidget(); }

void Tell(const std::string& text) { ShowMessage(MessageParent(), text); }

// Runs a change of the chart catalogue with the render thread paused and every chart redrawn
// afterwards; its success.
bool RunCatalogJob(const std::function<bool()>& job)
{
    // The job writes its result through a reference, so the value returned here relies on
    // UpdateAndRedrawAll having run the job before it returns.
    bool ok = false;
    UpdateAndRedrawAll([&] { ok = job(); });
    return ok;
}

}  // namespace

// Null when the host has no such view or the view has another type, so callers test the result
// before using it.
CCellList* CMuChart::CellList() const { return dynamic_cast<CCellList*>(host->FindView(kCellListId)); }

CCellModel* CMuChart::CellModel() const
{
    CCellList* list = CellList();
    return list != nullptr ? &list->Model() : nullptr;
}

CToolList* CMuChart::ToolList() const { return dynamic_cast<CToolList*>(host->FindView(kToolListId)); }

CNoDataList* CMuChart::NoData() const { return dynamic_cast<CNoDataList*>(host->FindView(kNoDataId)); }

void CMuChart::Activate()
{
    RefreshChartList();
    auto refresh = [this] {
        RefreshChartList();
        host->Layout();
    };
    // Both callbacks capture this module, so they must not outlive its time as the active one;
    // Deactivate sets them to null.
    GetChartLibrary().onCatalogLoaded = refresh;
    GetChartLibrary().onCatalogReset = refresh;
    ShowModuleTools(*host, std::vector<std::u16string>(std::begin(kToolCaptions), std::end(kToolCaptions)),
                    [this](std::int32_t index) { OnToolClick(index); });
}

void CMuChart::UpdatePanel()
{
    CToolList* tools = ToolList();
    if (tools == nullptr) return;
    bool changed = false;
    // The count is tested first, so a caption is never set past the end of a shorter tool list.
    if (tools->ToolCount() > kBaseMap)
        changed |= tools->SetCaption(kBaseMap, HasBaseMap(WorkspaceSession::Instance()) ? kRemoveBaseMap : kAddBaseMap);
    if (tools->ToolCount() > kHiddenObjects)
        changed |= tools->SetCaption(kHiddenObjects, hiddenObjectsOff ? kShowHidden : kHideHidden);
    // The window repaints on every tick that raises this; an unchanged panel costs nothing.
    if (changed) host->redraw = 1;
}

// Hides both the list and its placeholder, since either may be the one showing, and drops the
// checks so that they do not return with the next Activate.
void CMuChart::Deactivate()
{
    host->SetViewState(kCellListId, kViewInert);
    host->SetViewState(kNoDataId, kViewInert);
    if (CCellModel* model = CellModel()) model->selection.ClearNames();
    host->redraw = 1;
    GetChartLibrary().onCatalogLoaded = nullptr;
    GetChartLibrary().onCatalogReset = nullptr;
}

void CMuChart::Refresh()
{
    RefreshChartList();
    host->Layout();
}

// Rebuilds the rows from the library and the session, then shows either the list or the
// placeholder, never both. It changes view states without laying out the host; Refresh and the
// library callbacks call Layout after it.
void CMuChart::RefreshChartList()
{
    CCellList* list = CellList();
    if (list == nullptr) return;
    CNoDataList* placeholder = NoData();
    CCellModel& model = list->Model();
    model.Refresh(GetChartLibrary(), WorkspaceSession::Instance());
    const bool empty = model.rows.empty();
    host->SetViewState(kCellListId, empty ? kViewInert : kViewNormal);
    // A refresh that finds rows drops the checks, so a command that still needs the checked names
    // must copy them before refreshing.
    if (!empty) model.selection.ClearNames();
    if (placeholder != nullptr) {
        host->SetViewState(kNoDataId, empty ? kViewNormal : kViewInert);
        placeholder->text = empty ? Utf16(kNoCharts) : std::u16string();
    }
    list->Reload();
    UpdateScrollBar(*list);
}

void CMuChart::UpdateScrollBar(uiList& list)
{
    auto* cells = dynamic_cast<CCellList*>(&list);
    // A list of another type gets a scroll bar without marked rows.
    AttachListScrollBar(*host, list, cells != nullptr ? cells->Model().SelectedRows() : std::set<std::uint32_t>{});
}

// Enough after a change of checks alone: it marks the scroll bar and asks for a repaint, without
// rebuilding the rows or losing the scroll bar itself.
void CMuChart::ShowChecks()
{
    CCellModel* model = CellModel();
    MarkScrollBarRows(*host, model != nullptr ? model->SelectedRows() : std::set<std::uint32_t>{});
    host->redraw = 1;
}

bool CMuChart::LoadHiddenObjects()
{
    if (LoadHiddenObjectsForDisplay(WorkspaceSession::Instance().DataFolder())) return true;
    // The user's hidden objects stay in the file: a read failure is reported, never repaired by
    // deleting it.
    ModalScope modal;
    Tell("打开物标隐藏配置文件失败！");
    return false;
}

// Returns false with nothing switched when the window is absent or the file cannot be read, so
// that the caller keeps its flag and the caption stays right.
bool CMuChart::ShowHiddenObjects(bool on)
{
    if (g_chartWindow == nullptr) return false;
    Chart& chart = g_chartWindow->chart;
    if (on) {
        if (!LoadHiddenObjects()) return false;
        if (!hiddenObjectLayer) hiddenObjectLayer = std::make_shared<CHiddenObjLyr>();
        AddToolLayer(chart, chart.renderLayers, hiddenObjectLayer);
        chart.Invalidate(false);
        return true;
    }
    HiddenObjectDisplaySnapshot().Clear();
    // The layer is taken out of the chart before the module lets go of its own pointer, which is
    // needed to find it there.
    if (hiddenObjectLayer) RemoveToolLayer(chart, chart.renderLayers, hiddenObjectLayer.get());
    hiddenObjectLayer.reset();
    chart.Invalidate(false);
    return true;
}

void CMuChart::OnToolClick(std::int32_t index)
{
    switch (index) {
    case kCheckAll: CheckAll(); break;
    case kInvert: InvertChecks(); break;
    case kImport: ImportData(); break;
    case kDelete: DeleteCharts(); break;
    case kScaleRange: EditScaleRange(); break;
    case kObjectQuery: QueryObjects(); break;
    case kObjectScales: EditObjectScales(); break;
    case kHiddenObjects:
        // The flag is true while the objects are hidden, so its value is also the request: true
        // asks to show them, and on success it becomes false. The next UpdatePanel then offers to
        // hide them.
        if (ShowHiddenObjects(hiddenObjectsOff)) hiddenObjectsOff = !hiddenObjectsOff;
        break;
    case kMeasure: ShowMeasure(); break;
    case kBaseMap: ToggleBaseMap(); break;
    case kAuxiliaryCharts: EditAuxChart(); break;
    case kOnlineMap: ShowOnlineMap(); break;
    default: break;
    }
}

void CMuChart::ImportData()
{
    if (!InEditMode() || !ListIsCurrent()) return;
    CDlgExchange chooser(MessageParent());
    if (chooser.DoModal() == IDOK) {
        if (chooser.choice == kExchangeS57) {
            CDlgImport s57Import(MessageParent());
            s57Import.DoModal();
        } else if (chooser.choice == kExchangeShapefile || chooser.choice == kExchangeAutoCad) {
            // The dialog is made once and kept, with its callback, for later imports; only the
            // mode is set again at each opening.
            if (importDialog == nullptr) {
                importDialog = new CDlgImportDWG(MessageParent());
                importDialog->Create(MessageParent());
                importDialog->onImported = [this](const std::string& leftOut) {
                    RefreshChartList();
                    Tell(leftOut.empty() ? "数据导入完毕！" : "数据导入完毕！\r" + leftOut);
                };
            }
            importDialog->mode = chooser.choice == kExchangeShapefile ? kImportShapefile : kImportAutoCad;
            // This dialog does not block, so the refresh at the end of this method runs before its
            // import is done. The onImported callback refreshes the list again when the data are
            // in.
            importDialog->show();
        }
    }
    RefreshChartList();
}

void CMuChart::QueryObjects()
{
    g_chartWindow->identifyMode = true;
    // An empty result list replaces what an earlier query left on show.
    g_chartWindow->ShowIdentifyResults({});
    if (CCellModel* model = CellModel()) model->selection.ClearNames();
    ShowChecks();
}

void CMuChart::EditObjectScales()
{
    if (!InEditMode()) return;
    // Lives until the method returns, so the modal state covers the whole run of the dialog.
    ModalScope modal;
    CDlgObjectScale dialog(MessageParent(), &g_chartWindow->chart, nullptr);
    dialog.OnInitDialog();
    dialog.exec();
}

void CMuChart::CheckAll()
{
    CCellModel* model = CellModel();
    if (model == nullptr) return;
    model->selection.CheckAll(model->rows);
    ShowChecks();
}

void CMuChart::InvertChecks()
{
    CCellModel* model = CellModel();
    if (model == nullptr) return;
    model->selection.Invert(model->rows);
    ShowChecks();
}

// The tap goes to the selection whatever the index, but rows are read only after the range test. A
// shift tap extends the checks and leaves the view where it is.
void CMuChart::OnCellRowTap(std::int32_t index, bool ctrl, bool shift)
{
    CCellModel* model = CellModel();
    if (model == nullptr) return;
    model->selection.TapRow(model->rows, index, ctrl, shift);
    const bool valid = index >= 0 && static_cast<std::size_t>(index) < model->rows.size();
    if (valid && !shift && g_chartWindow != nullptr) {
        const CellEntry* entry = GetChartLibrary().FindEntry(model->rows[static_cast<std::size_t>(index)].name);
        if (entry != nullptr) {
            const WorldRect extent{entry->extent[0], entry->extent[1], entry->extent[2], entry->extent[3]};
            // Both sides must be tiny for a chart to count as a point: one of width 0 and height 5
            // is still fitted. A ctrl tap takes the fitting branch in either case.
            if (!ctrl && entry->Width() <= kPointExtent && entry->Height() <= kPointExtent)
                g_chartWindow->chart.CenterOn(entry->extent[0], entry->extent[1], false);
            else
                g_chartWindow->chart.FitRect(extent, kFitMargin);
        }
    }
    // While the manager is open, a plain tap shows that chart's layers there (none for a cell).
    if (valid && !ctrl && !shift && odeStyleDialog != nullptr && odeStyleDialog->shown) {
        const CellEntry* entry = GetChartLibrary().FindEntry(model->rows[static_cast<std::size_t>(index)].name);
        odeStyleDialog->LoadDataset(entry != nullptr && entry->kind == kCellKindOde ? entry->name : std::string());
    }
    ShowChecks();
}

void CMuChart::SelectCellsInBox(float x1, float y1, float x2, float y2, bool ctrl)
{
    CCellModel* model = CellModel();
    if (model == nullptr || g_chartWindow == nullptr) return;
    double ax = 0, ay = 0, bx = 0, by = 0;
    g_chartWindow->ScreenToWorld(x1, y1, ax, ay);
    g_chartWindow->ScreenToWorld(x2, y2, bx, by);
    // The drag may run in any direction and the world axes need not follow the screen's, so the
    // corners are sorted: (10, 40) and (30, 20) give the box 10, 20, 30, 40.
    const double box[4] = {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
    model->selection.SelectInBox(BuildChartListRows(GetChartLibrary(), WorkspaceSession::Instance()), box, ctrl);
    ShowChecks();
}

bool CMuChart::InEditMode() const { return InEditModeOrTell(); }

bool CMuChart::ListIsCurrent() const { return FileListCurrentOrTell(); }

void CMuChart::DeleteCharts()
{
    if (!InEditMode() || !ListIsCurrent()) return;
    CCellModel* model = CellModel();
    if (model == nullptr) return;
    if (model->selection.Empty()) {
        Tell("请选中要删除的海图！");
        return;
    }
    // A copy, because the selection is cleared further down while the question, the job and the
    // count all need the same set.
    const std::set<std::string> names = model->selection.Names();
    if (!AskYesNo(MessageParent(), "确实要删除选择的\"" + std::to_string(names.size()) + "\"幅海图吗？")) return;
    CancelWorkspaceDownloads();
    // The namespace is spelled out because the member of the same name hides the free function
    // that does the deleting.
    const bool deleted =
        RunCatalogJob([&] { return Tavrik::DeleteCharts(GetChartLibrary(), WorkspaceSession::Instance(), names); });
    // RefreshChartList clears the names only when rows remain; this covers the case where the last
    // chart was deleted.
    if (deleted) model->selection.ClearNames();
    Tell(deleted ? "删除成功！" : "删除失败，为了保证数据完整性请结束编辑恢复数据！");
    RefreshChartList();
}

// Whether a base map is present decides between removing and adding. Either way the downloads are
// cancelled only after the user has agreed, so a refusal leaves them running.
void CMuChart::ToggleBaseMap()
{
    if (!InEditMode() || !ListIsCurrent()) return;
    ChartLibrary& library = GetChartLibrary();
    WorkspaceSession& session = WorkspaceSession::Instance();
    if (HasBaseMap(session)) {
        if (!AskYesNo(MessageParent(), "确实要删除底图吗？")) return;
        CancelWorkspaceDownloads();
        const bool removed = RunCatalogJob([&] { return RemoveBaseMap(library, session); });
        Tell(removed ? "删除成功！" : "删除失败，为了保证数据完整性请结束编辑恢复数据！");
        return;
    }
    if (!AskYesNo(MessageParent(), "确实要添加底图吗？")) return;
    CancelWorkspaceDownloads();
    if (library.Entries().empty()) {
        // An empty library takes the projection of its first chart, the base map.
        CDlgRef chooser(MessageParent());
        chooser.DoModal();
        if (chooser.result == CDlgRef::kCancelled) return;
        // Any answer but the ellipsoid, cancelling aside, selects the sphere. It must be set
        // before the job below, which picks the base map by the library's projection.
        library.SetSpherical(chooser.result != CDlgRef::kEllipsoid ? kProjectionSphere : kProjectionEllipsoid);
    }
    const bool added = RunCatalogJob([&] {
        // A library that already holds charts keeps its projection, and the matching base map is
        // taken: the web one unless the flag is the ellipsoid.
        const auto store = FindResource(library.ProjectionFlag() != kProjectionEllipsoid ? "IDR_TAVRIK_WEB" : "IDR_TAVRIK_WORLD");
        return AddBaseMap(library, session, std::vector<std::uint8_t>(store.begin(), store.end()));
    });
    Tell(added ? "添加成功！" : "添加失败，为了保证数据完整性请结束编辑恢复数据！");
}

void CMuChart::EditScaleRange()
{
    if (!InEditMode() || !ListIsCurrent()) return;
    CCellModel* model = CellModel();
    if (model == nullptr) return;
    if (model->selection.Empty()) {
        Tell("请选中要设置比例尺范围的海图！");
        return;
    }
    CancelWorkspaceDownloads();
    // The range first shown is that of the last checked chart alone, although applying writes the
    // entered range to all checked charts.
    const CellEntry* entry = GetChartLibrary().FindEntry(model->selection.LastChecked());
    if (entry == nullptr) return;
    if (scaleRangeDialog == nullptr) {
        scaleRangeDialog = new CDlgScaleRange(MessageParent());
        scaleRangeDialog->onApply = [this](unsigned minimum, unsigned maximum) {
            CCellModel* cells = CellModel();
            if (cells == nullptr) return true;
            // Names are read when the user applies, not when the dialog opens, so checks changed
            // while it is open count. They are copied before the refresh below can clear them.
            const std::set<std::string> names = cells->selection.Names();
            RunCatalogJob([&] {
                return ApplyChartScaleRange(GetChartLibrary(), WorkspaceSession::Instance(), names, minimum, maximum);
            });
            RefreshChartList();
            return true;
        };
        scaleRangeDialog->Create(MessageParent());
    }
    // Filled in at each opening, since the kept dialog still holds the range of the chart it was
    // last opened for.
    scaleRangeDialog->minimum = static_cast<unsigned>(entry->scaleMin);
    scaleRangeDialog->maximum = static_cast<unsigned>(entry->scaleMax);
    scaleRangeDialog->UpdateData(false);
    scaleRangeDialog->show();
}

void CMuChart::EditAuxChart()
{
    if (!InEditMode()) return;
    CCellModel* model = CellModel();
    if (model == nullptr) return;
    if (model->selection.Empty()) {
        Tell("请选中要编辑的辅助图！");
        return;
    }
    // A name the catalogue does not know goes on to the manager, which says its file is missing.
    const std::string name = model->selection.LastChecked();
    const CellEntry* entry = GetChartLibrary().FindEntry(name);
    // Only a chart known to be of another kind is refused; an unknown name has no entry and passes
    // this test.
    if (entry != nullptr && entry->kind != kCellKindOde) {
        Tell("要编辑的不是辅助图！");
        return;
    }
    if (odeStyleDialog == nullptr) {
        odeStyleDialog = new CDlgOdeStyle(name, MessageParent());
        odeStyleDialog->Create(MessageParent());
    }
    // Needed on later openings, when the kept dialog still has the dataset of an earlier chart.
    odeStyleDialog->LoadDataset(name);
    odeStyleDialog->show();
}

void CMuChart::ShowOnlineMap()
{
    // Made on first use and kept, so later clicks bring back the same dialog.
    if (onlineMapDialog == nullptr) {
        onlineMapDialog = new CDlgOnlineMap(MessageParent());
        onlineMapDialog->Create(MessageParent());
    }
    onlineMapDialog->show();
}

void CMuChart::ShowMeasure()
{
    if (measureDialog == nullptr) {
        measureDialog = new CDlgMeasure(MessageParent());
        measureDialog->Create(MessageParent());
    }
    measureDialog->show();
}

// Resets the measurement before hiding, so none is left behind when the dialog is next shown. The
// dialog itself is kept for reuse.
void CMuChart::CloseMeasureDialog()
{
    if (measureDialog != nullptr) {
        measureDialog->Reset();
        measureDialog->hide();
    }
}

// The measuring dialog is closed by its own reset and hide; the others are rejected.
void CMuChart::CloseTools()
{
    CloseMeasureDialog();
    // Cancelling through QDialog reaches each dialog's own cancel step.
    QDialog* const tools[] = {importDialog, g_chartWindow != nullptr ? g_chartWindow->IdentifyDialog() : nullptr,
                              scaleRangeDialog, onlineMapDialog, odeStyleDialog};
    // Entries are null for dialogs not yet made, and hidden ones are skipped so that their cancel
    // step does not run a second time.
    for (QDialog* dialog : tools) {
        if (dialog != nullptr && dialog->isVisible()) dialog->reject();
    }
}

}  // namespace Tavrik

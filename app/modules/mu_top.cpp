#include "app/modules/mu_top.h"

#include "app/dialogs/dlg_begin_edit.h"
#include "app/dialogs/dlg_obj_editor.h"
#include "app/dialogs/dlg_route_edit.h"
#include "app/dialogs/dlg_scale_setting.h"
#include "app/dialogs/dlg_settings.h"
#include "app/layers/window_state.h"
#include "app/modules/mu_ode.h"
#include "app/panel/text_list.h"
#include "cloud/unlisted_charts.h"
#include "cloud/workspace_session.h"
#include "overlays/announce_store.h"
#include "overlays/correction_store.h"
#include "overlays/route_store.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/modal_state.h"
#include "platform/widgets/question_box.h"
#include "portrayal/view/render_thread.h"
#include "portrayal/view/update_and_redraw.h"
#include "store/chart_library.h"
#include "ui/toolkit/ui_host.h"

namespace Tavrik {

namespace {

constexpr char16_t kBeginEdit[] = u"开始编辑";
constexpr char16_t kEndEdit[] = u"结束编辑";

QWidget* MessageParent() { return ChartWindowWidget(); }

void InvalidateChart()
{
    if (g_chartWindow != nullptr) g_chartWindow->chart.Invalidate(false);
}

}  // namespace

CMuTop::~CMuTop()
{
    noticesModule.reset();
    routesModule.reset();
    correctionsModule.reset();
}

CTextList* CMuTop::CommandBar() const { return dynamic_cast<CTextList*>(host->FindView(kCommandBarId)); }

CTextList* CMuTop::Tabs() const { return dynamic_cast<CTextList*>(host->FindView(kModuleTabsId)); }

CMuBase* CMuTop::ModuleAt(std::int32_t index)
{
    switch (index) {
    case kCharts: return &chartModule;
    case kCorrections: return correctionsModule.get();
    case kRoutes: return routesModule.get();
    case kNotices: return noticesModule.get();
    default: return nullptr;
    }
}

void CMuTop::Activate()
{
    if (CTextList* bar = CommandBar()) bar->onRowTap = [this](std::int32_t index) { OnButton(index); };
    if (CTextList* tabs = Tabs()) tabs->onRowTap = [this](std::int32_t index) { OnTab(index); };
    SwitchTo(kCharts);
}

void CMuTop::UpdatePanel()
{
    if (CTextList* tabs = Tabs()) {
        bool changed = false;
        for (std::size_t i = 0; i < tabs->texts.size(); ++i)
            changed |= tabs->SetSelected(i, static_cast<std::int32_t>(i) == currentModule);
        if (changed) host->redraw = 1;
    }
    if (CMuBase* module = ModuleAt(currentModule)) module->UpdatePanel();
}

void CMuTop::Deactivate()
{
    if (CMuBase* module = ModuleAt(currentModule)) module->Deactivate();
}

void CMuTop::Refresh()
{
    if (CMuBase* module = ModuleAt(currentModule)) module->Refresh();
    CTextList* bar = CommandBar();
    if (bar != nullptr && !bar->texts.empty()) {
        bar->texts[0] = WorkspaceSession::Instance().editMode ? kEndEdit : kBeginEdit;
        host->redraw = 1;
    }
}

void CMuTop::OnButton(std::int32_t index)
{
    switch (index) {
    case kEditButton: ToggleEdit(); break;
    case kSyncButton: Synchronise(); break;
    case kSettingsButton: {
        CDlgSettings settings(MessageParent());
        settings.DoModal();
        break;
    }
    default: break;
    }
}

void CMuTop::SwitchTo(std::int32_t index)
{
    Deactivate();
    currentModule = index;
    // The chart window's gestures act by the module shown.
    if (g_chartWindow != nullptr) g_chartWindow->activeModule = index;
    if (CMuBase* module = ModuleAt(index)) module->Activate();
}

void CMuTop::OnTab(std::int32_t index)
{
    // The coordinate and route editors edit an object of the module being left.
    if (g_objEditor != nullptr && g_objEditor->isVisible()) g_objEditor->hide();
    if (g_routeEditor != nullptr && g_routeEditor->isVisible()) g_routeEditor->hide();
    // The chart tools act on the chart list: they go when another module takes the panel.
    if (index > kCharts && index <= kNotices) chartModule.CloseTools();
    // The corrections' scale dialog acts on the corrections' selection: it stays only over them.
    if (index == kCharts || index == kRoutes || index == kNotices) CancelCorrectionsScaleDialog();
    if (index >= kCharts && index <= kNotices) SwitchTo(index);
    InvalidateChart();
}

void CMuTop::CancelCorrectionsScaleDialog()
{
    auto* corrections = dynamic_cast<CMuODE*>(correctionsModule.get());
    if (corrections != nullptr && corrections->scaleDialog != nullptr && corrections->scaleDialog->isVisible())
        static_cast<QDialog*>(corrections->scaleDialog)->reject();
}

void CMuTop::ToggleEdit()
{
    WorkspaceSession& session = WorkspaceSession::Instance();
    if (session.editMode) {
        // The question says what ending does: it gives up what is not synchronised, or keeps it
        // once another session has taken the lock.
        if (!AskYesNo(MessageParent(), session.lockLost ? kEndEditKeepsQuestion : kEndEditDiscardsQuestion)) return;
        if (!session.EndEdit()) ShowMessage(MessageParent(), "结束编辑失败！");
        // Ending the edit may have given up the local changes: the lists are read again from
        // what is on disk now, and files no longer present are fetched again by the loaders.
        ClearCorrectionList();
        EnsureCorrectionListLoaded(false);
        ClearRouteList();
        EnsureRouteListLoaded(false);
        ClearAnnounceList();
        EnsureAnnounceListLoaded(false);
        InvalidateChart();
    } else {
        CDlgBeginEdit dialog(MessageParent());
        dialog.DoModal();
    }
    Refresh();
}

void CMuTop::Synchronise()
{
    WorkspaceSession& session = WorkspaceSession::Instance();
    // A data folder removed under the program is made again and the user told what went with
    // it, instead of a synchronisation that cannot read the changed files. One that cannot be
    // made was told when that was first found; a tap here is answered in the same words.
    const bool faultKnown = !session.DataFolderFault().empty();
    if (session.RemakeDataFolder()) {
        if (faultKnown && !session.DataFolderFault().empty())
            ShowMessage(MessageParent(), LocalDamageMessage({session.DataFolder(), session.DataFolderFault(), {}}));
        return;
    }
    if (!session.editMode) {
        session.RefreshFileList(false);
        return;
    }
    if (session.refreshPending || CatalogueAwaited(session, GetChartLibrary())) {
        ShowMessage(MessageParent(), "当前未获取最新文件列表，请稍等！");
        return;
    }
    if (!AskYesNo(MessageParent(), "上传本地文件到服务器可能占用很长时间，确实要同步吗？")) return;
    CancelWorkspaceDownloads();
    if (!ForgetUnwrittenFiles(session) || !OfferUnlistedCharts(session)) return;
    int result = 0;
    {
        // No chart file may be held open while it is read for the upload.
        RenderPauseGuard pause;
        GetChartLibrary().CloseOecStore();
        GetChartLibrary().CloseOdeStore();
        result = session.UploadChanges();
    }
    ShowMessage(MessageParent(), SynchroniseMessage(result));
}

bool CMuTop::OfferUnlistedCharts(WorkspaceSession& session)
{
    ChartLibrary& library = GetChartLibrary();
    const std::vector<std::string> unlisted = FindUnlistedCharts(session, library);
    if (unlisted.empty()) return true;
    ModalScope modal;
    const Answer answer = AskYesNoCancel(MessageParent(), UnlistedChartsQuestion(unlisted));
    if (answer == Answer::Cancel) return false;
    std::string error;
    UpdateAndRedrawAll([&] {
        error = answer == Answer::Yes ? AddUnlistedCharts(library, session, unlisted)
                                      : DeleteUnlistedCharts(library, session, unlisted);
    });
    if (!error.empty()) {
        ShowMessage(MessageParent(), error);
        return false;
    }
    chartModule.RefreshChartList();
    return true;
}

}  // namespace Tavrik

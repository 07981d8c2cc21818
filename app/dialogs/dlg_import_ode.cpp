/*
 * Lists the other auxiliary charts of the chart library, takes the user's ticks and
 * merge-or-rename choice, and copies the layers of the ticked charts into target_. OnInitDialog
 * fills the list model, and OnOK refuses an empty selection before it reads the radio buttons into
 * mode. RunImport then works from both inside UpdateAndRedrawAll and hands its result back as
 * text, empty meaning success. SkipSource keeps the user's last answer in ask_ and lastOutcome_,
 * so that one answer can serve for several sources that fail to open.
 */
#include "app/dialogs/dlg_import_ode.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/dialogs/selection_list.h"
#include "app/dialogs/dlg_warning.h"
#include "auxdata/auxiliary_chart_import.h"
#include "auxdata/auxiliary_chart_registry.h"
#include "auxdata/auxiliary_layers.h"
#include "cloud/workspace_session.h"
#include "platform/widgets/data_exchange.h"
#include "platform/widgets/message_box.h"
#include "portrayal/view/update_and_redraw.h"
#include "store/chart_library.h"
#include "store/data_source.h"

namespace Tavrik {

CDlgImportOde::CDlgImportOde(const std::string& target, QWidget* parent) : DialogBase(parent), target_(target)
{
    setWindowTitle(QStringLiteral("导入辅助图"));
    auto* grid = new QGridLayout(this);
    view_ = new SelectionView(this);
    view_->setMinimumSize(320, 240);
    auto* options = new QGroupBox(QStringLiteral("覆盖选项"), this);
    auto* optionColumn = new QVBoxLayout(options);
    auto* merge = new QRadioButton(QStringLiteral("名称相同、几何类型相同的图层合并"), options);
    auto* rename = new QRadioButton(QStringLiteral("自动重命名"), options);
    optionColumn->addWidget(merge);
    optionColumn->addWidget(rename);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    grid->addWidget(view_, 0, 0, 1, 3);
    grid->addWidget(options, 1, 0, 1, 3);
    grid->addWidget(ok, 2, 1);
    grid->addWidget(cancel, 2, 2);
    AddControl(kListHost, view_);
    AddControl(kMerge, merge, true);
    AddControl(kRename, rename);
    AddControl(IDOK, ok);
    AddControl(IDCANCEL, cancel);
}

// The group's index is the Mode value: 0 is kMerge, 1 is kRename. The order of the buttons and the
// enum have to change together.
void CDlgImportOde::DoDataExchange(DataExchange& exchange) { exchange.RadioGroup(kMerge, mode); }

bool CDlgImportOde::OnInitDialog()
{
    if (!DialogBase::OnInitDialog()) return false;
    // "Don't ask again" holds for one run of the dialog; a new start asks again.
    ask_ = true;
    view_->CreateList();
    uiSelectionModel& model = view_->List()->Model();
    model.rows.clear();
    model.selection = {};
    // The catalogue's entries come in byte order of their names.
    for (const auto& [name, entry] : GetChartLibrary().Entries()) {
        // The target is left out so that a chart is not copied into itself; "world" and "web" are
        // not offered either.
        if (entry->kind != kCellKindOde || name == target_ || name == "world" || name == "web") continue;
        // The id is the row's own index, taken before the row is added: the first accepted chart
        // gets 0, the next 1, however many entries were skipped between them. RunImport asks
        // IsSelected by row index and depends on this.
        model.rows.push_back({.id = static_cast<std::int32_t>(model.rows.size()), .name = name});
    }
    view_->Reload();
    return true;
}

void CDlgImportOde::OnOK()
{
    if (view_->List()->Model().selection.ids.empty()) {
        ShowMessage(this, "请选择要导入的辅助图！");
        return;
    }
    if (!UpdateData(true)) return;
    std::string result;
    // The text is kept in result and shown after the job has returned, so the message box does not
    // hold up the job. A job that ended with a text still closes the dialog with IDOK.
    UpdateAndRedrawAll([&] { result = RunImport(); });
    if (!result.empty()) ShowMessage(this, result);
    EndDialog(IDOK);
}

// Once the user has ticked "don't ask again", the warning is no longer shown and lastOutcome_
// answers for the later sources. Any outcome but kAborted means go on with the next source.
bool CDlgImportOde::SkipSource(const std::string& source)
{
    if (ask_) {
        CDlgWarning warning(OpenFailedText(source), this);
        warning.DoModal();
        lastOutcome_ = warning.outcome;
        if (warning.dontAskAgain) ask_ = false;
    }
    return lastOutcome_ != CDlgWarning::kAborted;
}

std::string CDlgImportOde::RunImport()
{
    // The library's own open store is closed before the target is opened here for writing.
    GetChartLibrary().CloseOdeStore();
    WorkspaceSession& session = WorkspaceSession::Instance();
    DataSource target;
    if (!target.Open(AuxiliaryStorePath(session, target_))) return OpenFailedText(target_);
    // Marked before the first layer comes in: a refused mark leaves the chart as it was.
    if (std::string refused = MarkStoreChanged(session, target_); !refused.empty()) return refused;
    const bool rename = mode == kRenameMode;
    const uiSelectionModel& sources = view_->List()->Model();
    for (std::size_t i = 0; i < sources.rows.size(); ++i) {
        // Sources are taken in list order, so under merging the layers of an earlier row are in
        // the target before those of a later one.
        if (!sources.IsSelected(static_cast<std::int32_t>(i))) continue;
        const DatasetRecord& row = sources.rows[i];
        DataSource source;
        if (!source.OpenToRead(AuxiliaryStorePath(session, row.name))) {
            if (SkipSource(row.name)) continue;
            // Stopping here leaves the loop, not the job: layers copied from earlier sources stay,
            // and the target is still closed and registered below.
            break;
        }
        // The clashes are worked out again for each source, since the source before it may have
        // added layers to the target. The callback asks, layer by layer, whether to go on after
        // one could not be added.
        ImportLayers(target, source, ClashingLayers(target, source), rename, [this](const std::string& layer) {
            return AskYesNo(this, "添加" + layer + "失败，还要继续吗？");
        });
    }
    // Closed before the registration, which works on the store by name and not through this
    // handle.
    target.Close();
    return RegisterAuxiliaryChartJob(session, target_);
}

}  // namespace Tavrik

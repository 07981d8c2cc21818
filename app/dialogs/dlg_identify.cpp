// The identify dialog; see dlg_identify.h.
#include "app/dialogs/dialog_text.h"
#include "app/dialogs/dlg_identify.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/dlg_filter.h"
#include "app/dialogs/dlg_object_scale.h"
#include "app/dialogs/dlg_style_pickers.h"
#include "app/dialogs/global_table_report.h"
#include "app/dialogs/identify_list.h"
#include "cloud/workspace_session.h"
#include "editing/coordinate_edit.h"
#include "editing/edit_guard.h"
#include "editing/hidden_object_display.h"
#include "editing/hidden_object_edit.h"
#include "editing/identify_convert.h"
#include "editing/identify_highlight.h"
#include "editing/identify_query.h"
#include "editing/object_filter.h"
#include "overlays/correction_store.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/modal_state.h"
#include "portrayal/view/chart.h"
#include "portrayal/view/render_thread.h"
#include "store/config_db.h"

namespace Tavrik {

namespace {

std::string DataFolder() { return WorkspaceSession::Instance().DataFolder(); }

}  // namespace

CDlgIdentify::CDlgIdentify(QWidget* parent, Chart& chart) : QDialog(parent), chart_(chart)
{
    setWindowTitle(Text("物标信息"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    messageLabel = new QLabel(this);
    view_ = new CIdentifyView(this);
    view_->setMinimumSize(320, 360);
    valueEdit = new QLineEdit(this);
    filterButton = new QPushButton(Text("过滤设置"), this);
    scaleButton = new QPushButton(Text("显示比例尺"), this);
    convertButton = new QPushButton(Text("转为修正"), this);
    hideButton = new QPushButton(Text(kHideObjectText), this);
    auto* closeButton = new QPushButton(Text("关闭"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {filterButton, scaleButton, convertButton, hideButton, closeButton})
        buttons->addWidget(button);
    layout->addWidget(messageLabel);
    layout->addWidget(view_, 1);
    layout->addWidget(valueEdit);
    layout->addLayout(buttons);

    connect(filterButton, &QPushButton::clicked, this, [this] { OnFilter(); });
    connect(scaleButton, &QPushButton::clicked, this, [this] { OnDisplayScale(); });
    connect(convertButton, &QPushButton::clicked, this, [this] { OnConvertToCorrections(); });
    connect(hideButton, &QPushButton::clicked, this, [this] { OnHideShow(); });
    // Connecting to the virtual QDialog::reject reaches the override below, so the button ends the
    // query just as Esc does.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    // The setting is written back only when NormalizedObjectFilter returns a value; without one
    // the stored text stays as it is.
    if (const std::optional<std::string> filter = NormalizedObjectFilter(g_configDb.GetConfigText(kObjectFilterKey)))
        g_configDb.SetConfigText(kObjectFilterKey, *filter);

    // The list must exist before the next line hooks its row callback; ReloadList and QueryObjects
    // go through List() as well.
    view_->CreateList();
    view_->List()->onRowSelected = [this](std::int32_t row) { OnRowSelected(row); };
    messageLabel->setText(Text(kIdentifyNothingFound));
    EnableCommands(false);
    hideButton->setEnabled(false);
}

// The selected hit index and the highlight snapshot live outside the dialog, so they are reset
// here; otherwise they would go on describing the hits of a dialog that is gone.
CDlgIdentify::~CDlgIdentify()
{
    g_identifySelectedHit = -1;
    IdentifyHighlightSnapshot().Clear();
}

// Switches the scale and conversion buttons together. The hide button is set separately by the
// callers, and the filter button stays out of it because OnFilter needs no selection.
void CDlgIdentify::EnableCommands(bool enabled)
{
    scaleButton->setEnabled(enabled);
    convertButton->setEnabled(enabled);
}

// Keeps the rows in highlightRows_, so that a later row selection can publish them again, and
// sends a copy along with the current g_identifySelectedHit. A caller that changes that index must
// do so before calling.
void CDlgIdentify::PublishHighlight(std::vector<IdentifyRow> rows)
{
    highlightRows_ = std::move(rows);
    IdentifyHighlightSnapshot().Publish({highlightRows_, g_identifySelectedHit});
}

void CDlgIdentify::ReloadList()
{
    CIdentifyModel& model = view_->List()->Model();
    model.rows = rows_;
    // Pruned to the new row count before the list reloads, so that no selected index points past
    // the end: with 5 rows left, a selected row 7 has to go.
    model.selection.Prune(static_cast<std::int32_t>(rows_.size()));
    view_->List()->Reload();
    view_->Host().redraw = 1;
}

// Keeps the pointer to the caller's hits for the later commands and replaces what the last query
// showed. An unreadable hidden table is reported, but the rest of the result is still shown.
void CDlgIdentify::QueryObjects(std::vector<IdentifyHit>* hits, const IntRect& rect)
{
    hits_ = hits;
    IdentifyQueryResult result = IdentifyQuery::QueryObjects(*hits, rect, DataFolder());
    if (result.hiddenTableUnreadable) ShowMessage(this, kHiddenTableUnreadable);
    messageLabel->setText(QString::fromStdU16String(result.message));
    rows_ = std::move(result.rows);
    CIdentifyModel& model = view_->List()->Model();
    // The old indexes refer to the previous rows, so they are dropped before the query's own
    // choice goes in; a negative selectedRow means that no row is preselected.
    model.selection.Reset();
    if (result.selectedRow >= 0) model.selection.rows.insert(result.selectedRow);
    ReloadList();
    view_->List()->ScrollTo(0, true);
    PublishHighlight(std::move(result.objectRows));
    hideButton->setEnabled(result.hideButtonEnabled);
    // The caption is more than a label: OnHideShow reads it to decide between hiding and showing.
    if (result.hideButtonEnabled) hideButton->setText(QString::fromStdU16String(result.hideButtonText));
    valueEdit->clear();
    EnableCommands(false);
    chart_.Invalidate(false);
}

// ShowIdentifyRow decides what the row stands for, and this method applies the result to the value
// field, the buttons, the highlight and the position of the chart.
void CDlgIdentify::OnRowSelected(std::int32_t row)
{
    const IdentifyRowSelection& selection = view_->List()->Model().selection;
    const IdentifyRowShown shown =
        ShowIdentifyRow(rows_, hits_ != nullptr ? *hits_ : std::vector<IdentifyHit>{}, selection, row);
    valueEdit->setText(QString::fromStdU16String(shown.valueText));
    // PublishHighlight below reads this index, so it has to be set first.
    g_identifySelectedHit = shown.selectedHit;
    EnableCommands(shown.commandsEnabled);
    hideButton->setEnabled(shown.commandsEnabled);
    // Overrides what EnableCommands has just set for this button: conversion has a condition of
    // its own, apart from the scale and hide commands.
    convertButton->setEnabled(shown.convertEnabled);
    hideButton->setText(QString::fromStdU16String(shown.hideButtonText));
    // An empty list means that the highlighted rows stay; they are published again so that the
    // snapshot carries the new selected hit.
    PublishHighlight(shown.highlightRows.empty() ? highlightRows_ : shown.highlightRows);
    if (shown.centreOnBounds) {
        CentreOn(shown.bounds);
    } else {
        CentreOn(shown.centre);
    }
    chart_.Invalidate(false);
}

// The sums are taken in 64 bits because two coordinates can add up to more than 32 bits hold:
// 2000000000 and 2100000000 make 4100000000, while their midpoint 2050000000 fits again.
void CDlgIdentify::CentreOn(const IntRect& bounds)
{
    // The midpoint of the hit's bounds, in world metres.
    CentreOn(IntPoint{static_cast<std::int32_t>((static_cast<std::int64_t>(bounds.minX) + bounds.maxX) / 2),
                      static_cast<std::int32_t>((static_cast<std::int64_t>(bounds.minY) + bounds.maxY) / 2)});
}

// Points are in centimetres and the chart takes metres: x = 12345 centres on 123.45. Dividing by
// 100.0 keeps the fraction.
void CDlgIdentify::CentreOn(const IntPoint& point) { chart_.CenterOn(point.x / 100.0, point.y / 100.0, false); }

void CDlgIdentify::OnFilter()
{
    // The scope object lives until the method returns, so the modal state covers the whole run of
    // the filter dialog.
    const ModalScope modal;
    CDlgFilter filter(this);
    filter.OnInitDialog();
    filter.exec();
}

void CDlgIdentify::OnDisplayScale()
{
    const IdentifyRowSelection& selection = view_->List()->Model().selection;
    if (selection.rows.empty()) {
        ShowMessage(this, kSelectSomeObjects);
        return;
    }
    const std::vector<std::int32_t> classes = SelectedClassCodes(rows_, selection);
    if (const char* refusal = EditGuardRefusal(WorkspaceSession::Instance(), false)) {
        ShowMessage(this, refusal);
        return;
    }
    const ModalScope modal;
    // The dialog receives the address of the class list, which must therefore stay alive until
    // exec returns.
    CDlgObjectScale scales(this, &chart_, &classes);
    scales.OnInitDialog();
    scales.exec();
}

namespace {

// The style of a correction made from an object of `kind`, chosen in its picker; false when the
// picker was cancelled. `label` receives a point's label.
bool PickStyle(QWidget* parent, std::uint8_t kind, const CompositeStyle*& style, PointLabelStyle& label)
{
    // Kind 1 is a point and kind 2 a line; any other value gets the area picker, so the caller has
    // to filter out unknown kinds first.
    const ModalScope modal;
    if (kind == 1) {
        CDlgPointStyle picker(parent);
        picker.OnInitDialog();
        if (picker.exec() != QDialog::Accepted) return false;
        // The picker is destroyed on return while the caller goes on using this pointer, so the
        // style must not be owned by the picker.
        style = picker.chosenStyle;
        label = picker.labelStyle;
        return true;
    }
    if (kind == 2) {
        CDlgLineStyle picker(parent);
        picker.OnInitDialog();
        if (picker.exec() != QDialog::Accepted) return false;
        style = picker.chosenStyle;
        return true;
    }
    CDlgAreaStyle picker(parent);
    picker.OnInitDialog();
    if (picker.exec() != QDialog::Accepted) return false;
    style = picker.chosenStyle;
    return true;
}

const char* AddFailedMessage(std::uint8_t kind)
{
    return kind == 1 ? kAddPointFailed : kind == 2 ? kAddLineFailed : kAddAreaFailed;
}

}  // namespace

// For each selected hit the user picks a style, then every vertex list of the hit is stored in two
// steps: the correction record first, because its id is needed, and the geometry under that id.
void CDlgIdentify::OnConvertToCorrections()
{
    if (const char* refusal = EditGuardRefusal(WorkspaceSession::Instance(), true)) {
        ShowMessage(this, refusal);
        return;
    }
    if (hits_ == nullptr) return;
    // Once per selected row: an object with attribute rows selected too is asked for again.
    for (const std::int32_t index : HitsToConvert(rows_, view_->List()->Model().selection, hits_->size())) {
        const IdentifyHit& hit = (*hits_)[static_cast<std::size_t>(index)];
        // PickStyle and AddFailedMessage would treat any other kind as an area.
        if (hit.kind < 1 || hit.kind > 3) continue;
        const CompositeStyle* style = nullptr;
        PointLabelStyle label;
        // Cancelling skips this object only; the loop goes on to the next one.
        if (!PickStyle(this, hit.kind, style, label)) continue;
        // Each vertex list becomes a correction of its own with the same style, so the user is
        // asked once per hit and not once per list.
        for (const std::vector<IntPoint>& vertices : CorrectionVertexLists(hit)) {
            const std::int32_t id = AddCorrection(hit.kind, style->name, hit.kind == 1 ? &label : nullptr);
            // A failure ends the whole run, and what was added before stays: if the second of
            // three hits fails, the first keeps its corrections and the third is not tried.
            if (id <= 0) {
                ShowMessage(this, AddFailedMessage(hit.kind));
                return;
            }
            if (!SaveCorrectionGeometry(id, vertices)) {
                // A correction without its vertices is never left behind.
                WithRenderThreadPaused([id] { DeleteCorrections({id}); });
                ShowMessage(this, kVertexSaveFailed);
                return;
            }
        }
        ShowMessage(this, kConvertedToObjects);
        chart_.Invalidate(false);
    }
}

// The button's caption decides the direction and flips only when the change was saved, so after a
// failure the next press tries the same thing again.
void CDlgIdentify::OnHideShow()
{
    const std::set<std::int32_t> hitIndexes = SelectedHitIndexes(rows_, view_->List()->Model().selection);
    const bool hiding = hideButton->text() == Text(kHideObjectText);
    if (hiding ? HideObjects(hitIndexes) : ShowObjects(hitIndexes))
        hideButton->setText(Text(hiding ? kShowObjectText : kHideObjectText));
    // The hidden-object layer draws the table as it is now on disk.
    if (!LoadHiddenObjectsForDisplay(DataFolder())) ShowMessage(this, kHiddenTableUnreadable);
}

bool CDlgIdentify::LoadHiddenTable(HiddenObjectEdit& edit)
{
    // The guard comes before the load, so a refused edit does not read the table at all.
    if (const char* refusal = EditGuardRefusal(WorkspaceSession::Instance(), true)) {
        ShowMessage(this, refusal);
        return false;
    }
    if (!edit.LoadTable(DataFolder() + kHiddenObjectFileName)) {
        ShowMessage(this, kHiddenTableUnreadable);
        return false;
    }
    return true;
}

bool CDlgIdentify::HideObjects(const std::set<std::int32_t>& hitIndexes)
{
    HiddenObjectEdit edit;
    if (!LoadHiddenTable(edit)) return false;
    // The rows change only once the table is saved, so they never show a state the file lacks.
    std::vector<IdentifyRow> rows = rows_;
    edit.Hide(hits_ != nullptr ? *hits_ : std::vector<IdentifyHit>{}, hitIndexes, rows);
    // Any result but kSaved returns with rows_ and the highlight unchanged, and OnHideShow then
    // keeps the caption.
    if (SaveGlobalTableAndRedraw(this, kHiddenObjectFileName, edit.table.Bytes()) != GlobalTableSave::kSaved)
        return false;
    rows_ = std::move(rows);
    // Hidden objects are no longer marked as selected.
    PublishHighlight({});
    ReloadList();
    return true;
}

// Works on copies of both the rows and the highlight, since Show receives both; they replace the
// members only once the table is saved.
bool CDlgIdentify::ShowObjects(const std::set<std::int32_t>& hitIndexes)
{
    HiddenObjectEdit edit;
    if (!LoadHiddenTable(edit)) return false;
    std::vector<IdentifyRow> rows = rows_;
    std::vector<IdentifyRow> highlight = highlightRows_;
    edit.Show(hits_ != nullptr ? *hits_ : std::vector<IdentifyHit>{}, hitIndexes, rows, highlight);
    if (SaveGlobalTableAndRedraw(this, kHiddenObjectFileName, edit.table.Bytes()) != GlobalTableSave::kSaved)
        return false;
    rows_ = std::move(rows);
    PublishHighlight(std::move(highlight));
    ReloadList();
    return true;
}

void CDlgIdentify::reject()
{
    // Empties the chart window's own list through the pointer and then forgets it, so a repeated
    // call finds null here.
    if (hits_ != nullptr) hits_->clear();
    hits_ = nullptr;
    // Reset before PublishHighlight, which sends this index along with the empty rows.
    g_identifySelectedHit = -1;
    PublishHighlight({});
    if (onQueryEnded) onQueryEnded();
    // The dialog is only hidden and may be shown again, so its rows go too; ReloadList then prunes
    // the selection against zero rows.
    rows_.clear();
    ReloadList();
    chart_.Invalidate(false);
    QDialog::reject();
}

}  // namespace Tavrik

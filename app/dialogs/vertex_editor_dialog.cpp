// The shared part of the vertex editors; see vertex_editor_dialog.h.
#include "app/dialogs/vertex_editor_dialog.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "app/dialogs/coord_list.h"
#include "app/dialogs/dialog_text.h"
#include "app/layers/window_state.h"
#include "editing/coordinate_edit.h"
#include "editing/vertex_snap_index.h"
#include "platform/widgets/message_box.h"
#include "store/chart_library.h"

namespace Tavrik {

const char* const CVertexEditorDialog::kHelpLines[4] = {
    "录入格式说明（经度、纬度相同）：", "1、标准格式：118°42.582E（118°42'58.2\"）", "2、以空格隔开：118 42.582（118 42 58.2）",
    "3、数值形式：118.42582"};

// Only creates the widgets; the derived class places them with LayOutCommands and then
// FinishLayout. The list inside coordView_ does not exist until FinishLayout, so the dialog must
// not be shown, nor the list reloaded, before that.
CVertexEditorDialog::CVertexEditorDialog(const char* title, QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setWindowTitle(Text(title));
    setModal(false);
    layout_ = new QGridLayout(this);
    coordView_ = new CCoordView(this);
    coordView_->setMinimumSize(300, 240);
    lonEdit = new QLineEdit(this);
    latEdit = new QLineEdit(this);
}

void CVertexEditorDialog::LayOutList() { layout_->addWidget(coordView_, 0, 0, 1, 6); }

void CVertexEditorDialog::AddCommandButton(const char* text, int column, std::function<void()> run)
{
    auto* button = new QPushButton(Text(text), this);
    // Qt makes push buttons in a dialog auto-default, and Enter would then click one of them
    // instead of accepting the editor.
    button->setAutoDefault(false);
    // With the dialog as context object, the connection ends when the dialog is destroyed, so
    // `run` can't be called on a dead one.
    connect(button, &QPushButton::clicked, this, std::move(run));
    layout_->addWidget(button, 1, column);
}

void CVertexEditorDialog::LayOutPosition()
{
    layout_->addWidget(new QLabel(Text("经度"), this), 2, 0);
    layout_->addWidget(lonEdit, 2, 1, 1, 2);
    layout_->addWidget(new QLabel(Text("纬度"), this), 2, 3);
    layout_->addWidget(latEdit, 2, 4, 1, 2);
}

// `row` has to lie below rows 0 to 2, which the list, commands and fields take up.
void CVertexEditorDialog::FinishLayout(int row)
{
    QString help;
    for (const char* line : kHelpLines) help += Text(line) + "\n";
    layout_->addWidget(new QLabel(help.trimmed(), this), row, 0, 1, 6);
    // The list must be created before its callback can be set. The callback reaches the derived
    // class's OnRowChosen only when a row is chosen, long after construction.
    coordView_->CreateList();
    coordView_->List()->onRowChosen = [this](std::int32_t chosen) { OnRowChosen(chosen); };
}

void CVertexEditorDialog::SetEditInput(bool on)
{
    if (g_chartWindow != nullptr) g_chartWindow->snapTracking = on;
}

void CVertexEditorDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    SetEditInput(true);
    // Read at every showing, so a location format changed while the editor was hidden is taken up.
    coordView_->List()->Model().showDms = g_chartWindow != nullptr && g_chartWindow->locationFormat != 0;
    // The module that started the edit held indexing back until the editor is up.
    g_snapIndexSuspended = false;
}

void CVertexEditorDialog::keyPressEvent(QKeyEvent* event)
{
    // Covers the main Return key and the keypad's Enter. Other keys go on to QDialog, where Escape
    // ends in reject().
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// OnModify runs before the snap index is cleared, so the index goes only after the last change to
// the vertices, and before the base class hides the dialog.
void CVertexEditorDialog::accept()
{
    SetEditInput(false);
    // The typed position goes to the chosen vertex; without one the user is told, and the editor
    // closes all the same.
    OnModify();
    g_geometryEditState.ClearSnapIndex();
    QDialog::accept();
}

// Also reached by Escape and the window's close button. Text still in the fields is dropped, but
// changes already made to the vertices are not undone.
void CVertexEditorDialog::reject()
{
    SetEditInput(false);
    g_geometryEditState.ClearSnapIndex();
    QDialog::reject();
}

void CVertexEditorDialog::ReloadList()
{
    coordView_->List()->Reload();
    coordView_->Host().redraw = 1;
}

// Overwrites anything typed in the two fields. An index past the last vertex makes at() throw, so
// callers pass only existing ones.
void CVertexEditorDialog::ShowPosition(std::size_t index)
{
    std::u16string longitude, latitude;
    VertexTexts(g_geometryEditState.vertices.at(index), GetChartLibrary().Projection(),
                coordView_->List()->Model().showDms, longitude, latitude);
    lonEdit->setText(QString::fromStdU16String(longitude).trimmed());
    latEdit->setText(QString::fromStdU16String(latitude).trimmed());
    coordView_->Host().redraw = 1;
}

std::optional<std::size_t> CVertexEditorDialog::RowToModify()
{
    const GeometryEditState& edit = g_geometryEditState;
    // The size test comes first because begin() may be dereferenced only when a row is chosen. The
    // range test catches a selection that outlived its vertex: with 4 vertices, row 3 passes and
    // row 4 brings the message.
    if (edit.selectedRows.size() != 1 || *edit.selectedRows.begin() < 0 ||
        static_cast<std::size_t>(*edit.selectedRows.begin()) >= edit.vertices.size()) {
        ShowMessage(this, kChooseOneVertexToModify);
        return std::nullopt;
    }
    return static_cast<std::size_t>(*edit.selectedRows.begin());
}

std::optional<WorldPoint> CVertexEditorDialog::TypedPosition()
{
    const char* error = nullptr;
    std::optional<WorldPoint> position =
        ParseTypedVertex(lonEdit->text().trimmed().toStdU16String(), latEdit->text().trimmed().toStdU16String(),
                         GetChartLibrary().Projection(), error);
    // The parser reports through `error`, which is compared as a pointer, not as text: it must
    // hand back kBadLongitude itself for the longitude field to get the focus. Any other error
    // focuses the latitude.
    if (!position) {
        ShowMessage(this, error);
        (error == kBadLongitude ? lonEdit : latEdit)->setFocus();
    }
    return position;
}

// Only switches the edit's mode and leaves the vertices alone. With one row chosen but no active
// edit, nothing happens and no message appears.
void CVertexEditorDialog::StartInsert()
{
    GeometryEditState& edit = g_geometryEditState;
    if (edit.selectedRows.size() != 1) {
        ShowMessage(this, kChooseInsertPosition);
        return;
    }
    if (edit.active) edit.mode = kEditModeInsert;
}

}  // namespace Tavrik

// CVertexEditorDialog: what the coordinate editor and the route editor share. Both are modeless
// tool windows over g_geometryEditState with the vertex list on top, one row of six commands,
// the longitude and latitude of one vertex and the input help; both turn snap tracking on while
// shown and drop the snap index when closed, accepting (Enter) by modifying the chosen vertex
// first. Escape and the close box also cancel the edit in the module shown (CMuBase::CancelEdit).
//
// A position typed into the fields is a vertex of its own: add and insert place it as a tap on
// the chart there would, and Enter with no vertex chosen adds it, so that an object can be made
// from typed coordinates alone. The fields count as typed once the user edits them, until they
// show a vertex again; a new record starts with them empty.
#pragma once

#include <QDialog>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "editing/geometry_edit_state.h"

class QGridLayout;
class QLineEdit;

namespace Tavrik {

class CCoordView;

class CVertexEditorDialog : public QDialog {
public:
    virtual void OnRowChosen(std::int32_t index) = 0;
    virtual void OnModify() = 0;
    // Reloads the vertex list after the vertices changed.
    void ReloadList();
    // The edit was bound to another record: the list shows its vertices, and the fields, which
    // belonged to the record before, are emptied.
    void ShowNewRecord();

    void accept() override;
    void reject() override;

    CCoordView* CoordView() noexcept { return coordView_; }
    QLineEdit* lonEdit = nullptr;   // 1053
    QLineEdit* latEdit = nullptr;   // 1054

    // The input help shown under the fields.
    static const char* const kHelpLines[4];

protected:
    // One command button: its caption and what it runs.
    template <class Dialog>
    struct Command {
        const char* text;
        void (Dialog::*run)();
    };

    CVertexEditorDialog(const char* title, QWidget* parent);

    // Lays out the vertex list, the command row and the longitude and latitude row (rows 0 to 2).
    template <class Dialog, std::size_t count>
    void LayOutCommands(Dialog* self, const Command<Dialog> (&commands)[count])
    {
        LayOutList();
        for (std::size_t column = 0; column < count; ++column)
            AddCommandButton(commands[column].text, static_cast<int>(column),
                             [self, run = commands[column].run] { (self->*run)(); });
        LayOutPosition();
    }
    // Puts the input help in `row` and hooks the vertex list up; ends the layout.
    void FinishLayout(int row);
    QGridLayout* Layout() noexcept { return layout_; }

    void showEvent(QShowEvent* event) override;
    // Enter accepts wherever the focus is (the command buttons are no default buttons).
    void keyPressEvent(QKeyEvent* event) override;
    // Puts vertex `index` of the edit into the longitude and latitude fields as the list shows it,
    // and scrolls the list to its row.
    void ShowPosition(std::size_t index);
    // Empties the fields of one vertex.
    virtual void ClearFields();
    // Whether the user has edited the position fields since they last showed a vertex.
    bool PositionTyped() const noexcept { return typed_; }
    // Adds the typed position as a vertex in `mode` (append, or insert before the one chosen row),
    // as a tap on the chart there does; the edit keeps its own mode. Tells the user when a text
    // does not parse.
    void AddTypedVertex(std::int32_t mode);
    // Enter with a typed position and no vertex chosen: the editor's checks of an added vertex,
    // then AddTypedVertex.
    virtual void AddOnEnter() = 0;
    // The one chosen row that modify works on; empty (after telling the user) when not exactly
    // one existing vertex is chosen.
    std::optional<std::size_t> RowToModify();
    // The position typed in the two fields; empty (after telling the user and focusing the
    // wrong field) when one of them does not parse.
    std::optional<WorldPoint> TypedPosition();
    // Starts inserting before the one chosen row; false (after telling the user) when not exactly
    // one is chosen.
    bool StartInsert();

private:
    void LayOutList();
    void AddCommandButton(const char* text, int column, std::function<void()> run);
    void LayOutPosition();
    void SetEditInput(bool on);

    QGridLayout* layout_ = nullptr;
    CCoordView* coordView_ = nullptr;
    bool typed_ = false;
};

}  // namespace Tavrik

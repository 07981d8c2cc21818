// CVertexEditorDialog: what the coordinate editor and the route editor share. Both are modeless
// tool windows over g_geometryEditState with the vertex list on top, one row of six commands,
// the longitude and latitude of one vertex and the input help; both turn snap tracking on while
// shown and drop the snap index when closed, accepting (Enter) by modifying the chosen vertex
// first. Closing only hides the editor: the edit and its record stay until the module lets go of
// them. Add and insert only choose where the next taps on the chart put their vertices; a
// position typed into the fields goes to the chosen vertex (modify).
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
    // The one chosen row that modify works on; empty (after telling the user) when not exactly
    // one existing vertex is chosen.
    std::optional<std::size_t> RowToModify();
    // The position typed in the two fields; empty (after telling the user and focusing the
    // wrong field) when one of them does not parse.
    std::optional<WorldPoint> TypedPosition();
    // Starts inserting before the one chosen row; tells the user when not exactly one is chosen.
    void StartInsert();

private:
    void LayOutList();
    void AddCommandButton(const char* text, int column, std::function<void()> run);
    void LayOutPosition();
    void SetEditInput(bool on);

    QGridLayout* layout_ = nullptr;
    CCoordView* coordView_ = nullptr;
};

}  // namespace Tavrik

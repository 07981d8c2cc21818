// CDlgObjEditor: the modeless coordinate editor ("坐标编辑器") of the correction or notice being
// edited (g_geometryEditState): its vertices as longitude and latitude, two fields for one vertex,
// and the commands add, insert, delete, modify, export and import. Every change is saved at once
// in the store of the active module and adopted only when that succeeded. There is one editor for
// the whole run, g_objEditor, created by the main window.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

#include "editing/geometry_edit_state.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace Tavrik {

class CCoordView;

class CDlgObjEditor : public QDialog {
public:
    explicit CDlgObjEditor(QWidget* parent = nullptr);
    ~CDlgObjEditor() override;

    // Puts vertex `index` of the edit into the two fields.
    void ShowVertex(std::int32_t index);
    void OnRowChosen(std::int32_t index);
    void OnAdd();
    void OnInsert();
    void OnDelete();
    void OnModify();
    void OnExport();
    void OnImport();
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
    void showEvent(QShowEvent* event) override;

private:
    // Writes `vertices` for the edited record through the store of the active module and adopts
    // them on success; false (and "保存坐标失败！" shown) when it failed or no module saves.
    bool SaveVertices(const std::vector<WorldPoint>& vertices);
    void SetEditInput(bool on);

    CCoordView* coordView_ = nullptr;
    QLabel* helpLabel_ = nullptr;
};

// The one coordinate editor; null until the main window creates it.
extern CDlgObjEditor* g_objEditor;
// Shows the coordinate editor when it exists and is hidden.
void ShowCoordinateEditor();

}  // namespace Tavrik

// CDlgObjEditor: the modeless coordinate editor ("坐标编辑器") of the correction or notice being
// edited (g_geometryEditState): its vertices as longitude and latitude, two fields for one vertex,
// and the commands add, insert, delete, modify, export and import. Every change is saved at once
// in the store of the active module and adopted only when that succeeded. There is one editor for
// the whole run, g_objEditor, created by the main window.
#pragma once

#include <cstdint>
#include <vector>

#include "app/dialogs/vertex_editor_dialog.h"

namespace Tavrik {

class CDlgObjEditor : public CVertexEditorDialog {
public:
    explicit CDlgObjEditor(QWidget* parent = nullptr);
    ~CDlgObjEditor() override;

    // Puts vertex `index` of the edit into the two fields.
    void ShowVertex(std::int32_t index);
    void OnRowChosen(std::int32_t index) override;
    void OnAdd();
    void OnInsert();
    void OnDelete();
    void OnModify() override;
    void OnExport();
    void OnImport();

private:
    // A point that has its vertex takes no other: false after telling the user.
    bool MayAddVertex();
    // Writes `vertices` for the edited record through the store of the active module and adopts
    // them on success; false (and "保存坐标失败！" shown) when it failed or no module saves.
    bool SaveVertices(const std::vector<WorldPoint>& vertices);
};

// The one coordinate editor; null until the main window creates it.
extern CDlgObjEditor* g_objEditor;
// Shows the coordinate editor when it exists and is hidden.
void ShowCoordinateEditor();

}  // namespace Tavrik

// CDlgRouteEdit: the modeless route editor ("航线编辑器") of the route being edited
// (g_geometryEditState, kind line, with its legs): the way points in the coordinate list, one
// way point's position, speed limit (knots), cross-track distance (metres) and turning-point
// name, and the commands add, insert, delete, modify, export and import. Every change is saved
// at once through the route store and adopted only when that succeeded; every saved route has
// exactly one leg per way point, each way point keeping its own. Names stay UTF-8 throughout.
// There is one editor for the whole run, g_routeEditor.
#pragma once

#include <cstdint>

#include "app/dialogs/vertex_editor_dialog.h"
#include "overlays/route_waypoint_edit.h"

namespace Tavrik {

class CDlgRouteEdit : public CVertexEditorDialog {
public:
    explicit CDlgRouteEdit(QWidget* parent = nullptr);
    ~CDlgRouteEdit() override;

    // Puts way point `index` of the edit and its leg into the fields.
    void ShowWaypoint(std::int32_t index);
    void OnRowChosen(std::int32_t index) override;
    void OnAppend();
    void OnInsert();
    void OnDeleteWaypoints();
    void OnModify() override;
    void OnExportNodes();
    void OnImportNodes();

    QLineEdit* maxSpeedEdit = nullptr;  // 1056, knots
    QLineEdit* crossTrackEdit = nullptr;  // 1057, metres
    QLineEdit* turnNameEdit = nullptr;  // 1058

private:
    // Saves the edit's new way points and legs; adopts them on success, else tells the user.
    bool Save(const RouteEdit& edit);
    // A number field; false (after telling the user) when it holds no number.
    bool ReadNumber(QLineEdit* field, double& value);
};

// The one route editor; null until the main window (or a test) creates it.
extern CDlgRouteEdit* g_routeEditor;

}  // namespace Tavrik

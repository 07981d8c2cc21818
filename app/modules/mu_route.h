// The routes module: the route list of the side panel with its tools (add, delete, rename, edit
// the way points, move up and down, import and export GPX, reset). The route editor is kept on
// the one selected route while it is open. Every tool that changes the store first passes the
// edit guards and writes through the route store, which marks the workspace file changed before
// it writes.
#pragma once

#include <cstdint>

#include "app/dialogs/dlg_imp_option.h"
#include "app/modules/overlay_module.h"
#include "app/panel/route_list.h"

namespace Tavrik {

class CMuRoute : public COverlayModule<CRouteList, kRouteListId> {
public:
    enum Tool : std::int32_t {
        kAdd = 0,
        kDelete = 1,
        kRename = 2,
        kEditGeometry = 3,
        kMoveUp = 4,
        kMoveDown = 5,
        kImport = 6,
        kExport = 7,
        kReset = 8,
    };

    explicit CMuRoute(uiHost* panelHost);

    void Activate() override;
    // Binds the edit state to the one selected route while the route editor is open, and closes
    // the editor when no route can be edited.
    void UpdatePanel() override;

    void OnTool(std::int32_t index) override;

    void AddNew();
    void DeleteSelected() override;
    void RenameSelected();
    void EditGeometry() override;
    void MoveSelected(int direction) override;
    void ImportFiles();
    void ExportSelected();
    void Reset() override;

    // The answer to duplicate names, carried through one import command.
    DuplicateAnswers duplicateAnswers;

private:
    // The one selected route's id, or 0 when not exactly one known route is selected.
    std::int32_t OneSelectedRoute() const;
};

}  // namespace Tavrik

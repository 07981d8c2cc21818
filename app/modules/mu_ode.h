// The corrections module: the corrections list of the side panel with its tools (add a point, a
// line or an area; delete; style; edit the coordinates; minimum display scale; group; move up
// and down; reset). Every tool that changes the store first passes the edit guards and writes
// through the correction store, which marks the workspace file changed before it writes.
#pragma once

#include <cstdint>
#include "app/modules/overlay_module.h"
#include "app/panel/correction_list.h"

namespace Tavrik {

class CDlgScaleSetting;

class CMuODE : public COverlayModule<CCorrectionList, kCorrectionListId> {
public:
    enum Tool : std::int32_t {
        kAddPoint = 0,
        kAddLine = 1,
        kAddArea = 2,
        kDelete = 3,
        kStyle = 4,
        kEditGeometry = 5,
        kMinScale = 6,
        kGroup = 7,
        kMoveUp = 8,
        kMoveDown = 9,
        kReset = 10,
    };

    explicit CMuODE(uiHost* panelHost);
    ~CMuODE() override;

    void Activate() override;
    // Keeps the coordinate editor on the one selected correction.
    void UpdatePanel() override;

    void OnTool(std::int32_t index) override;
    // As every overlay module's, and empties the selection when there are rows.
    void ReloadList() override;

    void Add(std::uint8_t kind);
    void DeleteSelected() override;
    void Restyle();
    void EditGeometry() override;
    void ShowScaleSetting();
    void SetGroup();
    void MoveSelected(int direction) override;
    void Reset() override;

    // Made at the first "显示比例尺"; its parent window owns it.
    CDlgScaleSetting* scaleDialog = nullptr;

private:
    // Sets the minimum scale of the selected corrections; false keeps the dialog open.
    bool ApplyMinScale(std::int32_t minScale);
};

}  // namespace Tavrik

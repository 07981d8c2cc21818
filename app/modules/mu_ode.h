// The corrections module: the corrections list of the side panel with its tools (add a point, a
// line or an area; delete; style; edit the coordinates; minimum display scale; group; move up
// and down; reset). Every tool that changes the store first passes the edit guards and writes
// through the correction store, which marks the workspace file changed before it writes.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "app/modules/mu_base.h"

namespace Tavrik {

class CCorrectionList;
class CCorrectionModel;
class CDlgScaleSetting;

class CMuODE : public CMuBase {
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

    explicit CMuODE(uiHost* panelHost) : CMuBase(panelHost) {}
    ~CMuODE() override;

    void Activate() override;
    // Keeps the coordinate editor on the one selected correction.
    void UpdatePanel() override;
    void Deactivate() override;
    void Refresh() override;

    void OnTool(std::int32_t index);
    // Reads the list again: prunes the selection, empties it when there are rows, shows the list
    // or the hint, and fits the scroll bar.
    void ReloadList();

    void Add(std::uint8_t kind);
    void DeleteSelected();
    void Restyle();
    void EditGeometry();
    void ShowScaleSetting();
    void SetGroup();
    // 0 up, 1 down.
    void MoveSelected(int direction);
    void Reset();

    CCorrectionList* List() const;
    CCorrectionModel* Model() const;

    // Made at the first "显示比例尺"; its parent window owns it.
    CDlgScaleSetting* scaleDialog = nullptr;

private:
    // Sets the minimum scale of the selected corrections; false keeps the dialog open.
    bool ApplyMinScale(std::int32_t minScale);
};

}  // namespace Tavrik

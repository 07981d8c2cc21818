// The notices module: the notices list of the side panel with its tools (add a point, a line or
// an area; delete; name and text; edit the coordinates; move up and down; reset). A new notice
// gets its name and text from the notice dialog, then its geometry from the user's taps on the
// chart: a polygon, or for an area drawn as a rectangle or a circle, two taps. Every tool that
// changes the store first passes the edit guards and writes through the notice store, which
// marks the workspace file changed before it writes.
#pragma once

#include <cstdint>

#include "app/modules/overlay_module.h"
#include "app/panel/announce_list.h"

namespace Tavrik {

class CMuAnnounce : public COverlayModule<CAnnounceList, kNoticeListId> {
public:
    enum Tool : std::int32_t {
        kAddPoint = 0,
        kAddLine = 1,
        kAddArea = 2,
        kDelete = 3,
        kEditText = 4,
        kEditGeometry = 5,
        kMoveUp = 6,
        kMoveDown = 7,
        kReset = 8,
    };

    explicit CMuAnnounce(uiHost* panelHost);

    void Activate() override;
    // Keeps the coordinate editor on the one selected notice.
    void UpdatePanel() override;

    void OnTool(std::int32_t index) override;

    void AddPoint() { Add(kKindPoint); }
    void AddLine() { Add(kKindLine); }
    void AddArea() { Add(kKindArea); }
    void DeleteSelected() override;
    void EditText();
    void EditGeometry() override;
    void MoveSelected(int direction) override;
    void Reset() override;

private:
    void Add(std::uint8_t kind);
};

}  // namespace Tavrik

// The notice dialog (layout 106, "通告"): a notice's name and text and, when an area is added,
// the drawing tool (polygon, rectangle or circle). OK refuses a name or a text of blanks only and
// stays open; accepted texts are kept as typed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/widgets/dialog_base.h"

namespace Tavrik {

class CDlgAnnounce : public DialogBase {
public:
    enum ControlId : int {
        kContentEdit = 1026,
        kNameEdit = 1068,
        kPolygonRadio = 1089,
        kRectangleRadio = 1090,
        kCircleRadio = 1091,
        kToolLabel = 1098,
    };
    enum DrawTool : std::int32_t { kPolygon = 0, kRectangle = 1, kCircle = 2 };

    // A non-zero `areaMode` shows the drawing tools.
    explicit CDlgAnnounce(QWidget* parent = nullptr, std::int32_t areaMode = 0);

    std::string content;  // UTF-8
    std::string name;     // UTF-8
    std::int32_t drawTool = kPolygon;
    std::int32_t areaMode = 0;

protected:
    void DoDataExchange(DataExchange& exchange) override;
    bool OnInitDialog() override;
    void OnOK() override;
};

}  // namespace Tavrik

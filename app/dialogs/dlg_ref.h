// The projection chooser (layout 120, "指定空间坐标系"): asked when the world base map is added to
// an empty chart library, which then takes the chosen projection. Run modally for one answer.
#pragma once

#include <cstdint>

#include "platform/widgets/dialog_base.h"

namespace Tavrik {

class CDlgRef : public DialogBase {
public:
    enum ControlId : int { kProjectionCombo = 1008 };
    // The combo box's items.
    enum Projection : int { kEllipsoid = 0, kSphere = 1, kCancelled = -1 };

    explicit CDlgRef(QWidget* parent = nullptr);

    // The chosen projection after OK, kCancelled after cancel.
    int result = kEllipsoid;

protected:
    void DoDataExchange(DataExchange& exchange) override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
};

}  // namespace Tavrik

// The settings dialog (layout 137, "设置"): screen size, symbol and text scale, the S-52 display
// switches, the coordinate format, cell frames and vertex snapping. OK applies and stores them;
// "导出设置" writes the shown values to a JSON file.
#pragma once

#include "app/dialogs/settings_json.h"
#include "platform/widgets/dialog_base.h"

namespace Tavrik {

class CDlgSettings : public DialogBase {
public:
    enum ControlId : int {
        kExport = 4,
        kScreenSizeEdit = 1014,
        kSymbolRatioEdit = 1015,
        kFontRatioEdit = 1016,
        kCategoryBox = 1017,
        kSymbolTypeBox = 1018,
        kBoundaryBox = 1019,
        kColourBox = 1020,
        kNationalCheck = 1021,
        kLocationFormatBox = 1022,
        kSnapCheck = 1084,
        kNoSnapToSoundingsCheck = 1085,
        kMapFrameCheck = 1105,
        kFrameNameCheck = 1106,
    };

    explicit CDlgSettings(QWidget* parent = nullptr);

    float storedScreenSize = 0;
    float screenSize = 0;
    float symbolRatio = 0;
    float fontRatio = 0;
    int category = 0;
    int symbolType = 0;
    int boundary = 0;
    int colour = 0;
    int national = 0;
    int snap = 1;
    int noSnapToSoundings = 1;
    int locationFormat = 0;
    int mapFrame = 0;
    int frameName = 0;

protected:
    void DoDataExchange(DataExchange& exchange) override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnSnapChanged();
    void OnMapFrameChanged();
    void OnExportSettings();
    void EnableDependentChecks();
    ExportedSettings Shown() const;
};

}  // namespace Tavrik

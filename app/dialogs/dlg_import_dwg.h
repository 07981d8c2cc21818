// Dialog 121: imports a shapefile (read and reprojected here) or an AutoCAD drawing (converted by
// the conversion service) as a new auxiliary chart. Modeless: the chart module creates it once,
// sets the mode and the completion before each show. While it is shown, the longitude zones are
// drawn over the chart window (ZoneLyr). The work is the engine's (auxdata/); the dialog reads the
// user's choices, shows the outcome and registers the new chart.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "auxdata/coordinate_system_list.h"
#include "auxdata/shape_import.h"
#include "platform/widgets/dialog_base.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class ZoneLyr;

// Values of CDlgImportDWG::mode.
inline constexpr std::int32_t kImportAutoCad = 0;
inline constexpr std::int32_t kImportShapefile = 1;

class CDlgImportDWG : public Tavrik::DialogBase {
public:
    enum ControlId : int {
        kTargetList = 1008,
        kBrowse = 1065,
        kImport = 1066,
        kPathEdit = 1068,
        kDefinitionEdit = 1071,
        kCustomCheck = 1084,
        kThreeDegreeZones = 1089,
        kSixDegreeZones = 1090,
        kSourceList = 1101,
        kGeometryOnly = 1102,
        kNameEdit = 1106,
        kZonesOff = 1107,
    };

    // "导入" (the default button) imports everything, "只导入图形" the shapes alone; "取消" (2),
    // Esc and the close box close through OnCancel.
    explicit CDlgImportDWG(QWidget* parent = nullptr);
    ~CDlgImportDWG() override;

    // Chooses the source file; the path names the chart again, also when nothing was chosen.
    void OnBrowse();
    // Every change the user makes to the path (a key, a paste) is checked: a path that names a
    // file or folder names the chart, any other text is refused with a message, the name staying.
    // The dialog's own writes (a show, Browse) are no such change.
    void OnPathChanged();
    // Whether the path names a file or folder.
    bool SourceExists() const;
    // Run by both imports: false, and the user told again, when the path names nothing.
    bool CheckSourcePath();
    void OnCustomProjection();
    void OnTargetProjection();
    void OnZoneOption();
    // Reads the chosen source system into `definition` and remembers the choice; false (the
    // user is told) when none is chosen.
    bool CheckSourceProjection();
    void OnImportAll();
    void OnImportGeometry();
    bool ImportShape(const std::string& sourceDefinition, const std::string& sourcePath, bool regularMercator,
                     bool geometryOnly);
    bool ImportAutoCAD(const std::string& sourcePath, const std::string& sourceDefinition, bool regularMercator);
    // Takes the zone strips off the chart and hides the dialog; the choices stay for the next show.
    void OnCancel() override;

    std::int32_t mode = kImportShapefile;
    std::int32_t ellipsoid = 0;      // the target was the ellipsoid at the last "导入"
    std::string path;                // UTF-8
    Tavrik::CExchanger exchanger;
    std::string chartName;           // UTF-8
    // Set by the chart module; may be empty. Called with what the import left out (UTF-8),
    // empty when it took everything.
    std::function<void(const std::string& leftOut)> onImported;
    std::shared_ptr<ZoneLyr> zoneLayer;  // in the chart window's paint overlays while shown
    std::int32_t zoneOption = 0;       // 0 3-degree zones, 1 6-degree zones, 2 off
    // The source systems and the choice among them (the source list, the custom check and the
    // definition); shared with the list
    // download, which refills it when it completes and finds it gone when the dialog went.
    std::shared_ptr<Tavrik::CoordinateSystemList> systems;
    std::string definition;          // the definition an import uses

protected:
    void DoDataExchange(Tavrik::DataExchange& exchange) override;
    void OnOK() override { OnImportAll(); }
    // Shown: the title of the mode, the zone strips, a fresh list download and empty fields.
    void OnShowWindow(bool show) override;

private:
    struct Conversion;

    void ShowZonePreview();
    // "<path>不存在！" ("不存在！" alone for an empty path).
    void ShowMissingSource();
    void RefillSystems();
    void OnConverted(bool success, const std::string& text, const std::string& name);
    void CloseOnSuccess(const std::string& leftOut = {});

    QComboBox* sourceList_;
    QCheckBox* customBox_;
    QPlainTextEdit* definitionEdit_;
    QComboBox* targetList_;
    QPushButton* geometryButton_;
    QPushButton* importButton_;
    // The conversion in progress, if any: a second one is refused until it has ended.
    Conversion* conversion_ = nullptr;
};

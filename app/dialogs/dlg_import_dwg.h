// Dialog 121: imports a shapefile (read and reprojected here) or an AutoCAD drawing (converted by
// the conversion service) as a new auxiliary chart. Modeless: the chart module creates it once,
// sets the mode and the completion before each show. While it is shown, the longitude zones are
// drawn over the chart window (ZoneLyr). The work is the engine's (auxdata/); the dialog reads the
// user's choices, shows the outcome and registers the new chart.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "auxdata/coordinate_system_list.h"
#include "auxdata/shape_import.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ZoneLyr;

// Values of CDlgImportDWG::mode.
inline constexpr std::int32_t kImportAutoCad = 0;
inline constexpr std::int32_t kImportShapefile = 1;

class CDlgImportDWG : public QDialog {
public:
    explicit CDlgImportDWG(QWidget* parent = nullptr);
    ~CDlgImportDWG() override;

    void OnBrowse();
    void OnPathEdited();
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
    void OnCancel();

    std::int32_t mode = kImportShapefile;
    std::int32_t ellipsoid = 0;      // the target was the ellipsoid at the last "导入"
    std::string path;                // 1068, UTF-8
    Tavrik::CExchanger exchanger;
    std::string chartName;           // 1106, UTF-8
    std::function<void()> onImported;  // set by the chart module; may be empty
    std::shared_ptr<ZoneLyr> zoneLayer;
    std::int32_t zoneLayerIndex = -1;  // in the chart window's paint overlays; -1 when not there
    std::int32_t zoneOption = 0;       // 0 3-degree zones, 1 6-degree zones, 2 off
    // The source systems and the choice among them (1101, 1084, 1071); shared with the list
    // download, which refills it when it completes and finds it gone when the dialog went.
    std::shared_ptr<Tavrik::CoordinateSystemList> systems;
    std::string definition;          // 1071: the definition an import uses

    // Esc, the close box and "取消" close through OnCancel.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Conversion;

    void UpdateData(bool save);
    void ShowZonePreview();
    void RefillSystems();
    void OnConverted(bool success, const std::string& text, const std::string& name);
    void CloseOnSuccess();

    QLineEdit* pathEdit_;
    QLineEdit* nameEdit_;
    QComboBox* sourceList_;
    QCheckBox* customBox_;
    QPlainTextEdit* definitionEdit_;
    QComboBox* targetList_;
    QButtonGroup* zoneGroup_;
    QPushButton* geometryButton_;
    QPushButton* importButton_;
    // The conversion in progress, if any: a second one is refused until it has ended.
    Conversion* conversion_ = nullptr;
};

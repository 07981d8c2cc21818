// The chart module: the chart list of the side panel with its checks, and the chart tools
// (check all, invert, import, delete, display-scale range, measure, base map, online base map).
//
// The checks live in the cell list's model by chart name; every command that acts on checked
// charts reads the names, and the rows it marks or paints are derived from them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/modules/mu_base.h"

class WorkspaceSession;

class CDlgImportDWG;

namespace Tavrik {

class CCellList;
class CHiddenObjLyr;
class CDlgMeasure;
class CDlgOdeStyle;
class CDlgOnlineMap;
class CDlgScaleRange;
class CCellModel;
class CNoDataList;
class CToolList;
class ChartLibrary;
class uiList;

class CMuChart : public CMuBase {
public:
    // The tool bar's tools, by index.
    enum Tool : std::int32_t {
        kCheckAll = 0,
        kInvert = 1,
        kImport = 2,
        kDelete = 3,
        kScaleRange = 4,
        kObjectQuery = 5,
        kObjectScales = 6,
        kHiddenObjects = 7,
        kMeasure = 8,
        kBaseMap = 9,
        kAuxiliaryCharts = 10,
        kOnlineMap = 11,
    };

    explicit CMuChart(uiHost* panelHost) : CMuBase(panelHost) {}

    void Activate() override;
    void UpdatePanel() override;
    void Deactivate() override;
    void Refresh() override;

    // Rebuilds the chart list from the catalogue and the workspace, dropping the checks.
    void RefreshChartList();
    // Reloads the hidden objects the chart marks from global.ftb; false when the file is there
    // and does not read (it is left alone and reported).
    bool LoadHiddenObjects();
    // Puts the hidden-object layer into the chart's render layers (on) or takes it out; false
    // only when showing failed.
    bool ShowHiddenObjects(bool on);
    void OnToolClick(std::int32_t index);
    // A tap on row `index` of the chart list with the keyboard's Ctrl and Shift.
    void OnCellRowTap(std::int32_t index, bool ctrl, bool shift);
    // A tap (both corners equal) or a box on the chart in client pixels.
    void SelectCellsInBox(float x1, float y1, float x2, float y2, bool ctrl);

    // Asks which kind of data to bring in, then opens the shapefile and drawing import or runs
    // the S-57 import.
    void ImportData();
    // Turns the chart window's identify mode on and shows the identify dialog.
    void QueryObjects();
    // Runs the per-class display-scale dialog (edit mode only).
    void EditObjectScales();
    void CheckAll();
    void InvertChecks();
    void DeleteCharts();
    void ToggleBaseMap();
    // Opens the scale-range dialog on the last checked chart.
    void EditScaleRange();
    void ShowOnlineMap();
    // Shows the measuring dialog, which starts a measurement.
    void ShowMeasure();
    // Opens the auxiliary-chart manager on the last checked chart, unless that is a chart cell;
    // a name the catalogue lacks is passed on.
    void EditAuxChart();
    // Ends a measurement and closes every open tool window of the module and the identify
    // dialog (another module is taking the panel).
    void CloseTools();
    // Ends a measurement and hides the measuring dialog, when there is one.
    void CloseMeasureDialog();

    CCellList* CellList() const;
    CCellModel* CellModel() const;

    // The module's tool windows, made on first use; their parent window owns them.
    CDlgMeasure* measureDialog = nullptr;
    CDlgScaleRange* scaleRangeDialog = nullptr;
    CDlgOnlineMap* onlineMapDialog = nullptr;
    CDlgImportDWG* importDialog = nullptr;
    CDlgOdeStyle* odeStyleDialog = nullptr;
    // True while the hidden objects are not shown: the next use of tool 7 shows them.
    bool hiddenObjectsOff = true;
    // In the render layers while the hidden objects are shown; empty otherwise.
    std::shared_ptr<CHiddenObjLyr> hiddenObjectLayer;

private:
    CToolList* ToolList() const;
    CNoDataList* NoData() const;
    // The two guards of the editing commands; false, after telling the user, when one fails.
    bool InEditMode() const;
    bool ListIsCurrent() const;
    void UpdateScrollBar(uiList& list);
    // Shows the checked rows on the scroll bar and repaints.
    void ShowChecks();
};

}  // namespace Tavrik

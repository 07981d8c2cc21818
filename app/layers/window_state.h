// What the window's lower folders (the layers, the dialogs and the modules) read of the chart
// window and ask of it. The chart window lies above them all: it implements ChartWindow and sets
// g_chartWindow, so they reach it through this header and never include it.
//
// It also holds what the window's two leaves, the side panel's lists and the chart's layers,
// share without including one another: the selections of the three overlay lists.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "editing/geometry_edit_state.h"
#include "portrayal/frames/frame_snapshot.h"
#include "portrayal/view/chart.h"

class QDialog;
class QWidget;

namespace Tavrik {

struct IntRect;

// What the edited-object layer reads of the chart window, which keeps it current.
struct ChartEditInput {
    // -1 none, 0 chart module, 1 corrections, 2 routes, 3 notices (the last three draw).
    std::int32_t activeModule = -1;
    std::int32_t mouseX = 0;         // client pixels
    std::int32_t mouseY = 0;
    std::string snapCellName;        // the data set snapping uses
    std::int32_t draggedVertex = -1;
    WorldPoint corners[2];           // a notice's rectangle or circle being placed
    bool firstCornerPlaced = false;
};

// The chart window as the layers, dialogs and modules see it: its map view, the state its tools
// share with it, and the few things they ask of it. There is one, owned by the main window.
class ChartWindow : public ChartEditInput {
public:
    ChartWindow() = default;
    ChartWindow(const ChartWindow&) = delete;
    ChartWindow& operator=(const ChartWindow&) = delete;

    // The window itself: the parent of the dialogs and messages raised over the chart.
    virtual QWidget* Widget() noexcept = 0;
    // Reads "ScreenSize", "LocationFmt" and "SnapSetting" and applies them; `refit` also refits
    // the side panel's lists.
    virtual void LoadDisplaySettings(bool refit) = 0;
    // Lays the side panel out again for the window's size and pixel size.
    virtual void LayoutPanel() = 0;
    // Shows the identify dialog with the current results and the query rectangle (world
    // centimetres).
    virtual void ShowIdentifyResults(const IntRect& box) = 0;
    // The identify dialog; null until the first query.
    virtual QDialog* IdentifyDialog() const noexcept = 0;
    // The chart module's measuring dialog, when open, is reset and hidden.
    virtual void CloseMeasuring() = 0;

    // The world point under a client pixel, by the map view's current transform.
    void ScreenToWorld(double sx, double sy, double& x, double& y) const;
    // The longitude (in [-180, 180)) and latitude under the last mouse position; the caller has
    // passed the render barrier.
    void CursorPosition(double& longitude, double& latitude) const;

    Chart chart;
    bool identifyMode = false;
    bool snapTracking = false;
    bool measuring = false;
    bool restartMeasurement = false;
    std::vector<WorldPoint> measuredPoints;
    // "总长：…" of the measured points, for the measuring dialog.
    std::string measuredLengthText;
    std::int32_t locationFormat = 0;

protected:
    ~ChartWindow() = default;
};

// The one chart window, set by its constructor and cleared by its destructor.
extern ChartWindow* g_chartWindow;

// The chart window as the parent of a dialog or message; null while there is none.
QWidget* ChartWindowWidget() noexcept;

// What a layer draws of an overlay list (corrections, routes, notices): whether the list is in
// the panel, whether its module is the active one, and the selected ids. Each list publishes its
// selection at every change and the overlay's layers take it once per frame, so a frame never
// reads the set the UI thread is changing.
struct PublishedSelection {
    bool listShown = false;
    bool moduleActive = false;
    std::set<std::int32_t> ids;
};

FrameSnapshot<PublishedSelection>& CorrectionSelectionSnapshot();
FrameSnapshot<PublishedSelection>& RouteSelectionSnapshot();
FrameSnapshot<PublishedSelection>& NoticeSelectionSnapshot();

}  // namespace Tavrik

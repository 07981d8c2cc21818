// The chart window: one map view drawn from the render thread's finished frames, with the side
// panel's toolkit views laid over the same client area in an embedded host.
//
// The window turns mouse and keys into view operations (left drag pans, the wheel zooms about
// the pointer, the right button draws a rubber band, arrows pan by 100 pixels, V shows the whole
// world, X and Z zoom out and in about the centre); every mouse event goes to the host first, and
// the host's root view (id 0) carries the chart's own gestures. A 10 ms timer repaints when a
// frame has finished or the panel asked for it, and ticks the host; after a second in which
// nothing was drawn, touched or asked for, it ticks only every 100 ms, so that an idle window
// sleeps, and input or a frame in progress brings back the 10 ms at once. The first paint restores the
// view saved by the last run, which the destructor stores again.
//
// There is one chart window for the life of the main window; `g_chartView` points at it. The
// layers, dialogs and modules below it reach it as a ChartWindow (window_state.h), through
// `g_chartWindow`.
#pragma once

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/layers/obj_lyr.h"
#include "app/layers/sel_identify_lyr.h"
#include "app/layers/window_state.h"
#include "app/modules/mu_top.h"
#include "core/view_transform.h"
#include "editing/geometry_edit_state.h"
#include "editing/identify_hit.h"
#include "portrayal/view/chart.h"
#include "ui/canvas/canvas.h"
#include "ui/toolkit/ui_host.h"

namespace Tavrik {

class CDlgIdentify;
struct CellEntry;

// The window holds the map view and the state its layers, dialogs and modules share with it
// (ChartWindow), among them what the edited-object layer reads: the active module, the mouse
// point, the dragged vertex, the snap cell name and a notice shape's corners.
class CChartView : public QWidget, public ChartWindow {
public:
    explicit CChartView(QWidget* parent = nullptr);
    // Stores the view and detaches the map view.
    ~CChartView() override;

    // What the layers, dialogs and modules ask of the window; see window_state.h.
    QWidget* Widget() noexcept override { return this; }
    void LoadDisplaySettings(bool refit) override;
    void LayoutPanel() override;
    void ShowIdentifyResults(const IntRect& box) override;
    QDialog* IdentifyDialog() const noexcept override;
    void CloseMeasuring() override;
    // The primary screen changed its size or pixel density, or another screen became the
    // primary one: the pixel size is computed again and the panel's lists are refitted.
    void OnDisplayChange();
    // Completes the window once it exists: file callbacks, the chart gestures on the root view,
    // the online base map, the layout and the timer.
    void CreateListViews();
    // Gives the host and the map view the window's size.
    void Relayout();
    // Stores the view's centre and scale for the next start, once the window has shown it.
    void SaveView();
    // The timer's work.
    void OnTimer();

    // Pointer and key handling (client pixels).
    void OnMouseMove(int x, int y);
    void OnLButtonDown(int x, int y);
    void OnLButtonUp(int x, int y);
    void OnRButtonDown(int x, int y);
    void OnRButtonUp(int x, int y);
    void OnMouseWheel(int x, int y, std::int16_t delta);
    void OnKeyDown(int key);

    // The root view's handlers.
    void OnChartTap(float x, float y);
    // A tap on row `index` of the side panel's chart list (its model has not changed yet).
    void OnCellRowTap(std::int32_t index);
    // The overlay lists of the side panel and their modules.
    void AddOverlayModules();
    // After a click on row `index` of the corrections list: the chart centres on the correction
    // and the scroll bar marks the selected rows.
    void OnCorrectionRowTap(std::int32_t index);
    // After a click on row `index` of the notices list: the chart centres on the notice and the
    // scroll bar marks the selected rows.
    void OnNoticeRowTap(std::int32_t index);
    // After a click on row `index` of the route list: the chart centres on the route, the scroll
    // bar marks the selected rows and the route editor follows the selection.
    void OnRouteRowTap(std::int32_t index);
    void FinishVertexDrag();
    // A tap (the same corner twice) or a right-button box of client pixels in an overlay module
    // while nothing is edited: selects the overlays under it in the module's list.
    void SelectOverlayRecords(int x0, int y0, int x1, int y1);

    // Identify (chart module, identify mode on): the chart objects under a tap or inside a box
    // of client pixels go to the identify dialog, which the window creates at the first query.
    void IdentifyAtPoint(float x, float y);
    void IdentifyInBox(int x0, int y0, int x1, int y1);
    // Vertex editing (corrections, routes, notices): a tap adds a vertex to the edited object and
    // saves it at once; false when the object takes no vertex there.
    bool AddVertexAtTap(float x, float y);
    // The vertices of the object being edited, or else the active module's overlays, under a tap
    // (both corners the same pixel) or inside a box of client pixels.
    void SelectOverlays(int x0, int y0, int x1, int y1);
    // A notice's rectangle or circle being drawn: the first tap places the first corner (or the
    // centre), the second makes and saves the shape.
    void PlaceShapeCorner(float x, float y);
    // Snap tracking on a mouse move: the view's cells, the snap tolerance, the cursor, the snap
    // cell name, and the index filled for the data sets under the cursor. False when the view
    // shows no cell (the move then changes nothing else).
    bool TrackSnapCells(int x, int y);
    // The catalogue entries chosen for the current view, bottom to top.
    std::vector<const CellEntry*> CellsInView();

    // Creates the identify dialog at the first query.
    void EnsureIdentifyDialog();
    std::vector<IdentifyHit> identifyResults;
    // Owned by the window as its child; null until the first query.
    CDlgIdentify* identifyDialog = nullptr;

    static constexpr int kTimerMs = 10;
    // The idle window's tick, and how long nothing must happen before the timer slows to it:
    // ten wake-ups a second cost about a tenth of what a hundred did, and a frame that arrives
    // without input (a downloaded tile) shows at most this much later.
    static constexpr int kIdleTimerMs = 100;
    static constexpr std::int64_t kIdleAfterMs = 1000;
    // How long the window waits for a frame on its way before it shows the old picture moved:
    // one frame at 60 Hz. A pan's frame usually comes within it, and painting the moved picture
    // meanwhile took the window's thread and the picture's lock from the finishing frame.
    static constexpr std::int64_t kFrameHoldMs = 16;
    // Brings the timer back to kTimerMs and restarts the idle wait.
    void KeepTimerFast();
    // Told whenever the timer's interval changes: the engine's pump, which hands over the tasks
    // that ended (the tiles downloaded), takes the window's pace from the same moment unless
    // pending background work keeps it at the full pace.
    std::function<void()> onPaceChanged;
    // Arrow keys pan by this many pixels.
    static constexpr double kKeyPanPixels = 100;
    // Wheel and key zoom factors: out below or at a zero wheel delta, in above.
    static constexpr double kZoomOutFactor = 0.9;
    static constexpr double kZoomInFactor = 1.1;
    // A vertex of the edited geometry is grabbed within this distance.
    static constexpr double kGrabToleranceMm = 1.5;

    Canvas canvas;
    uiHost host;
    // The side panel's modules; built with the host, activated by CreateListViews.
    CMuTop topModule{&host};
    QTimer timer;

    bool rubberBand = false;
    std::int32_t anchorX = 0;
    std::int32_t anchorY = 0;
    std::int32_t importChoice = 0;
    // The cells of the view at the last snap tracking.
    std::vector<const CellEntry*> viewCells;
    // The edited-object layer, the last of the paint overlays.
    std::shared_ptr<CObjLyr> objLayer;
    // The identify highlight, a render layer: the result chosen in the identify dialog.
    std::shared_ptr<CSelIdentifyLyr> identifyLayer;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Input of any kind keeps the timer fast.
    bool event(QEvent* event) override;

private:
    // Something to show or to track: a frame arrived or is being drawn, the panel asked for a
    // repaint, or a button is held down. A task that ends while the window is idle (a downloaded
    // tile) is handed over by the engine's pump, which keeps the full pace while tasks run, and
    // makes the view dirty, which speeds the window up.
    bool TimerHasWork(bool frameArrived, bool panelAsked) const;
    // A frame is being drawn and the window has waited less than kFrameHoldMs for it since it
    // last painted: the tick leaves the window as it is.
    bool HoldForFrame();

    void RestoreView();
    void InstallChartGestures();
    // A frame other than a layers-only one is still to be drawn.
    bool FullFramePending() const;
    // The mouse point in world metres as the unsnapped cursor.
    void StoreCursor(int x, int y);
    // The scale and cursor read-out in the lower right corner of the panel.
    void AddScaleReadout();

    // Follows the changes of the primary screen of the moment (its old one's are dropped).
    void WatchPrimaryScreen();

    std::vector<QMetaObject::Connection> screenConnections_;
    std::uint64_t fileCallbackId_ = 0;
    bool viewRestored_ = false;  // the first paint restored the saved view
    std::int64_t lastTimerWorkMs_ = 0;  // steady clock: when the timer last had work
    std::int64_t holdingSinceMs_ = -1;  // steady clock: when the frame the window waits for began; -1 none
};

// The one chart window, set by its constructor and cleared by its destructor.
extern CChartView* g_chartView;
// Set until the first paint of the chart window, which restores the saved view.
extern bool g_firstPaint;

}  // namespace Tavrik

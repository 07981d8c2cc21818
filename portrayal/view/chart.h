// The map view of the chart window: the mapping between the world and the window's pixels, the
// two layer lists drawn over the charts, the cell-frame switches, and the links through which the
// one render thread finds the view.
//
// The chart window embeds exactly one view. While attached to the renderer the view sits in the
// chart list and owns a render state (its frame images); the render thread reads its transform
// once per frame under g_renderMutex, and the UI thread changes the transform only under that
// mutex through the operations below. Layer lists and the cell-frame switches change only while
// the view is detached.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>

#include "core/view_transform.h"
#include "portrayal/view/layer_list.h"

namespace Tavrik {

class Canvas;
class ChartRenderState;
struct CellEntry;

class Chart {
public:
    // Detached, dirty, a transform of the default mapping with no size.
    Chart();
    // Detaches, then releases the paint overlays and the render layers.
    ~Chart();
    Chart(const Chart&) = delete;
    Chart& operator=(const Chart&) = delete;

    // Joins (on) or leaves (off) the chart list. Joining makes a fresh render state, so the first
    // frame after it is a full frame from the background colour; leaving frees it. Both change
    // the chart list with the render thread paused when it runs. A view whose render state
    // cannot be made stays detached.
    void AttachToRenderer(bool on);
    bool IsAttached() const noexcept { return attached.load(); }

    // --- View operations: UI thread; under g_renderMutex while the render thread runs; each
    // marks an attached view frame-ready and dirty, drops the frame in progress and wakes the
    // render thread, also when the change itself was refused.
    // Redraw without a change; with `clearFront` the picture is cleared first so the next frame
    // is a full one. Nothing for a detached view.
    void Invalidate(bool clearFront);
    void PanBy(double dx, double dy);
    void ZoomBy(double factor);
    // Zoom keeping the world point under screen point (sx, sy) in place.
    void ZoomAt(double factor, double sx, double sy);
    // Centre on a world point, or on a screen point with `screen`.
    void CenterOn(double x, double y, bool screen);
    void FitRect(const WorldRect& rect, double factor);
    // The display scale denominator at the view's centre, within the snapping of the zoom.
    void SetScale(double denominator);
    // The denominator at a world point (a screen point with `screen`).
    void SetScaleAt(double denominator, double x, double y, bool screen);
    void ShowWholeWorld();

    // Draws the last finished frame, moved or scaled to the current view, then the paint
    // overlays. UI thread; nothing without a canvas or while detached.
    void Paint(Canvas* canvas);

    // Render thread, at the end of the label pass: outlines the catalogue entries that meet the
    // view (coverage areas, else extents), those the frame drew in CHBRN and the others in CHGRN,
    // with their names when `cellNames` is on. Nothing when `cellFrames` is off.
    void DrawCellFrames(const ViewTransform& snapshot, const std::set<const CellEntry*>& drawn);

    ViewTransform transform;
    LayerList renderLayers{this};
    LayerList paintOverlays{this};
    bool cellFrames = true;   // outlines of the visible cells ("MapFrame")
    bool cellNames = false;   // their names at the outlines
    std::int32_t id = 0;      // given by the chart list on attach; 0 while detached
    Chart* previous = nullptr;  // chart list links, not owning
    Chart* next = nullptr;
    std::atomic<bool> attached{false};
    std::unique_ptr<ChartRenderState> renderState;  // null while detached
    std::atomic<bool> dirty{true};       // the frame must be drawn (again)
    std::atomic<bool> frameReady{false};  // the picture to show changed since the last repaint
    std::atomic<bool> webMap{false};      // web maps are drawn under and over the charts
    std::atomic<bool> webMapSwitched{false};  // the online base map was switched at least once
    // Counts the view operations, under g_renderMutex: a frame clears the dirty flag only when
    // no operation came after it took its snapshot, so a change made during a frame is never
    // lost between the frame's last abort check and its end.
    std::uint64_t viewChanges = 0;

private:
    template <typename Change>
    void ChangeView(Change change);
};

// The attached views in attachment order, linked through the views' own fields. Changed only in
// Chart::AttachToRenderer, with the render thread paused when it runs.
struct ChartList {
    // The first attached view gets 10001; numbers are never given twice in a run.
    static constexpr std::int32_t kFirstId = 10001;

    void Append(Chart& chart) noexcept;
    void Remove(Chart& chart) noexcept;

    std::int32_t lastId = kFirstId - 1;
    std::int32_t count = 0;
    Chart* first = nullptr;
    Chart* last = nullptr;
};

ChartList& GetChartList();

// Waits until any render-thread critical section in progress has ended, for code that reads an
// attached view's transform outside the view operations; returns its argument.
Chart* RenderBarrier(Chart* chart);

}  // namespace Tavrik

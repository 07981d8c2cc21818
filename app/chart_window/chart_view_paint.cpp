// The chart window: the 10 ms timer, painting and resizing.
#include <QEvent>
#include <QPaintEvent>
#include <QResizeEvent>

#include <chrono>

#include "app/chart_window/chart_view.h"
#include "app/dialogs/display_config.h"
#include "cloud/workspace_session.h"
#include "overlays/announce_store.h"
#include "overlays/correction_store.h"
#include "overlays/route_store.h"
#include "platform/widgets/modal_state.h"
#include "portrayal/view/render_thread.h"
#include "store/chart_library.h"
#include "store/config_db.h"

namespace Tavrik {

namespace {

// The timer's pace follows the real clock, never the toolkit's clocks, which tests replace.
std::int64_t SteadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// One tick: a modal dialog stops it entirely, a chart still being drawn holds the repaint, and
// otherwise panel requests and finished frames merge into a single update(). The timer's own pace
// is settled last, from what this tick found.
void CChartView::OnTimer()
{
    if (g_modalOpen != 0) {
        return;
    }
    topModule.UpdatePanel();
    // host.redraw is not read on a held tick, so a panel request stays set and is served by the
    // first tick that gets through. The host's own timer still runs meanwhile.
    if (HoldForFrame()) {
        host.OnTimer();
        KeepTimerFast();
        return;
    }
    const bool panelAsked = host.redraw != 0;
    // Cleared before host.OnTimer(), so a request raised in there survives to the next tick
    // instead of being wiped.
    host.redraw = 0;
    bool frameArrived = false;
    for (Chart* view = GetChartList().first; view != nullptr; view = view->next) {
        // The loop does not stop at the first hit, because exchange also consumes the flag: a flag
        // left set on another chart would cause a second repaint on the next tick.
        if (view->IsAttached() && view->frameReady.exchange(false)) {
            frameArrived = true;
        }
    }
    if (frameArrived || panelAsked) {
        update();
    }
    host.OnTimer();
    if (TimerHasWork(frameArrived, panelAsked)) {
        KeepTimerFast();
    } else if (timer.interval() != kIdleTimerMs && SteadyNowMs() - lastTimerWorkMs_ >= kIdleAfterMs) {
        timer.start(kIdleTimerMs);
        if (onPaceChanged) {
            onPaceChanged();
        }
    }
}

// Returns true while an attached chart is dirty, but for no longer than kFrameHoldMs at a stretch.
// With a hold begun at time t, ticks before t + kFrameHoldMs are held, the first one from then on
// passes, and a new hold starts from that moment. A holdingSinceMs_ of -1 means that no hold is
// running.
bool CChartView::HoldForFrame()
{
    bool drawing = false;
    for (const Chart* view = GetChartList().first; view != nullptr; view = view->next) {
        drawing = drawing || (view->IsAttached() && view->dirty.load());
    }
    if (!drawing) {
        holdingSinceMs_ = -1;
        return false;
    }
    const std::int64_t now = SteadyNowMs();
    if (holdingSinceMs_ < 0) {
        holdingSinceMs_ = now;
    }
    if (now - holdingSinceMs_ < kFrameHoldMs) {
        return true;
    }
    holdingSinceMs_ = now;
    return false;
}

// A dirty chart counts as work even after its hold has run out, so a long drawing does not let the
// timer fall to the idle pace before its frame arrives.
bool CChartView::TimerHasWork(bool frameArrived, bool panelAsked) const
{
    if (frameArrived || panelAsked || rubberBand || host.pointerState == uiHost::kPressed ||
        host.pointerState == uiHost::kDragging) {
        return true;
    }
    for (const Chart* view = GetChartList().first; view != nullptr; view = view->next) {
        if (view->IsAttached() && view->dirty.load()) {
            return true;
        }
    }
    return false;
}

void CChartView::KeepTimerFast()
{
    // Noted even when the timer is already fast, since OnTimer measures the idle delay from this
    // moment. A stopped timer is left stopped below, and onPaceChanged runs only when the interval
    // really changes.
    lastTimerWorkMs_ = SteadyNowMs();
    if (timer.interval() != kTimerMs && timer.isActive()) {
        timer.start(kTimerMs);
        if (onPaceChanged) {
            onPaceChanged();
        }
    }
}

// Input, resizing and showing wake the timer before the event is dispatched, so its effects are
// picked up at the fast pace. The event itself is not consumed.
bool CChartView::event(QEvent* event)
{
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::Resize:
        case QEvent::Show:
            KeepTimerFast();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void CChartView::RestoreView()
{
    EnsureCorrectionListLoaded(false);
    EnsureRouteListLoaded(false);
    EnsureAnnounceListLoaded(false);
    WorkspaceSession::Instance();
    const SavedView view = ReadSavedView(g_configDb, GetChartLibrary().Projection());
    chart.CenterOn(view.centerX, view.centerY, false);
    chart.SetScale(view.scale);
    viewRestored_ = true;
}

void CChartView::paintEvent(QPaintEvent*)
{
    if (g_firstPaint) {
        // Cleared before the restore, so a paint triggered from within RestoreView would not start
        // it again.
        g_firstPaint = false;
        RestoreView();
    }
    // A paint ends the current hold; a chart that is still dirty gets a full new one.
    holdingSinceMs_ = -1;
    // Both early returns come before BeginDraw, which keeps it paired with EndDraw.
    if (!canvas.HasTarget() && !canvas.CreateDCTarget()) {
        return;
    }
    if (!canvas.BindDC(this, PixelRect{0, 0, width(), height()})) {
        return;
    }
    canvas.BeginDraw();
    // Under a modal dialog the chart is left out, while the panel is still painted. The rubber
    // band comes last so that it lies over both.
    if (g_modalOpen == 0) {
        chart.Paint(&canvas);
    }
    host.UpdateHover(nullptr);
    host.Paint(&canvas);
    if (rubberBand) {
        canvas.SetStrokeWidth(1.0f);
        canvas.SetStrokeColor(0, 0, 0, 255);
        // Through pixel centres, so the 1-pixel line covers whole pixels.
        canvas.DrawRect(anchorX + 0.5f, anchorY + 0.5f, mouseX + 0.5f, mouseY + 0.5f, Canvas::kStroke);
    }
    canvas.EndDraw();
}

void CChartView::resizeEvent(QResizeEvent*) { Relayout(); }

void CChartView::Relayout()
{
    host.root.frame = RectF{0, 0, static_cast<float>(width()), static_cast<float>(height())};
    host.Layout();
    RenderBarrier(&chart);
    if (chart.transform.width != width() || chart.transform.height != height()) {
        // The same change serves both branches below; they differ only in whether the render
        // thread has to be kept out. Setting frameReady makes the next unheld tick repaint, and
        // dirty marks the chart as having drawing to do.
        const auto resize = [this] {
            chart.transform.width = width();
            chart.transform.height = height();
            if (chart.IsAttached()) {
                chart.frameReady = true;
                chart.dirty = true;
            }
        };
        if (RenderThread::IsRunning()) {
            {
                // The lock covers only the change of size and flags. It is released before the
                // wake-up, so the woken thread does not find the mutex still held here.
                std::lock_guard lock(g_renderMutex);
                resize();
            }
            g_abortFrame = true;
            RenderThread::Wake();
        } else {
            resize();
        }
    }
    update();
}

}  // namespace Tavrik

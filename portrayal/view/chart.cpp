// A map view's lifetime in the chart list, its view operations and its paint.
#include "portrayal/view/chart.h"

#include <new>

#include "portrayal/frames/render_state.h"
#include "portrayal/view/chart_projection.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/view/render_thread.h"
#include "ui/canvas/canvas.h"

namespace Tavrik {

// Links the attached views and turns UI operations into changes the render thread picks up. View
// operations hand a lambda to ChangeView, which runs it under g_renderMutex while that thread
// runs, marks an attached view dirty and wakes the loop, where FindWork then finds it. Paint goes
// the other way, drawing the last finished snapshot through the current transform. The list itself
// changes inside the pause bracket.
ChartList& GetChartList() {
    static ChartList list;
    return list;
}

// Remove does not wind lastId back: after 10001 and 10002, detaching and attaching the second view
// gives it 10003.
void ChartList::Append(Chart& chart) noexcept {
    chart.id = ++lastId;
    chart.previous = last;
    chart.next = nullptr;
    if (last != nullptr) {
        last->next = &chart;
    } else {
        first = &chart;
    }
    last = &chart;
    ++count;
}

// The chart must be in the list: one with null links would be taken for the sole entry and empty
// both first and last.
void ChartList::Remove(Chart& chart) noexcept {
    (chart.previous != nullptr ? chart.previous->next : first) = chart.next;
    (chart.next != nullptr ? chart.next->previous : last) = chart.previous;
    chart.previous = nullptr;
    chart.next = nullptr;
    chart.id = 0;
    --count;
}

Chart* RenderBarrier(Chart* chart) {
    std::lock_guard lock(g_renderMutex);
    return chart;
}

Chart::Chart() {
    // With no area the view is passed over by FindWork until it gets a size.
    transform.width = 0;
    transform.height = 0;
}

Chart::~Chart() {
    AttachToRenderer(false);
    paintOverlays.Clear();
    renderLayers.Clear();
}

void Chart::AttachToRenderer(bool on) {
    if (on == attached) {
        return;
    }
    if (on) {
        renderState.reset(new (std::nothrow) ChartRenderState(*this));
        if (!renderState) {
            return;
        }
        dirty = true;
        frameReady = false;
        WithRenderThreadPaused([this] { GetChartList().Append(*this); });
        // Set last, since FindWork dereferences the renderState of an attached view.
        attached = true;
        return;
    }
    attached = false;
    WithRenderThreadPaused([this] {
        // FindWork stops when it comes round to its starting view, so a cursor left on a removed
        // one could keep it circling.
        if (g_renderCursor == this) {
            g_renderCursor = nullptr;
        }
        GetChartList().Remove(*this);
    });
    // Freed only after the paused removal, because a frame in progress may still draw into it.
    renderState.reset();
}

template <typename Change>
void Chart::ChangeView(Change change) {
    const bool wasAttached = attached;
    const bool threadRuns = RenderThread::IsRunning();
    {
        std::unique_lock lock(g_renderMutex, std::defer_lock);
        if (threadRuns) {
            lock.lock();
        }
        change();
        ++viewChanges;
        if (wasAttached) {
            frameReady = true;
            dirty = true;
        }
    }
    if (threadRuns) {
        // Raised after dirty is set: if the loop resets this flag at its top, the search that
        // follows still sees the change.
        g_abortFrame = true;
        RenderThread::Wake();
    }
}

void Chart::Invalidate(bool clearFront) {
    if (!attached) {
        return;
    }
    ChangeView([&] {
        if (clearFront && renderState) {
            renderState->Clear();
        }
    });
}

void Chart::PanBy(double dx, double dy) {
    ChangeView([&] {
        transform.originX += dx;
        transform.originY += dy;
        transform.KeepWorldInView();
    });
}

void Chart::ZoomBy(double factor) {
    ChangeView([&] { transform.Zoom(factor); });
}

void Chart::ZoomAt(double factor, double sx, double sy) {
    ChangeView([&] {
        double x = 0;
        double y = 0;
        transform.ScreenToWorld(sx, sy, x, y);
        transform.ZoomAbout(factor, x, y);
    });
}

void Chart::CenterOn(double x, double y, bool screen) {
    ChangeView([&] {
        double wx = x;
        double wy = y;
        if (screen) {
            transform.ScreenToWorld(x, y, wx, wy);
        }
        transform.CenterOn(wx, wy);
    });
}

void Chart::FitRect(const WorldRect& rect, double factor) {
    ChangeView([&] { transform.Fit(rect, factor); });
}

void Chart::SetScale(double denominator) {
    ChangeView([&] {
        // The return leaves only the lambda, so a refused scale still counts as a view change and
        // redraws.
        if (denominator < ViewTransform::kMinScale || denominator > ViewTransform::kMaxScale) {
            return;
        }
        const MercatorProjection& projection = GetProjection();
        for (int step = 0; step < ViewTransform::kMaxScaleSteps; ++step) {
            // At 50000 with 25000 wanted the ratio is 2.0. One zoom may land off the target, so
            // the scale is measured again, at most kMaxScaleSteps times.
            const double ratio = transform.DisplayScale(projection, g_pixelSizeMm) / denominator;
            if (ratio > 1.0 - ViewTransform::kScaleTolerance && ratio < 1.0 + ViewTransform::kScaleTolerance) {
                break;
            }
            transform.Zoom(ratio);
        }
    });
}

void Chart::SetScaleAt(double denominator, double x, double y, bool screen) {
    ChangeView([&] {
        double wx = x;
        double wy = y;
        if (screen) {
            transform.ScreenToWorld(x, y, wx, wy);
        }
        transform.SetScaleAt(denominator, wx, wy, GetProjection(), g_pixelSizeMm);
    });
}

void Chart::ShowWholeWorld() {
    ChangeView([&] {
        if (transform.width > 0 && transform.height > 0) {
            transform.Fit(transform.world, 1.0);
        }
    });
}

void Chart::Paint(Canvas* canvas) {
    if (canvas == nullptr || !attached) {
        return;
    }
    ViewTransform current;
    {
        std::lock_guard lock(g_renderMutex);
        // The last frame, moved (same scale) or scaled to follow the view since it was drawn,
        // over the background; a frame moved wholly out of the window leaves the background.
        renderState->DrawScaled(renderState->snapshot, transform, *canvas, ResolveBackgroundColor());
        // Copied under the mutex so that the overlays below draw after its release and do not hold
        // up the render thread.
        current.CopyFrom(transform);
    }
    for (std::int32_t i = 0; i < paintOverlays.Count(); ++i) {
        if (const auto layer = paintOverlays.At(i)) {
            layer->Draw(*canvas, *this, current);
        }
    }
}

}  // namespace Tavrik

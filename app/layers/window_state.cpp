// The chart window as its lower folders see it, and the overlay lists' selections; see
// window_state.h.
#include "app/layers/window_state.h"

#include "core/angles.h"
#include "core/mercator_projection.h"
#include "portrayal/view/chart_projection.h"

namespace Tavrik {

ChartWindow* g_chartWindow = nullptr;

QWidget* ChartWindowWidget() noexcept { return g_chartWindow != nullptr ? g_chartWindow->Widget() : nullptr; }

void ChartWindow::ScreenToWorld(double sx, double sy, double& x, double& y) const
{
    chart.transform.ScreenToWorld(sx, sy, x, y);
}

void ChartWindow::CursorPosition(double& longitude, double& latitude) const
{
    double x = 0;
    double y = 0;
    ScreenToWorld(mouseX, mouseY, x, y);
    GetProjection().Inverse(x, y, longitude, latitude);
    // Beyond the map's east or west edge the pointer is off the world, and the plain inverse
    // gave meridians such as 244 E; the meridian it names is the same one, brought into range.
    longitude = NormalizeLongitude(longitude);
}

FrameSnapshot<PublishedSelection>& CorrectionSelectionSnapshot()
{
    static FrameSnapshot<PublishedSelection> snapshot;
    return snapshot;
}

FrameSnapshot<PublishedSelection>& RouteSelectionSnapshot()
{
    static FrameSnapshot<PublishedSelection> snapshot;
    return snapshot;
}

FrameSnapshot<PublishedSelection>& NoticeSelectionSnapshot()
{
    static FrameSnapshot<PublishedSelection> snapshot;
    return snapshot;
}

}  // namespace Tavrik

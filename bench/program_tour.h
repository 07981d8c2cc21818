// The program's own start for the memory runs: the same application start as vostrafel (its heap
// and pixel reserves first), over an application folder and the tiles of a stand-in, with a tour
// run once the chart window has painted its first completed frame; the window closes after it and
// the program ends as it does.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <functional>
#include <string>
#include <utility>

#include "app/chart_window/chart_view.h"
#include "app/shell/application.h"
#include "core/large_page_heap.h"
#include "net/online_map_sources.h"
#include "portrayal/view/engine_setup.h"
#include "ui/canvas/pixel_reserve.h"

namespace TavrikBench {

// Watches the chart window's paints: the first one that shows a completed frame starts the tour.
class FirstFrameWatch : public QObject {
public:
    explicit FirstFrameWatch(std::function<void()> tour) : tour_(std::move(tour)) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        using Tavrik::g_chartView;
        if (started_ || event->type() != QEvent::Paint || object != g_chartView) return false;
        const Tavrik::Chart& chart = g_chartView->chart;
        if (chart.dirty.load() || chart.transform.width <= 0) return false;
        started_ = true;
        QTimer::singleShot(0, [this] {
            tour_();
            if (QWidget* window = QApplication::activeModalWidget()) window->close();
        });
        return false;
    }

private:
    std::function<void()> tour_;
    bool started_ = false;
};

// Runs the program over the application folder in `root` with the stand-in's tiles on `tilePort`;
// its exit status.
inline int RunProgramWithTour(int argc, char** argv, const std::string& root, int tilePort, std::function<void()> tour)
{
    using namespace Tavrik;
    // The program's own start (app/main.cpp), before any thread.
    ReserveLargePageHeap(kProgramHeapReserveBytes);
    PixelReserve::Start(FirstFrameBufferSizes());
    QApplication application(argc, argv);
    FirstFrameWatch watch(std::move(tour));
    application.installEventFilter(&watch);
    g_tileServiceHosts.port = tilePort;
    CVostrafelApp::Options options;
    options.rootFolder = root;
    options.lockPath = root + "/vostrafel.lock";
    CVostrafelApp theApp(options);
    theApp.InitInstance();
    return theApp.ExitInstance();
}

}  // namespace TavrikBench

// The program as it starts, for the start-up benchmark: the same application start as vostrafel,
// over the application folder in <root> and the tiles and storage of a stand-in on <tile port>. It writes one
// line, "frame", to standard output when the chart window first paints a completed frame, then
// closes its window and ends as the program does.
//
//   window_start_run <root> <tile port>
#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/chart_window/chart_view.h"
#include "app/shell/application.h"
#include "core/large_page_heap.h"
#include "net/online_map_sources.h"
#include "net/service_call.h"
#include "portrayal/view/engine_setup.h"
#include "ui/canvas/pixel_reserve.h"

namespace {

// Watches the chart window's paints: the first one that shows a completed frame is reported.
class FirstFrameWatch : public QObject {
protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (reported_ || event->type() != QEvent::Paint || object != Tavrik::g_chartView) return false;
        const Tavrik::Chart& chart = Tavrik::g_chartView->chart;
        if (chart.dirty.load() || chart.transform.width <= 0) return false;
        reported_ = true;
        // After this paint has reached the window.
        QTimer::singleShot(0, [] {
            std::puts("frame");
            std::fflush(stdout);
            if (QWidget* window = QApplication::activeModalWidget()) window->close();
        });
        return false;
    }

private:
    bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_start_run <root> <tile port>\n");
        return 2;
    }
    // The program's own start, before any thread.
    Tavrik::ReserveLargePageHeap(Tavrik::kProgramHeapReserveBytes);
    Tavrik::PixelReserve::Start(Tavrik::FirstFrameBufferSizes());
    QApplication application(argc, argv);
    FirstFrameWatch watch;
    application.installEventFilter(&watch);
    Tavrik::g_tileServiceHosts.port = std::atoi(argv[2]);
    Tavrik::g_cloudServicePort = static_cast<std::uint16_t>(std::atoi(argv[2]));
    Tavrik::CVostrafelApp::Options options;
    options.rootFolder = argv[1];
    options.lockPath = std::string(argv[1]) + "/vostrafel.lock";
    Tavrik::CVostrafelApp theApp(options);
    theApp.InitInstance();
    return theApp.ExitInstance();
}

// The program as it starts, for the memory soak: the same application start as vostrafel, over
// the application folder in <root> (the 50 cells peak_memory_bench catalogues there) and the tiles
// of a stand-in on <tile port>. From its first completed frame on, for <minutes>, it does what a
// user does in a working day, in a fixed order with pauses of a user's length between the steps:
// pans by the arrow keys and by left drags, turns of the wheel, goes to another cell (every
// catalogued cell in turn, as a double tap in the chart list does) and switches the side panel's
// module, and now and then leaves the view at rest for a few seconds. Once a minute it writes
//
//   minute <n> rss_kb=<resident> hwm_kb=<peak resident> heap_kb=<heap in use>
//
// after a line of the large holders (see memory_holders.h), then closes its window and ends as
// the program does. The resident size is read as it is, the allocator's free pages not given back
// first: what a user's system sees.
//
//   memory_soak_run <root> <tile port> <minutes>
#include <QApplication>
#include <QTest>
#include <QThread>
#include <QWheelEvent>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/chart_window/chart_view.h"
#include "app/modules/mu_top.h"
#include "bench/memory_holders.h"
#include "bench/program_tour.h"
#include "portrayal/view/update_and_redraw.h"
#include "store/chart_library.h"
#include "store/workspace_link.h"

namespace {

using namespace Tavrik;
using namespace TavrikBench;
using Clock = std::chrono::steady_clock;

// A user's pace: a short look between steps of one gesture, a longer one between gestures, and
// now and then a rest long enough for the window to go idle (it does after a second).
constexpr int kStepPauseMs = 30;
constexpr int kGesturePauseMs = 400;
constexpr int kRestMs = 3000;
// The gestures of one round, each as large as a hand makes it.
constexpr int kKeyPresses = 12;
constexpr int kDragSteps = 30;
constexpr int kDragStepPixels = 20;
constexpr int kWheelTurns = 4;

// Runs the event loop for `ms`, as the program's own loop would.
void Wait(int ms)
{
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

void KeyPan(Qt::Key key)
{
    for (int i = 0; i < kKeyPresses; ++i) {
        QTest::keyClick(g_chartView, key);
        Wait(kStepPauseMs);
    }
}

void DragPan(int sign)
{
    const QSize size = g_chartView->size();
    QPoint at(size.width() / 2 - sign * kDragSteps * kDragStepPixels / 2, size.height() / 2);
    QTest::mousePress(g_chartView, Qt::LeftButton, Qt::NoModifier, at);
    for (int i = 0; i < kDragSteps; ++i) {
        at.rx() += sign * kDragStepPixels;
        QTest::mouseMove(g_chartView, at);
        Wait(kStepPauseMs / 2);
    }
    QTest::mouseRelease(g_chartView, Qt::LeftButton, Qt::NoModifier, at);
}

void WheelZoom(int delta)
{
    const QPoint centre(g_chartView->width() / 2 + 37, g_chartView->height() / 2 - 23);
    for (int i = 0; i < kWheelTurns; ++i) {
        QWheelEvent event(centre, g_chartView->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(g_chartView, &event);
        Wait(kGesturePauseMs / 2);
    }
}

void Sample(int minute)
{
    const std::string stage = "minute-" + std::to_string(minute);
    ReportHolders(stage.c_str());
    const Memory memory = MeasureMemory();
    std::printf("minute %d rss_kb=%ld hwm_kb=%ld heap_kb=%ld\n", minute, memory.rssKb, memory.hwmKb, memory.heapKb);
    std::fflush(stdout);
}

void Soak(int minutes)
{
    // The catalogue, as a workspace whose file list holds it loads it.
    UpdateAndRedrawAll([] { ReloadChartCatalog(); });
    std::vector<WorldRect> cells;
    for (const auto& [name, entry] : GetChartLibrary().Entries()) {
        cells.push_back({entry->extent[0], entry->extent[1], entry->extent[2], entry->extent[3]});
    }
    const auto start = Clock::now();
    int sampled = -1;
    for (std::size_t round = 0;; ++round) {
        const int minute = static_cast<int>(std::chrono::duration_cast<std::chrono::minutes>(Clock::now() - start).count());
        if (minute > sampled) {
            Sample(minute);
            sampled = minute;
        }
        if (minute >= minutes) break;
        if (!cells.empty()) g_chartView->chart.FitRect(cells[round % cells.size()], 1.0);
        Wait(kGesturePauseMs);
        g_chartView->topModule.OnTab(static_cast<std::int32_t>(round % 4));
        Wait(kGesturePauseMs);
        KeyPan(round % 2 == 0 ? Qt::Key_Right : Qt::Key_Left);
        KeyPan(round % 3 == 0 ? Qt::Key_Up : Qt::Key_Down);
        Wait(kGesturePauseMs);
        DragPan(round % 2 == 0 ? 1 : -1);
        Wait(kGesturePauseMs);
        WheelZoom(round % 2 == 0 ? 120 : -120);
        WheelZoom(round % 2 == 0 ? -120 : 120);
        Wait(round % 3 == 0 ? kRestMs : kGesturePauseMs);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: memory_soak_run <root> <tile port> <minutes>\n");
        return 2;
    }
    const int minutes = std::atoi(argv[3]);
    return RunProgramWithTour(argc, argv, argv[1], std::atoi(argv[2]), [minutes] { Soak(minutes); });
}

// The chart window as a user meets it, on Qt's offscreen platform at 1920 x 1080: the time from
// the start of the engine to the first frame on screen, the frames of a pan of one screen's
// width by arrow keys and by a left drag over the NOAA cell US4MD81M and the road map, and the
// processor time an idle window costs.
//
// The cell is converted once with the stand-in's rules; the stand-in also serves the tiles.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/chart_window/chart_view.h"
#include "app/shell/engine_runtime.h"
#include "app/shell/main_dialog.h"
#include "core/task_manager.h"
#include "net/online_map_sources.h"
#include "net/web_map.h"
#include "portrayal/view/update_and_redraw.h"
#include "store/chart_library.h"
#include "store/config_db.h"
#include "tests/s57/converted_cells.h"

namespace {

using namespace Tavrik;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
const std::string kCell = "US4MD81M";
constexpr double kLongitude = -76.46;
constexpr double kLatitude = 38.97;
constexpr double kScale = 20000;
constexpr std::chrono::seconds kFrameTimeout{60};

std::string CellPath() { return std::string(TAVRIK_SHARED_DATA) + "/s57/noaa_US4MD81M/US4MD81M.000"; }

double Ms(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

void EnsureApplication()
{
    if (QCoreApplication::instance() != nullptr) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "window_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

RuntimeEnvironment Environment(const std::filesystem::path& folder)
{
    RuntimeEnvironment environment;
    environment.executableFolder = folder.string() + "/";
    environment.deviceId = [] { return std::string("0123456789ABCDEF"); };
    return environment;
}

// Pumps events until the view has no frame to draw and no tile to wait for.
bool Settle(CChartView& view)
{
    const auto deadline = Clock::now() + kFrameTimeout;
    int quiet = 0;
    while (Clock::now() < deadline) {
        QTest::qWait(10);
        const bool busy = view.chart.dirty.load() || TaskManager::Instance().HasTask(kWebMapTaskType, 0);
        quiet = busy ? 0 : quiet + 1;
        if (quiet >= 10) return true;
    }
    return false;
}

// Waits for the frame of the last view change to finish and reach the screen; its time from
// `start`.
double FrameMs(CChartView& view, Clock::time_point start)
{
    while (view.chart.dirty.load() && Clock::now() - start < kFrameTimeout) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    view.repaint();
    return Ms(Clock::now() - start);
}

// The engine with the NOAA cell in its workspace mirror and the stand-in's tiles, and a main
// window of 1920 x 1080 on the cell.
class WindowOnCell {
public:
    WindowOnCell() : folder_(std::filesystem::temp_directory_path() / ("window_bench_" + std::to_string(getpid())))
    {
        EnsureApplication();
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        if (!tiles_.Started() || !InitRuntime("Tavrik.Editor", folder_.string(), Environment(folder_))) return;
        g_tileServiceHosts.port = tiles_.Port();
        const std::filesystem::path data = folder_ / "Tavrik.Editor" / "data";
        if (!TavrikTest::ConvertCellsWithStandin({{CellPath(), kCell}}, data) ||
            !std::filesystem::exists(data / (kCell + ".oec")))
            return;
        bool added = false;
        UpdateAndRedrawAll([&] {
            added = GetChartLibrary().AddOecCell(kCell) != nullptr && GetChartLibrary().SaveCatalog();
        });
        if (!added) return;
        dialog_ = std::make_unique<CVostrafelDlg>();
        dialog_->OnInitDialog();
        dialog_->showNormal();
        dialog_->resize(kWidth, kHeight);
        if (!QTest::qWaitForWindowExposed(dialog_.get())) return;
        double x = 0;
        double y = 0;
        GetChartLibrary().Projection().Forward(kLongitude, kLatitude, x, y);
        View().chart.CenterOn(x, y, false);
        View().chart.SetScale(kScale);
        ready_ = Settle(View());
    }

    ~WindowOnCell()
    {
        dialog_.reset();
        ShutdownRuntime();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    bool Ready() const noexcept { return ready_; }
    CChartView& View() { return dialog_->ChartView(); }

private:
    std::filesystem::path folder_;
    Testing::StandinProcess tiles_;
    std::unique_ptr<CVostrafelDlg> dialog_;
    bool ready_ = false;
};

void ReportFrames(benchmark::State& state, std::vector<double>& frames)
{
    std::sort(frames.begin(), frames.end());
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["median_ms"] = frames[frames.size() / 2];
    state.counters["max_ms"] = frames.back();
}

void BM_StartToFirstFrame(benchmark::State& state)
{
    EnsureApplication();
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("window_bench_start_" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        state.ResumeTiming();
        if (!InitRuntime("Tavrik.Editor", folder.string(), Environment(folder))) {
            state.SkipWithError("the engine did not start");
            break;
        }
        g_firstPaint = true;
        auto dialog = std::make_unique<CVostrafelDlg>();
        dialog->OnInitDialog();
        dialog->showNormal();
        dialog->resize(kWidth, kHeight);
        const auto start = Clock::now();
        FrameMs(dialog->ChartView(), start);
        state.PauseTiming();
        dialog.reset();
        ShutdownRuntime();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

WindowOnCell& Prepared()
{
    static WindowOnCell window;
    return window;
}

void BM_KeyPanOneScreenWidth(benchmark::State& state)
{
    WindowOnCell& window = Prepared();
    if (!window.Ready()) {
        state.SkipWithError("the NOAA cell, the stand-in or the window is not there");
        return;
    }
    std::vector<double> frames;
    int direction = 0;
    for (auto _ : state) {
        const Qt::Key key = direction++ % 2 == 0 ? Qt::Key_Right : Qt::Key_Left;
        for (int moved = 0; moved < kWidth; moved += 100) {
            const auto start = Clock::now();
            QTest::keyClick(&window.View(), key);
            frames.push_back(FrameMs(window.View(), start));
        }
    }
    ReportFrames(state, frames);
}
BENCHMARK(BM_KeyPanOneScreenWidth)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

void BM_DragPanOneScreenWidth(benchmark::State& state)
{
    WindowOnCell& window = Prepared();
    if (!window.Ready()) {
        state.SkipWithError("the NOAA cell, the stand-in or the window is not there");
        return;
    }
    // A hand's drag: 20-pixel steps, one frame each.
    constexpr int kStep = 20;
    std::vector<double> frames;
    int direction = 0;
    for (auto _ : state) {
        const int sign = direction++ % 2 == 0 ? -1 : 1;
        QPoint at(kWidth / 2 - sign * kWidth / 2 + sign * 10, kHeight / 2);
        at.setX(std::clamp(at.x(), 5, kWidth - 5));
        QTest::mousePress(&window.View(), Qt::LeftButton, Qt::NoModifier, at);
        for (int moved = 0; moved < kWidth - 20; moved += kStep) {
            at.rx() += sign * kStep;
            const auto start = Clock::now();
            QTest::mouseMove(&window.View(), at);
            // The moves within the drag threshold pan nothing and draw no frame.
            if (window.View().chart.dirty.load()) frames.push_back(FrameMs(window.View(), start));
        }
        QTest::mouseRelease(&window.View(), Qt::LeftButton, Qt::NoModifier, at);
    }
    ReportFrames(state, frames);
}
BENCHMARK(BM_DragPanOneScreenWidth)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

// Processor time of the idle window: both 10 ms timers tick, nothing changes.
void BM_IdleWindowCpu(benchmark::State& state)
{
    WindowOnCell& window = Prepared();
    if (!window.Ready() || !Settle(window.View())) {
        state.SkipWithError("the window is not there");
        return;
    }
    constexpr int kIdleMs = 3000;
    double share = 0;
    for (auto _ : state) {
        const double cpu = ProcessCpuSeconds();
        const auto start = Clock::now();
        QTest::qWait(kIdleMs);
        share = (ProcessCpuSeconds() - cpu) / std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["cpu_percent_of_one_core"] = share * 100;
}
BENCHMARK(BM_IdleWindowCpu)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

// The chart window as a user meets it, on Qt's offscreen platform at 1920 x 1080: the time from
// the launch of the program (and from the start of the engine in a running process) to the
// first frame on screen, the frames of a pan of one screen's
// width by arrow keys and by a left drag over the NOAA cell US4MD81M and the road map, the first
// full frame after a turn of the wheel, and the processor time an idle window costs (also with a
// chart in view whose file the program may not read).
//
// The cell is converted once with the stand-in's rules; the stand-in also serves the tiles.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QTest>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/chart_window/chart_view.h"
#include "app/dialogs/display_config.h"
#include "app/shell/engine_runtime.h"
#include "app/shell/main_dialog.h"
#include "cloud/file_list_record.h"
#include "cloud/storage_client.h"
#include "cloud/workspace_session.h"
#include "core/byte_buffer.h"
#include "core/task_manager.h"
#include "net/online_map_sources.h"
#include "net/web_map.h"
#include "platform/widgets/message_box.h"
#include "portrayal/view/engine_setup.h"
#include "portrayal/view/update_and_redraw.h"
#include "store/chart_library.h"
#include "store/config_db.h"
#include "store/data_file.h"
#include "store/lst_file.h"
#include "tests/s57/converted_cells.h"
#include "tests/support/paint_counter.h"
#include "ui/canvas/pixel_reserve.h"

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

// A user looks at the view before panning it: its frame done and its web-map tiles in, then a
// second more, in which the render thread draws the chart tiles around the view.
bool Rest(CChartView& view)
{
    if (!Settle(view)) return false;
    QTest::qWait(1000);
    return true;
}

// Waits for the frame of the last view change to finish and reach the screen; its time from
// `start`. The window's thread sleeps between events, as it does in its event loop: polling
// without a pause kept the render thread, woken on this thread's processor, waiting for it (5 to
// 6 ms on a pan's first frame).
double FrameMs(CChartView& view, Clock::time_point start)
{
    while (view.chart.dirty.load() && Clock::now() - start < kFrameTimeout) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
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
        // As the program does at its start.
        PixelReserve::Start(FirstFrameBufferSizes());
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
    std::filesystem::path DataFolder() const { return folder_ / "Tavrik.Editor" / "data"; }

private:
    std::filesystem::path folder_;
    Testing::StandinProcess tiles_;
    std::unique_ptr<CVostrafelDlg> dialog_;
    bool ready_ = false;
};

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

double UiThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

// Processor time of the threads other than this one (the UI thread, which waits for the frame
// polling): the render thread and the drawing's workers.
double DrawingCpuSeconds() { return ProcessCpuSeconds() - UiThreadCpuSeconds(); }

// The frames of a pan: wall time, and the processor time the drawing took meanwhile, which a
// loaded machine inflates far less than the wall time.
class FrameTimes {
public:
    void Start()
    {
        start_ = Clock::now();
        cpuStart_ = DrawingCpuSeconds();
    }
    void Stop(CChartView& view)
    {
        wall_.push_back(FrameMs(view, start_));
        cpu_.push_back((DrawingCpuSeconds() - cpuStart_) * 1000);
    }
    // Ends a pass of the pan. The first pass of a process's first pan goes over web-map ground not
    // downloaded yet; the later ones go back and forth over ground seen.
    void EndPass()
    {
        if (firstPass_ == 0) firstPass_ = wall_.size();
    }
    void Report(benchmark::State& state)
    {
        if (wall_.empty()) return;
        if (firstPass_ > 0) {
            const auto slow = [](auto from, auto to) {
                return static_cast<double>(std::count_if(from, to, [](double ms) { return ms > 16.0; }));
            };
            const auto firstPassEnd = wall_.begin() + static_cast<std::ptrdiff_t>(firstPass_);
            state.counters["over_16ms_first_pass"] = slow(wall_.begin(), firstPassEnd);
            state.counters["over_16ms_later_passes"] = slow(firstPassEnd, wall_.end());
        }
        std::sort(wall_.begin(), wall_.end());
        std::sort(cpu_.begin(), cpu_.end());
        state.counters["frames"] = static_cast<double>(wall_.size());
        state.counters["median_ms"] = wall_[wall_.size() / 2];
        state.counters["max_ms"] = wall_.back();
        state.counters["over_16ms"] =
            static_cast<double>(wall_.end() - std::upper_bound(wall_.begin(), wall_.end(), 16.0));
        state.counters["drawing_cpu_median_ms"] = cpu_[cpu_.size() / 2];
        state.counters["drawing_cpu_max_ms"] = cpu_.back();
    }

private:
    Clock::time_point start_;
    double cpuStart_ = 0;
    std::size_t firstPass_ = 0;
    std::vector<double> wall_;
    std::vector<double> cpu_;
};

// An overlay store of `records` lines of `vertices` points each, as a working user's corrections
// or routes.
bool WriteOverlayStore(const std::filesystem::path& path, int records, int vertices)
{
    LstFile store;
    if (!store.Create(path.string()) || !store.Begin()) return false;
    DataLayer* layer = store.Layer();
    const FieldSet& fields = *layer->GetFields();
    std::string legs = "[";
    for (int i = 0; i < vertices; ++i) legs += std::string(i ? "," : "") + R"({"maxv":12,"xte":50,"tgname":""})";
    legs += "]";
    for (int record = 0; record < records; ++record) {
        std::vector<std::uint8_t> geometry;
        for (int i = 0; i < vertices; ++i) {
            AppendLE(geometry, static_cast<std::int32_t>(-851000000 + record * 1000 + i * 100));
            AppendLE(geometry, static_cast<std::int32_t>(472000000 + i * 100));
        }
        if (!layer->BeginInsert() || !layer->SetInt(fields.IndexOf("OrderNumber"), record + 1) ||
            !layer->SetText(fields.IndexOf("Name"), "Line " + std::to_string(record)) ||
            !layer->SetInt(fields.IndexOf("PRIM"), 2) || !layer->SetBlob(fields.IndexOf("GEOM"), geometry) ||
            !layer->SetInt64(fields.IndexOf("Last"), 1700000000) || !layer->SetText(fields.IndexOf("Json"), legs) ||
            layer->WriteRow() == 0)
            return false;
    }
    return store.Commit();
}

// Names the workspace "bench" and records the catalogue, the cell and three overlay stores as its
// files in sync, with their sizes and hashes, as a synchronised copy of a workspace holds them.
bool RecordWorkspaceCopy(const std::filesystem::path& data)
{
    const std::vector<std::pair<std::string, int>> stores = {
        {"correct.lst", 2000}, {"route.lst", 400}, {"announce.lst", 200}};
    for (const auto& [name, records] : stores)
        if (!WriteOverlayStore(data / name, records, 60)) return false;
    std::vector<WorkspaceFileEntry> files;
    for (const std::string& name :
         std::vector<std::string>{"cells.cat", kCell + ".oec", "correct.lst", "route.lst", "announce.lst"}) {
        const std::vector<std::uint8_t> bytes = ReadDataFile((data / name).string());
        if (bytes.empty()) return false;
        files.push_back(WorkspaceFileEntry{name, StorageHash(bytes.data(), bytes.size()),
                                           static_cast<std::int32_t>(bytes.size()), 1700000000, "0123456789ABCDEF",
                                           InSync});
    }
    std::vector<std::uint8_t> record;
    return WriteFileList(files, WorkspaceEditData{}, record) && g_configDb.SetConfigText(kWorkspaceNameKey, "bench") &&
           g_configDb.SetConfigBlob(kFileListKey, record.data(), static_cast<std::int32_t>(record.size()));
}

// An application folder under `root` with the cell catalogued and the view on it saved, as a
// user who worked there yesterday leaves it; false when the cell cannot be converted. With
// `workspaceCopy` the folder is a workspace's copy in sync (RecordWorkspaceCopy), whose files the
// start compares with the workspace's as it loads them.
bool PrepareApplicationFolder(const std::filesystem::path& root, bool workspaceCopy)
{
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    if (!InitRuntime("Tavrik.Editor", root.string(), Environment(root))) return false;
    const std::filesystem::path data = root / "Tavrik.Editor" / "data";
    bool added = TavrikTest::ConvertCellsWithStandin({{CellPath(), kCell}}, data) &&
                 std::filesystem::exists(data / (kCell + ".oec"));
    if (added) {
        UpdateAndRedrawAll([&] {
            added = GetChartLibrary().AddOecCell(kCell) != nullptr && GetChartLibrary().SaveCatalog();
        });
    }
    if (added && workspaceCopy) added = RecordWorkspaceCopy(data);
    SavedView view;
    view.scale = kScale;
    GetChartLibrary().Projection().Forward(kLongitude, kLatitude, view.centerX, view.centerY);
    StoreView(g_configDb, view);
    ShutdownRuntime();
    return added;
}

// Launches the program's start (window_start_run) and returns the time from the launch to the
// line it writes after its first completed frame; negative when it fails.
double LaunchToFirstFrameMs(const std::filesystem::path& root, int tilePort)
{
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string rootText = root.string();
    const std::string portText = std::to_string(tilePort);
    char* arguments[] = {const_cast<char*>(WINDOW_START_RUN), const_cast<char*>(rootText.c_str()),
                         const_cast<char*>(portText.c_str()), nullptr};
    // The offscreen platform with one screen of the benchmark's size, which the maximised window
    // fills.
    const std::filesystem::path screens = root / "screens.json";
    std::ofstream(screens) << R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": )" << kWidth
                           << R"(, "height": )" << kHeight << R"(, "logicalDpi": 96}]})";
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.string()).c_str(), 1);
    const auto start = Clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, WINDOW_START_RUN, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return -1;
    }
    std::string line;
    char c = 0;
    while (line != "frame" && ::read(out[0], &c, 1) == 1) {
        if (c != '\n') line += c;
    }
    const double ms = Ms(Clock::now() - start);
    ::close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return line == "frame" && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// From the launch of the program to its first completed frame of the base map and the cell, at
// the view saved by the last run: what a user waits for after starting it. With the argument 1 the
// folder is a workspace's copy in sync (the workspace itself is not provisioned on the stand-in, so
// its list stays as recorded): the start compares the catalogue, the overlay stores and the cell
// with the file list's sizes and hashes.
void BM_ProcessStartToFirstFrame(benchmark::State& state)
{
    EnsureApplication();
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("window_bench_process_" + std::to_string(getpid()));
    Testing::StandinProcess tiles;
    if (!tiles.Started() || !PrepareApplicationFolder(root, state.range(0) != 0)) {
        state.SkipWithError("the NOAA cell or the stand-in is not there");
        std::filesystem::remove_all(root);
        return;
    }
    std::vector<double> starts;
    for (auto _ : state) {
        const double ms = LaunchToFirstFrameMs(root, tiles.Port());
        if (ms < 0) {
            state.SkipWithError("the program did not draw its first frame and end cleanly");
            break;
        }
        starts.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    if (!starts.empty()) {
        std::sort(starts.begin(), starts.end());
        state.counters["median_ms"] = starts[starts.size() / 2];
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_ProcessStartToFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// From the start of the engine in a process that runs already to the first frame: the share of
// the start that is the program's own work.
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
    if (!window.Ready() || !Rest(window.View())) {
        state.SkipWithError("the NOAA cell, the stand-in or the window is not there");
        return;
    }
    FrameTimes frames;
    int direction = 0;
    for (auto _ : state) {
        const Qt::Key key = direction++ % 2 == 0 ? Qt::Key_Right : Qt::Key_Left;
        for (int moved = 0; moved < kWidth; moved += 100) {
            frames.Start();
            QTest::keyClick(&window.View(), key);
            frames.Stop(window.View());
        }
        frames.EndPass();
    }
    frames.Report(state);
}
BENCHMARK(BM_KeyPanOneScreenWidth)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

void BM_DragPanOneScreenWidth(benchmark::State& state)
{
    WindowOnCell& window = Prepared();
    if (!window.Ready() || !Rest(window.View())) {
        state.SkipWithError("the NOAA cell, the stand-in or the window is not there");
        return;
    }
    // A hand's drag: 20-pixel steps, one frame each.
    constexpr int kStep = 20;
    FrameTimes frames;
    int direction = 0;
    for (auto _ : state) {
        const int sign = direction++ % 2 == 0 ? -1 : 1;
        QPoint at(kWidth / 2 - sign * kWidth / 2 + sign * 10, kHeight / 2);
        at.setX(std::clamp(at.x(), 5, kWidth - 5));
        QTest::mousePress(&window.View(), Qt::LeftButton, Qt::NoModifier, at);
        for (int moved = 0; moved < kWidth - 20; moved += kStep) {
            at.rx() += sign * kStep;
            frames.Start();
            QTest::mouseMove(&window.View(), at);
            // The moves within the drag threshold pan nothing and draw no frame.
            if (window.View().chart.dirty.load()) frames.Stop(window.View());
        }
        QTest::mouseRelease(&window.View(), Qt::LeftButton, Qt::NoModifier, at);
        frames.EndPass();
    }
    frames.Report(state);
}
BENCHMARK(BM_DragPanOneScreenWidth)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

// The time from a turn of the wheel to its first full frame: each turn zooms to a scale not drawn
// before (in by 1.1, out by 0.9, so the scale never returns), so every frame draws all its tiles.
void BM_WheelZoomFirstFullFrame(benchmark::State& state)
{
    WindowOnCell& window = Prepared();
    if (!window.Ready() || !Settle(window.View())) {
        state.SkipWithError("the NOAA cell, the stand-in or the window is not there");
        return;
    }
    FrameTimes frames;
    int turn = 0;
    const QPoint centre(kWidth / 2, kHeight / 2);
    for (auto _ : state) {
        const int delta = turn++ % 2 == 0 ? 120 : -120;
        QWheelEvent event(centre, window.View().mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        frames.Start();
        QApplication::sendEvent(&window.View(), &event);
        frames.Stop(window.View());
        // Web map tiles of the new zoom level arrive meanwhile: the next turn starts from a
        // finished view.
        Settle(window.View());
    }
    frames.Report(state);
}
BENCHMARK(BM_WheelZoomFirstFullFrame)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

// The times the UI thread went to sleep and woke again.
long UiThreadWakeUps()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// Processor time of the idle window over 3 s, once its timers have slowed down.
void MeasureIdle(benchmark::State& state, WindowOnCell& window)
{
    const auto deadline = Clock::now() + kFrameTimeout;
    while (window.View().timer.interval() != CChartView::kIdleTimerMs && Clock::now() < deadline) {
        QTest::qWait(CChartView::kIdleTimerMs);
    }
    constexpr int kIdleMs = 3000;
    double share = 0;
    double wakeUps = 0;
    test::PaintCounter counter(&window.View());
    for (auto _ : state) {
        const double cpu = ProcessCpuSeconds();
        const auto start = Clock::now();
        // The program's own event loop, which sleeps between events (QTest::qWait polls).
        QEventLoop loop;
        const long switches = UiThreadWakeUps();
        QTimer::singleShot(kIdleMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        share = (ProcessCpuSeconds() - cpu) / seconds;
        wakeUps = (UiThreadWakeUps() - switches) / seconds;
    }
    state.counters["cpu_percent_of_one_core"] = share * 100;
    state.counters["paints"] = counter.paints;
    state.counters["ui_wakeups_per_s"] = wakeUps;
}

// Processor time of the idle window: nothing changes, and its timers have slowed down.
void BM_IdleWindowCpu(benchmark::State& state)
{
    WindowOnCell& window = Prepared();
    if (!window.Ready() || !Settle(window.View())) {
        state.SkipWithError("the window is not there");
        return;
    }
    MeasureIdle(state, window);
}
BENCHMARK(BM_IdleWindowCpu)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// While it lives, the process reads files as an ordinary user does: root gives up its right to
// read any file (its effective user becomes nobody, in every thread, which keeps the right to take
// it back); an ordinary user has no such right to give up.
class OrdinaryUserRights {
public:
    OrdinaryUserRights() : dropped_(geteuid() == 0 && seteuid(kNobody) == 0) {}
    ~OrdinaryUserRights()
    {
        if (dropped_) seteuid(0);
    }
    OrdinaryUserRights(const OrdinaryUserRights&) = delete;
    OrdinaryUserRights& operator=(const OrdinaryUserRights&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    bool dropped_;
};

// The same with a second chart over the first in view, whose file the user may not read (its mode
// 000): the window idles as it does without it.
void BM_IdleWindowCpuWithUnreadableChart(benchmark::State& state)
{
    WindowOnCell& window = Prepared();
    if (!window.Ready() || !Settle(window.View())) {
        state.SkipWithError("the window is not there");
        return;
    }
    const std::string name = "UNREAD01";
    const std::filesystem::path path = window.DataFolder() / (name + ".oec");
    std::filesystem::copy_file(window.DataFolder() / (kCell + ".oec"), path,
                               std::filesystem::copy_options::overwrite_existing);
    bool added = false;
    UpdateAndRedrawAll([&] { added = GetChartLibrary().AddOecCell(name) != nullptr; });
    chmod(path.c_str(), 0);
    // What the window tells the user meanwhile is counted, not shown.
    int told = 0;
    const MessageAnswerer shown = SetMessageAnswerer([&told](MessageKind, const std::string&) {
        ++told;
        return true;
    });
    {
        const OrdinaryUserRights ordinary;
        // Opened again from now on, as a user's next start would.
        UpdateAndRedrawAll([&] { NotifyChartFileChanged(kChartFileCell, name); });
        const int readable = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (readable >= 0) ::close(readable);
        if (!added || readable >= 0 || !Settle(window.View())) {
            state.SkipWithError("the chart could not be added and made unreadable");
        } else {
            MeasureIdle(state, window);
            state.counters["messages"] = told;
        }
    }
    SetMessageAnswerer(shown);
    chmod(path.c_str(), 0644);
    UpdateAndRedrawAll([&] { GetChartLibrary().RemoveCell(name); });
    std::filesystem::remove(path);
}
BENCHMARK(BM_IdleWindowCpuWithUnreadableChart)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

// The window's transfers, timed as a user waits for them in the real main window on Qt's offscreen
// platform, whose own timer pumps the engine: the AutoCAD import of a drawing of 20,000 circles in
// degrees (1.2 MB, converted into an auxiliary chart of some 18 MB that comes down in over a
// thousand blocks), from the click on 导入 to "数据导入完毕！", and a 同步 that uploads that chart,
// changed again before each, from its command to "同步成功！". Each starts from a window at rest,
// its timers at their idle pace, as a user's window is while the import dialog is filled in. One
// stand-in serves the workspace "demo" (edited as "editor"), the conversion and the tiles.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/chart_window/chart_view.h"
#include "app/dialogs/dlg_import_dwg.h"
#include "app/shell/engine_runtime.h"
#include "app/shell/main_dialog.h"
#include "auxdata/service_hosts.h"
#include "cloud/storage_client.h"
#include "cloud/unlisted_charts.h"
#include "cloud/workspace_session.h"
#include "net/online_map_sources.h"
#include "net/service_call.h"
#include "platform/widgets/message_box.h"
#include "portrayal/view/engine_setup.h"
#include "store/config_db.h"
#include "tests/auxdata/dxf_drawing.h"
#include "tests/net/standin_process.h"
#include "tests/support/gui_application.h"
#include "ui/canvas/pixel_reserve.h"

namespace {

using namespace Tavrik;
using Clock = std::chrono::steady_clock;
namespace dxf = Tavrik::test;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// The longest a step may take before the benchmark gives up on it: an import paced at the idle
// tick took about two minutes.
constexpr std::chrono::seconds kStepTimeout{600};
constexpr char kUser[] = "editor";
constexpr char kPassword[] = "tavrik";
constexpr char kLonLat[] = "+proj=longlat +datum=WGS84 +no_defs";
constexpr char kImported[] = "数据导入完毕！";
// 20,000 circles of about 5 m, some 30 m apart, near Annapolis (away from the view the window
// opens on): a drawing of 1.2 MB.
constexpr int kCircles = 20000;

double Ms(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// Runs the window's event loop, as the program's own loop would, until `done` holds; false when
// it did not within `limit`.
bool RunUntil(const std::function<bool()>& done, std::chrono::seconds limit = kStepTimeout)
{
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

template <typename Widget>
Widget* Control(QWidget& dialog, const char* id)
{
    return dialog.findChild<Widget*>(QString::fromLatin1(id));
}

// The engine on a folder of its own, editing the stand-in's workspace, under a main window.
class WindowOnWorkspace {
public:
    WindowOnWorkspace()
        : folder_(std::filesystem::temp_directory_path() / ("window_transfers_bench_" + std::to_string(getpid())))
    {
        // As the program does at its start.
        PixelReserve::Start(FirstFrameBufferSizes());
        testing::EnsureApplication<QApplication>();
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "standin");
        standin_ = std::make_unique<Testing::StandinProcess>(
            std::vector<std::string>{"--data", (folder_ / "standin").string()});
        if (!standin_->Started()) return;
        const std::uint16_t port = static_cast<std::uint16_t>(standin_->Port());
        g_tileServiceHosts.port = port;
        g_updateServicePort = port;
        g_cloudServicePort = port;
        g_webHost = g_conversionHost = "127.0.0.1";
        g_webPort = g_conversionPort = port;
        RuntimeEnvironment environment;
        environment.executableFolder = folder_.string() + "/";
        environment.deviceId = [] { return std::string("0123456789ABCDEF"); };
        if (!InitRuntime("Tavrik.Editor", folder_.string(), environment)) return;
        g_configDb.SetConfigText(kWorkspaceNameKey, "demo");
        LoadWorkspace();
        dialog_ = std::make_unique<CVostrafelDlg>();
        dialog_->OnInitDialog();
        dialog_->showNormal();
        dialog_->resize(kWidth, kHeight);
        if (!QTest::qWaitForWindowExposed(dialog_.get())) return;
        WorkspaceSession& session = WorkspaceSession::Instance();
        if (!RunUntil([&session] { return !session.refreshPending; })) return;
        if (session.BeginEdit(kUser, kPassword, 0) != 0) return;
        ready_ = RunUntil([&session] { return !session.refreshPending; });
        // The boxes the window shows are answered yes and kept, with the time each came.
        SetMessageAnswerer([this](MessageKind, const std::string& text) {
            told_.push_back(text);
            toldAt_ = Clock::now();
            return true;
        });
    }

    ~WindowOnWorkspace()
    {
        SetMessageAnswerer({});
        dialog_.reset();
        ShutdownRuntime();
        standin_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    bool Ready() const noexcept { return ready_; }

    // Leaves the window alone until its pump ticks at the idle pace.
    bool Rest()
    {
        return RunUntil([this] { return dialog_->PumpInterval() == CChartView::kIdleTimerMs; },
                        std::chrono::seconds(60));
    }

    // Imports the drawing as the chart named `name` through the chart module's 导入, as a user
    // does: AutoCAD chosen in the first dialog, the drawing's path, the chart's name and its
    // coordinates (longitudes and latitudes, typed as a custom system) in the import dialog, then
    // 导入. The time from that click to "数据导入完毕！"; negative when the import failed.
    double ImportMs(const std::filesystem::path& drawing, const std::string& name)
    {
        CMuChart& charts = dialog_->ChartView().topModule.chartModule;
        // The chooser runs modally: its AutoCAD button is clicked from within its loop.
        QTimer chooser;
        QObject::connect(&chooser, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                if (auto* autoCad = Control<QPushButton>(*modal, "1100")) QTest::mouseClick(autoCad, Qt::LeftButton);
            }
        });
        chooser.start(10);
        charts.ImportData();
        chooser.stop();
        CDlgImportDWG* import = charts.importDialog;
        // The dialog's show downloads the list of coordinate systems, which refills its choices.
        if (import == nullptr || !import->isVisible() || !Rest()) return -1;
        auto* path = Control<QLineEdit>(*import, "1068");
        auto* chartName = Control<QLineEdit>(*import, "1106");
        auto* custom = Control<QCheckBox>(*import, "1084");
        auto* definition = Control<QPlainTextEdit>(*import, "1071");
        auto* importButton = Control<QPushButton>(*import, "1066");
        if (!path || !chartName || !custom || !definition || !importButton) return -1;
        path->setText(QString::fromStdString(drawing.string()));
        chartName->setText(QString::fromStdString(name));
        custom->setChecked(true);
        definition->setPlainText(QString::fromLatin1(kLonLat));
        told_.clear();
        const auto start = Clock::now();
        QTest::mouseClick(importButton, Qt::LeftButton);
        if (!RunUntil([this] { return !told_.empty(); })) return -1;
        return told_.front() == kImported ? Ms(toldAt_ - start) : -1;
    }

    // A 同步 of the workspace file `file`, changed again (untimed), from its command to its end
    // message; negative when it did not succeed.
    double SynchroniseMs(const std::string& file)
    {
        if (!WorkspaceSession::Instance().MarkFileChanged(file) || !Rest()) return -1;
        const auto start = Clock::now();
        return Synchronise() ? Ms(toldAt_ - start) : -1;
    }

    // 同步 as its command runs it, its question answered yes: whether it ended with "同步成功！".
    // The command sends and commits the changes before it returns.
    bool Synchronise()
    {
        told_.clear();
        dialog_->ChartView().topModule.Synchronise();
        return !told_.empty() && told_.back() == SynchroniseMessage(kStorageOk);
    }

    std::filesystem::path Folder() const { return folder_; }
    std::filesystem::path DataFolder() const { return folder_ / "Tavrik.Editor" / "data"; }
    // The charts imported so far, in order.
    std::vector<std::string> imported;

private:
    std::filesystem::path folder_;
    std::unique_ptr<Testing::StandinProcess> standin_;
    std::unique_ptr<CVostrafelDlg> dialog_;
    std::vector<std::string> told_;
    Clock::time_point toldAt_;
    bool ready_ = false;
};

// Made by the first benchmark that runs and closed by main, before the program's exit: Qt's own
// clean-up at exit goes first, and a window closed after it crashes.
std::unique_ptr<WindowOnWorkspace> g_window;

WindowOnWorkspace& Prepared()
{
    if (!g_window) g_window = std::make_unique<WindowOnWorkspace>();
    return *g_window;
}

// The drawing of circles in degrees, written once.
std::filesystem::path CirclesDrawing(WindowOnWorkspace& window)
{
    const std::filesystem::path path = window.Folder() / "circles.dxf";
    if (!std::filesystem::exists(path)) {
        std::ofstream(path, std::ios::binary)
            << dxf::DxfDrawing().Entities(dxf::DxfCircleGrid(kCircles, 400, -76.6, 38.8, 0.0003, 0.00005)).Text();
    }
    return path;
}

void ReportMedian(benchmark::State& state, std::vector<double> times)
{
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
}

// From the click on 导入 to "数据导入完毕！".
void BM_ImportDrawingOfCircles(benchmark::State& state)
{
    WindowOnWorkspace& window = Prepared();
    if (!window.Ready()) {
        state.SkipWithError("the stand-in, the workspace or the window is not there");
        return;
    }
    const std::filesystem::path drawing = CirclesDrawing(window);
    std::vector<double> times;
    for (auto _ : state) {
        const std::string name = "circles" + std::to_string(window.imported.size() + 1);
        const double ms = window.ImportMs(drawing, name);
        if (ms < 0) {
            state.SkipWithError("the drawing was not imported");
            break;
        }
        window.imported.push_back(name);
        times.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["drawing_kb"] = static_cast<double>(std::filesystem::file_size(drawing)) / 1024.0;
    if (!window.imported.empty()) {
        state.counters["chart_mb"] =
            static_cast<double>(std::filesystem::file_size(window.DataFolder() / (window.imported.back() + ".ode"))) / 1e6;
    }
    ReportMedian(state, times);
}
BENCHMARK(BM_ImportDrawingOfCircles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// A 同步 that uploads the imported chart (imported first, untimed, when the import's benchmark did
// not run), the workspace otherwise in sync.
void BM_SynchroniseChart(benchmark::State& state)
{
    WindowOnWorkspace& window = Prepared();
    if (!window.Ready()) {
        state.SkipWithError("the stand-in, the workspace or the window is not there");
        return;
    }
    if (window.imported.empty()) {
        if (!window.Rest() || window.ImportMs(CirclesDrawing(window), "circles1") < 0) {
            state.SkipWithError("the drawing was not imported");
            return;
        }
        window.imported.push_back("circles1");
    }
    if (!window.Synchronise()) {
        state.SkipWithError("the workspace could not be synchronised");
        return;
    }
    const std::string chart = window.imported.front() + ".ode";
    std::vector<double> times;
    for (auto _ : state) {
        const double ms = window.SynchroniseMs(chart);
        if (ms < 0) {
            state.SkipWithError("the chart was not synchronised");
            break;
        }
        times.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["chart_mb"] = static_cast<double>(std::filesystem::file_size(window.DataFolder() / chart)) / 1e6;
    ReportMedian(state, times);
}
BENCHMARK(BM_SynchroniseChart)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    g_window.reset();
    return 0;
}

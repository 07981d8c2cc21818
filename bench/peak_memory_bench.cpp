// Peak memory of the running program with 50 cells catalogued, 10,000 corrections and the base
// map, with the window filling a 1920 x 1080 and a 3840 x 2160 screen: each size launches
// peak_memory_run (the program's own start) on an X display of that size of its own (Xvfb; Qt's
// offscreen platform with a screen of that size where Xvfb is not installed), which shows the
// corrections, every cell in turn and the NOAA cell again, and reports its resident size.
//
// The counters, in MiB: peak_mb, the peak resident size over the whole run; rss_<stage>_mb at
// each stage (each once the view has gone idle, as one a user looks at); corrections_mb, the heap
// the corrections took; tile_cache_mb and open_cells_mb, what letting go of the rendered-tile
// cache and of the open cells gave back at the end; and where the memory went once every cell
// had been shown (bench/memory_holders.h): heap_free_mb, images_mb, reserve_mb, pictures_mb,
// web_mosaics_mb, web_tiles_mb, chart_tiles_mb, decoded_chart_tiles_mb and sqlite_mb; and what the
// large images, the pixel reserve, the decoded pictures and the heap held at the peak
// (at_peak_<holder>_mb).
//
// The cells are the shared data's S-57 cells: the NOAA cell, the 14 of the Chart 1 views and the
// S-58 test cells, each converted with the stand-in's rules; a cell that does not convert is left
// out, and copies of the Chart 1 views under names of their own make up the 50 (`cells` says how
// many were catalogued).
#include <QApplication>

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/dialogs/display_config.h"
#include "app/shell/engine_runtime.h"
#include "portrayal/view/update_and_redraw.h"
#include "store/chart_library.h"
#include "store/config_db.h"
#include "tests/s57/converted_cells.h"

namespace {

using namespace Tavrik;
namespace fs = std::filesystem;

constexpr std::size_t kCells = 50;
// The stage whose large holders are reported: every cell has been shown, the most the tour holds.
constexpr char kBreakdownStage[] = "every-cell-shown";
constexpr int kCorrections = 10000;
// The display numbers the benchmark may take for its own X servers.
constexpr int kFirstDisplay = 70;
constexpr int kLastDisplay = 79;

fs::path SharedCells() { return fs::path(TAVRIK_SHARED_DATA) / "s57"; }

// The source cells with distinct names: the NOAA cell, the Chart 1 views, the S-58 cells, each
// group in name order.
std::vector<std::pair<fs::path, std::string>> DistinctCells()
{
    std::vector<std::pair<fs::path, std::string>> chosen;
    std::set<std::string> names;
    for (const char* group : {"noaa_US4MD81M", "ecdis_chart1", "s58"}) {
        std::vector<fs::path> found;
        const fs::path folder = SharedCells() / group;
        if (!fs::is_directory(folder)) continue;
        for (const auto& item : fs::recursive_directory_iterator(folder))
            if (item.is_regular_file() && item.path().extension() == ".000") found.push_back(item.path());
        std::sort(found.begin(), found.end());
        for (const fs::path& cell : found)
            if (names.insert(cell.stem().string()).second) chosen.emplace_back(cell, cell.stem().string());
    }
    return chosen;
}

RuntimeEnvironment Environment(const fs::path& folder)
{
    RuntimeEnvironment environment;
    environment.executableFolder = folder.string() + "/";
    environment.deviceId = [] { return std::string("0123456789ABCDEF"); };
    return environment;
}

// An application folder under `root` with the chosen cells converted and catalogued, and the
// view on the NOAA cell at 1:20,000 saved; the number of cells catalogued.
std::size_t PrepareApplicationFolder(const fs::path& root)
{
    fs::remove_all(root);
    fs::create_directories(root);
    if (!InitRuntime("Tavrik.Editor", root.string(), Environment(root))) return 0;
    const fs::path data = root / "Tavrik.Editor" / "data";
    std::vector<std::pair<fs::path, std::string>> cells = DistinctCells();
    bool converted = TavrikTest::ConvertCellsWithStandin(cells, data);
    // Fewer than kCells convert: the Chart 1 views again, under names of their own, make up the
    // rest (copies lie on their originals, as a second edition of a cell does).
    std::vector<std::pair<fs::path, std::string>> copies;
    std::size_t convertedCount = 0;
    for (const auto& [source, name] : cells) convertedCount += fs::exists(data / (name + ".oec")) ? 1 : 0;
    for (const auto& [source, name] : cells) {
        if (convertedCount + copies.size() >= kCells) break;
        if (source.string().find("ecdis_chart1") != std::string::npos && fs::exists(data / (name + ".oec")))
            copies.emplace_back(source, name + "_COPY");
    }
    converted = converted && TavrikTest::ConvertCellsWithStandin(copies, data);
    cells.insert(cells.end(), copies.begin(), copies.end());
    std::size_t catalogued = 0;
    if (converted) {
        UpdateAndRedrawAll([&] {
            for (const auto& [source, name] : cells) {
                if (catalogued == kCells) break;
                if (fs::exists(data / (name + ".oec")) && GetChartLibrary().AddOecCell(name) != nullptr) ++catalogued;
            }
            if (!GetChartLibrary().SaveCatalog()) catalogued = 0;
        });
    }
    SavedView view;
    view.scale = 20000;
    GetChartLibrary().Projection().Forward(-76.46, 38.97, view.centerX, view.centerY);
    StoreView(g_configDb, view);
    ShutdownRuntime();
    return catalogued;
}

// An Xvfb of the given size on a display of its own; stopped when this goes.
class OwnDisplay {
public:
    OwnDisplay(int width, int height)
    {
        for (int number = kFirstDisplay; number <= kLastDisplay && pid_ == 0; ++number) {
            if (fs::exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
            const std::string display = ":" + std::to_string(number);
            const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
            char* arguments[] = {const_cast<char*>("Xvfb"), const_cast<char*>(display.c_str()),
                                 const_cast<char*>("-screen"), const_cast<char*>("0"),
                                 const_cast<char*>(screen.c_str()), const_cast<char*>("-nolisten"),
                                 const_cast<char*>("tcp"), nullptr};
            pid_t child = 0;
            if (posix_spawnp(&child, "Xvfb", nullptr, nullptr, arguments, environ) != 0) return;
            const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(number);
            for (int i = 0; i < 200 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!fs::exists(socket) || waitpid(child, nullptr, WNOHANG) != 0) {
                kill(child, SIGTERM);
                waitpid(child, nullptr, 0);
                continue;
            }
            pid_ = child;
            display_ = display;
        }
    }
    ~OwnDisplay()
    {
        if (pid_ == 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& Name() const noexcept { return display_; }

private:
    pid_t pid_ = 0;
    std::string display_;
};

// Runs peak_memory_run with the window filling a screen of this size; its output lines.
// `platform` receives the Qt platform it ran on.
std::vector<std::string> Run(const fs::path& root, int tilePort, int width, int height, std::string& platform)
{
    OwnDisplay display(width, height);
    platform = display.Name().empty() ? "offscreen" : "xcb";
    if (!display.Name().empty()) {
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("DISPLAY", display.Name().c_str(), 1);
    } else {
        const fs::path screens = root / "screens.json";
        std::ofstream(screens) << R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": )" << width
                               << R"(, "height": )" << height << R"(, "logicalDpi": 96}]})";
        ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.string()).c_str(), 1);
    }
    const fs::path output = root / "peak_memory.out";
    const std::string command = std::string(PEAK_MEMORY_RUN) + " '" + root.string() + "' " + std::to_string(tilePort) +
                                " " + std::to_string(kCorrections) + " > '" + output.string() + "'";
    std::vector<std::string> lines;
    if (std::system(command.c_str()) != 0) return lines;
    std::ifstream in(output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The value of `key=` in a line, in MiB.
double MiB(const std::string& line, const std::string& key)
{
    const std::size_t at = line.find(key + "=");
    return at == std::string::npos ? 0 : std::stod(line.substr(at + key.size() + 1)) / 1024;
}

void BM_PeakMemory(benchmark::State& state)
{
    // In the build tree: the converted cells stay there for a look after the run.
    static const fs::path root = PEAK_MEMORY_ROOT;
    static std::size_t cells = 0;
    if (QCoreApplication::instance() == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "peak_memory_bench";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    if (cells == 0) cells = PrepareApplicationFolder(root);
    Testing::StandinProcess tiles;
    if (cells == 0 || !tiles.Started()) {
        state.SkipWithError("the shared cells or the stand-in are not there");
        return;
    }
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    for (auto _ : state) {
        std::string platform;
        const std::vector<std::string> lines = Run(root, tiles.Port(), width, height, platform);
        state.SetLabel(platform);
        if (lines.empty()) {
            state.SkipWithError("the program did not run its tour and end cleanly");
            break;
        }
        for (const std::string& line : lines) {
            std::istringstream words(line);
            std::string kind, what;
            words >> kind >> what;
            if (kind == "stage") {
                state.counters["rss_" + what + "_mb"] = MiB(line, "rss_kb");
                state.counters["peak_mb"] = std::max<double>(state.counters["peak_mb"], MiB(line, "hwm_kb"));
            } else if ((kind == "holders" && what == kBreakdownStage) || kind == "peak") {
                const std::string prefix = kind == "peak" ? "at_peak_" : "";
                if (kind == "peak") words.seekg(0), words >> kind;
                for (std::string field; words >> field;) {
                    const std::size_t equals = field.find('=');
                    if (equals == std::string::npos || field.compare(equals - 3, 3, "_kb") != 0) continue;
                    state.counters[prefix + field.substr(0, equals - 3) + "_mb"] =
                        std::stod(field.substr(equals + 1)) / 1024;
                }
            } else if (kind == "added" || kind == "freed") {
                state.counters[what + "_mb"] = MiB(line, "heap_kb");
                state.counters[what + "_rss_mb"] = MiB(line, "rss_kb");
            }
        }
    }
    state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_PeakMemory)->Args({1920, 1080})->Args({3840, 2160})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

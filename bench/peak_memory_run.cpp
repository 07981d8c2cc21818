// The program as it starts, for the peak-memory benchmark: the same application start as
// vostrafel, over the application folder in <root> (its cells catalogued by the benchmark) and
// the tiles of a stand-in on <tile port>. After the first completed frame it loads the
// catalogue as a workspace's file list does, shows the corrections module with <corrections>
// corrections, shows every catalogued cell in turn, then the NOAA cell with all the corrections
// in view, and writes one line per stage:
//
//   stage <name> rss_kb=<resident> hwm_kb=<peak resident> heap_kb=<heap in use>
//
// each after a line of where it goes (`holders`, see memory_holders.h), and what the large holders
// held when the resident size was highest (`peak`, see memory_holders.h).
//
// The corrections' own share is written as they are added, before any frame draws them:
//
//   added corrections rss_kb=<resident taken> heap_kb=<heap taken>
//
// Then, with the render thread paused, it lets go of the rendered-tile cache and the open cells
// one after the other and writes what each gave back:
//
//   freed <what> rss_kb=<resident given back> heap_kb=<heap given back>
//
// and closes its window and ends as the program does.
//
//   peak_memory_run <root> <tile port> <corrections>
#include <QApplication>
#include <QThread>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "app/chart_window/chart_view.h"
#include "app/modules/mu_ode.h"
#include "app/modules/mu_top.h"
#include "bench/memory_holders.h"
#include "bench/program_tour.h"
#include "core/task_manager.h"
#include "editing/composite_style_list.h"
#include "net/web_map.h"
#include "overlays/correction_store.h"
#include "portrayal/tiles/render_tile_cache.h"
#include "portrayal/view/render_thread.h"
#include "portrayal/view/update_and_redraw.h"
#include "store/chart_library.h"
#include "store/workspace_link.h"

namespace {

using namespace Tavrik;
using namespace TavrikBench;

// A frame of a cell on a loaded machine is drawn in well under this.
constexpr std::chrono::seconds kFrameTimeout{120};
// The corrections' size: 20 vertices on a ring of about 300 m, as a hydrographer's marks are.
constexpr int kCorrectionVertices = 20;
constexpr std::int32_t kCorrectionRadius = 30000;  // hundredths of a metre
constexpr char kNoaaCell[] = "US4MD81M";

// The resident size after the allocator has given its free pages back (so that a release shows in
// it), and the heap in use.
Memory Measure()
{
    malloc_trim(0);
    return MeasureMemory();
}

void Report(const char* stage)
{
    ReportHolders(stage);
    const Memory memory = Measure();
    std::printf("stage %s rss_kb=%ld hwm_kb=%ld heap_kb=%ld\n", stage, memory.rssKb, memory.hwmKb, memory.heapKb);
    std::fflush(stdout);
}

// What went between two measures: `label` is "added" or "freed".
void ReportChange(const char* label, const char* what, const Memory& smaller, const Memory& larger)
{
    std::printf("%s %s rss_kb=%ld heap_kb=%ld\n", label, what, larger.rssKb - smaller.rssKb, larger.heapKb - smaller.heapKb);
    std::fflush(stdout);
}

// Runs the event loop until the chart window has no frame to draw and no base-map tile to wait
// for, and has gone idle as a view a user looks at does (which gives back what it does not need);
// false after the time-out.
bool Settle()
{
    const auto deadline = std::chrono::steady_clock::now() + kFrameTimeout;
    int quiet = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
        const bool busy = g_chartView->chart.dirty.load() || TaskManager::Instance().HasTask(kWebMapTaskType, 0) ||
                          g_chartView->timer.interval() != CChartView::kIdleTimerMs;
        quiet = busy ? 0 : quiet + 1;
        if (quiet >= 10) return true;
    }
    return false;
}

void Show(const double extent[4])
{
    g_chartView->chart.FitRect({extent[0], extent[1], extent[2], extent[3]}, 1.0);
    Settle();
}

// `count` corrections spread over the extent, alternately lines and filled areas, put into the
// corrections' list as a load of correct.lst does, with the render thread paused.
void AddCorrections(int count, const double extent[4])
{
    const std::string line = g_lineStyles.entries.empty() ? "" : g_lineStyles.entries[0]->name;
    const std::string area = g_areaStyles.entries.empty() ? "" : g_areaStyles.entries[0]->name;
    UpdateAndRedrawAll([&] {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> along(0.05, 0.95);
        std::uniform_int_distribution<std::int32_t> wobble(-4000, 4000);
        for (int i = 0; i < count; ++i) {
            auto record = std::make_unique<CorrectionRecord>();
            record->id = i + 1;
            record->kind = i % 2 == 0 ? kKindLine : kKindArea;
            record->styleName = i % 2 == 0 ? line : area;
            const auto cx = static_cast<std::int32_t>(std::lround((extent[0] + along(random) * (extent[2] - extent[0])) * 100));
            const auto cy = static_cast<std::int32_t>(std::lround((extent[1] + along(random) * (extent[3] - extent[1])) * 100));
            record->box = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
            for (int k = 0; k < kCorrectionVertices; ++k) {
                const double angle = 2 * M_PI * k / kCorrectionVertices;
                const std::int32_t radius = kCorrectionRadius + wobble(random);
                const IntPoint p{cx + static_cast<std::int32_t>(radius * std::cos(angle)),
                                 cy + static_cast<std::int32_t>(radius * std::sin(angle))};
                record->vertices.push_back(p);
                record->box = {std::min(record->box.minX, p.x), std::min(record->box.minY, p.y),
                               std::max(record->box.maxX, p.x), std::max(record->box.maxY, p.y)};
            }
            g_correctionRecords.Append(std::move(record));
        }
        g_correctionRecords.loaded = true;
    });
}

void Tour(int corrections)
{
    PeakWatch peak;
    // The catalogue, as a workspace whose file list holds it loads it.
    UpdateAndRedrawAll([] { ReloadChartCatalog(); });
    Settle();
    Report("first-frame");
    ChartLibrary& library = GetChartLibrary();
    const auto noaa = library.Entries().find(kNoaaCell);
    CMuTop& top = g_chartView->topModule;
    top.OnTab(CMuTop::kCorrections);
    if (noaa != library.Entries().end()) {
        Settle();
        const Memory before = Measure();
        AddCorrections(corrections, noaa->second->extent);
        ReportChange("added", "corrections", before, Measure());
        if (auto* module = dynamic_cast<CMuODE*>(top.correctionsModule.get())) module->ReloadList();
        Show(noaa->second->extent);
    }
    Report("corrections");
    std::printf("cells %zu\n", library.Entries().size());
    for (const auto& [name, entry] : library.Entries()) Show(entry->extent);
    Report("every-cell-shown");
    if (noaa != library.Entries().end()) Show(noaa->second->extent);
    Report("noaa-cell-with-corrections");
    peak.Report();

    UpdateAndRedrawAll([] {
        const Memory start = Measure();
        if (g_renderTileCache != nullptr) {
            std::printf("tile-cache stored=%d one_colour=%d plain=%d tile_bytes=%d\n", g_renderTileCache->StoredCount(),
                        g_renderTileCache->OneColourCount(), g_renderTileCache->PlainCount(),
                        g_renderTileCache->TileBytes());
            g_renderTileCache->Clear();
        }
        const Memory noTiles = Measure();
        ReportChange("freed", "rendered-tile-cache", noTiles, start);
        GetChartLibrary().CloseOecStore();
        ReportChange("freed", "open-cells", Measure(), noTiles);
    });
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: peak_memory_run <root> <tile port> <corrections>\n");
        return 2;
    }
    const int corrections = std::atoi(argv[3]);
    return RunProgramWithTour(argc, argv, argv[1], std::atoi(argv[2]), [corrections] { Tour(corrections); });
}

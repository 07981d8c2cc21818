// The side panel over a workspace of 5,000 charts: one refresh of the chart module's list (the
// rows rebuilt from the catalogue and the file list, the list reloaded and laid out) and one paint
// of the whole panel on a 1920 x 1080 window: as the panel is repainted over a moving chart (its
// rows unchanged), and after every visible chart row changed (all checked, then all cleared).
#include "app/modules/mu_top.h"
#include "app/panel/cell_list.h"
#include "app/panel/side_panel.h"
#include "cloud/workspace_session.h"
#include "store/cell_entry.h"
#include "store/chart_library.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"
#include "ui/toolkit/ui_host.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCharts = 5000;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Builds the same 5,000 charts twice in memory: as catalogue bytes that the chart library parses,
// and as the workspace's file list, where each name gains ".oec".
void FillWorkspace()
{
    std::vector<Tavrik::CellEntry> entries;
    std::vector<WorkspaceFileEntry> files;
    for (int i = 0; i < kCharts; ++i) {
        Tavrik::CellEntry entry;
        // 7919 shares no factor with 1,000,000, so the names stay distinct, and they come out of
        // order: i = 126 gives US1997794, i = 127 wraps to US1005713. The largest product, 4999 *
        // 7919, still fits an int.
        entry.name = "US" + std::to_string(1000000 + i * 7919 % 1000000);
        entry.scale = 10000 * (1 + i % 6);
        entry.scaleMin = i % 3 == 0 ? 0 : 90000;
        entry.band = static_cast<std::uint8_t>(1 + i % 6);
        entry.extent[2] = entry.extent[3] = 1000;
        entries.push_back(entry);
        files.push_back(WorkspaceFileEntry{entry.name + ".oec", 1, 10, 0, "", InSync});
    }
    // Only the catalogue entries are put in name order; the file list keeps the generated order.
    // All names have seven digits, so text order is also number order.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    std::vector<std::uint8_t> catalog{'C', 'A', 'T', 0};
    // Lowest byte first: 5000 (0x1388) is written as 88 13 00 00.
    auto appendInt = [&](std::int32_t value) {
        for (int k = 0; k < 4; ++k) catalog.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * k)));
    };
    appendInt(Tavrik::ChartLibrary::kCatalogVersion);
    // The count precedes the entries and has to equal the number appended below.
    appendInt(kCharts);
    for (const auto& entry : entries) Tavrik::AppendCellEntry(entry, catalog);
    Tavrik::GetChartLibrary().LoadCatalogBytes(catalog);
    WorkspaceSession::Instance().ReplaceFiles(std::move(files));
}

struct Panel {
    Tavrik::uiHost host;
    std::unique_ptr<Tavrik::CMuTop> top;

    Panel()
    {
        // QApplication keeps references to argc and argv, so they have to live as long as it does.
        static int argc = 1;
        static char name[] = "panel_bench";
        static char* argv[] = {name, nullptr};
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static QApplication* application = new QApplication(argc, argv);
        (void)application;
        FillWorkspace();
        host.scale = 0.25f;
        host.root.frame = Tavrik::RectF{0, 0, kWidth, kHeight};
        Tavrik::BuildSidePanel(host, true);
        top = std::make_unique<Tavrik::CMuTop>(&host);
        top->Activate();
        host.Layout();
    }
};

// Built on the first call and never deleted. The library may call a benchmark function several
// times while it settles the iteration count, and all of those calls, in all three benchmarks, get
// this one panel with whatever state the last left.
Panel& Shared()
{
    static Panel* panel = new Panel;
    return *panel;
}

void BM_ChartModuleRefresh(benchmark::State& state)
{
    Panel& panel = Shared();
    for (auto _ : state) {
        panel.top->chartModule.RefreshChartList();
        panel.host.Layout();
    }
}
BENCHMARK(BM_ChartModuleRefresh)->Unit(benchmark::kMillisecond);

// Image and canvas are set up before the loop, so only the drawing is timed.
void BM_PanelPaint(benchmark::State& state)
{
    Panel& panel = Shared();
    Tavrik::Image image;
    image.Create(kWidth, kHeight);
    Tavrik::Canvas canvas;
    canvas.BeginImage(image);
    for (auto _ : state) {
        canvas.BeginDraw();
        panel.host.Paint(&canvas);
        canvas.EndDraw();
    }
}
BENCHMARK(BM_PanelPaint)->Unit(benchmark::kMillisecond);

// The selection flips inside the timed loop, so its cost counts along with the paint.
void BM_PanelPaintEveryRowChanged(benchmark::State& state)
{
    Panel& panel = Shared();
    Tavrik::CCellModel* cells = panel.top->chartModule.CellModel();
    if (cells == nullptr) {
        state.SkipWithError("the chart list is missing");
        return;
    }
    Tavrik::Image image;
    image.Create(kWidth, kHeight);
    Tavrik::Canvas canvas;
    canvas.BeginImage(image);
    bool checked = false;
    for (auto _ : state) {
        if (checked)
            cells->selection.ClearNames();
        else
            cells->selection.CheckAll(cells->rows);
        checked = !checked;
        canvas.BeginDraw();
        panel.host.Paint(&canvas);
        canvas.EndDraw();
    }
    // An odd number of iterations ends with every row checked; clearing hands the shared panel on
    // unchecked.
    cells->selection.ClearNames();
}
BENCHMARK(BM_PanelPaintEveryRowChanged)->Unit(benchmark::kMillisecond);

}  // namespace

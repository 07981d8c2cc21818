// The side panel's chart list over a workspace of 5,000 charts: rebuilding its rows from the
// catalogue and the file list (every refresh of the chart module), and deriving the checked rows
// from the checked names (every tap, box and paint of the marks).
#include "cloud/chart_list_rows.h"
#include "cloud/chart_selection.h"
#include "cloud/workspace_session.h"
#include "store/cell_entry.h"
#include "store/chart_library.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kCharts = 5000;

// The remainder is taken before the addition, so the number stays seven digits long. As 7919
// shares no factor with 1000000, no two of the 5000 indices give the same name, yet the names do
// not rise with i: 126 gives US1997794 and 127 gives US1005713.
std::string ChartName(int i) { return "US" + std::to_string(1000000 + i * 7919 % 1000000); }

struct Workspace {
    Tavrik::ChartLibrary library;
    WorkspaceSession session;

    Workspace()
    {
        std::vector<std::uint8_t> catalog{'C', 'A', 'T', 0};
        auto appendInt = [&](std::int32_t value) {
            // Lowest byte first, shifted as unsigned: 5000 becomes 88 13 00 00 in hex.
            for (int k = 0; k < 4; ++k) catalog.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * k)));
        };
        appendInt(Tavrik::ChartLibrary::kCatalogVersion);
        appendInt(kCharts);
        std::vector<WorkspaceFileEntry> files;
        std::vector<Tavrik::CellEntry> entries;
        for (int i = 0; i < kCharts; ++i) {
            Tavrik::CellEntry entry;
            entry.name = ChartName(i);
            // Scale and band follow the same remainder, so i = 7 gives 20000 and band 2.
            entry.scale = 10000 * (1 + i % 6);
            entry.band = static_cast<std::uint8_t>(1 + i % 6);
            entry.extent[2] = entry.extent[3] = 1000;
            entries.push_back(entry);
            files.push_back(WorkspaceFileEntry{entry.name + ".oec", 1, 10, 0, "", InSync});
        }
        // Only the catalogue goes into name order; the file list keeps the order of generation.
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        for (const auto& entry : entries) Tavrik::AppendCellEntry(entry, catalog);
        library.LoadCatalogBytes(catalog);
        session.ReplaceFiles(std::move(files));
    }
};

// Built on the first call and then shared by both benchmarks, which call it ahead of their timed
// loops.
Workspace& Shared()
{
    static Workspace workspace;
    return workspace;
}

void BM_ChartListRefresh(benchmark::State& state)
{
    Workspace& workspace = Shared();
    for (auto _ : state) {
        // The rows die at the end of each pass, so freeing them is timed too.
        auto rows = Tavrik::BuildChartListRows(workspace.library, workspace.session);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_ChartListRefresh)->Unit(benchmark::kMillisecond);

void BM_CheckedRowsOfAllNames(benchmark::State& state)
{
    Workspace& workspace = Shared();
    const auto rows = Tavrik::BuildChartListRows(workspace.library, workspace.session);
    Tavrik::ChartSelection selection;
    // Checked once, outside the timing, from the same rows the loop passes back in.
    selection.CheckAll(rows);
    for (auto _ : state) {
        auto checked = selection.Rows(rows);
        benchmark::DoNotOptimize(checked.size());
    }
}
BENCHMARK(BM_CheckedRowsOfAllNames)->Unit(benchmark::kMillisecond);

}  // namespace

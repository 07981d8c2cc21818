// Snapping and identify on the NOAA cell US4MD81M (with its updates), converted once before the
// timed loops with rules from the stand-in chart service. The view is 1600 x 1000 pixels of
// 0.2 mm at 1:20,000 around the middle of the cell. Measured: building the snap index for the
// view's cells; one snap query at a cursor position (cycling over 256 positions spread over the
// view, after the index is built); one identify at a point (search of the view's cells with the
// 1 mm tolerance and the query that makes the result rows).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/embedded_tables.h"
#include "editing/identify_query.h"
#include "editing/identify_search.h"
#include "editing/vertex_snap_index.h"
#include "presentation/presentation_library.h"
#include "store/chart_library.h"
#include "store/oec_cell_store.h"
#include "store/s57_dictionary.h"
#include "tests/s57/converted_cells.h"

namespace {

using namespace Tavrik;

constexpr float kPixelMm = 0.2f;
constexpr double kViewScale = 20000;
constexpr int kCursorCount = 256;
const std::string kCell = "US4MD81M";

std::string CellPath() { return std::string(TAVRIK_SHARED_DATA) + "/s57/noaa_US4MD81M/US4MD81M.000"; }

// The converted cell in a folder of its own, the library over it and the view's cells.
struct Prepared {
    PresentationLibrary presentation;
    std::filesystem::path folder;
    ChartLibrary library;
    ViewTransform view;
    std::vector<const CellEntry*> cells;
    std::vector<IntPoint> cursors;
    double snapTolerance = 0;
    double identifyTolerance = 0;
    std::string error;

    Prepared()
    {
        error = Bench::LoadEmbeddedTables(presentation);
        if (!error.empty()) return;
        if (!std::filesystem::exists(CellPath())) {
            error = "shared S-57 data missing: " + CellPath();
            return;
        }
        folder = std::filesystem::temp_directory_path() / ("tavrik_editing_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        if (!Convert()) return;
        library.SetFolder(folder.string());
        const CellEntry* entry = library.AddOecCell(kCell);
        if (entry == nullptr) {
            error = "the converted cell does not open";
            return;
        }
        const double x = (entry->extent[0] + entry->extent[2]) / 2;
        const double y = (entry->extent[1] + entry->extent[3]) / 2;
        view.width = 1600;
        view.height = 1000;
        view.snap = false;
        view.CenterOn(x, y);
        view.SetScaleAt(kViewScale, x, y, library.Projection(), kPixelMm);
        library.CellsForView(view, kPixelMm, cells);
        snapTolerance = SnapToleranceFor(kPixelMm, view.resolution);
        identifyTolerance = IdentifyToleranceFor(kPixelMm, view.resolution);
        std::mt19937 random(20000);
        std::uniform_real_distribution<double> across(0, view.width), down(0, view.height);
        for (int i = 0; i < kCursorCount; ++i) {
            double wx = 0, wy = 0;
            view.ScreenToWorld(across(random), down(random), wx, wy);
            cursors.push_back({static_cast<std::int32_t>(wx * 100), static_cast<std::int32_t>(wy * 100)});
        }
    }
    ~Prepared()
    {
        library.Reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    bool Convert()
    {
        if (!TavrikTest::ConvertCellsWithStandin({{CellPath(), kCell}}, folder)) {
            error = "the stand-in server did not start";
            return false;
        }
        if (!std::filesystem::exists(folder / (kCell + ".oec"))) error = "the conversion failed";
        return error.empty();
    }

    // Indexes every chart cell of the view, as the chart window does under the cursor.
    void BuildIndex(GeometryEditState& state)
    {
        state.ClearSnapIndex();
        state.snapTolerance = snapTolerance;
        for (const CellEntry* entry : cells) {
            OECFile* cell = library.CellStore().GetCell(entry->name);
            if (cell == nullptr) continue;
            const WorldRect extent{entry->extent[0], entry->extent[1], entry->extent[2], entry->extent[3]};
            VertexSnapIndex::AddOecCell(state, *cell, entry->name, extent.ToFixed(), {});
        }
    }
};

Prepared& Once()
{
    static Prepared prepared;
    return prepared;
}

bool Ready(benchmark::State& state)
{
    if (Once().error.empty()) return true;
    state.SkipWithError(Once().error.c_str());
    return false;
}

void BM_SnapIndexBuild(benchmark::State& state)
{
    if (!Ready(state)) return;
    GeometryEditState edit;
    for (auto _ : state) {
        Once().BuildIndex(edit);
        benchmark::DoNotOptimize(edit.snapIndex.size());
    }
    const CellSnapData& data = edit.snapIndex.begin()->second;
    state.counters["runs"] = static_cast<double>(data.runs.size());
    state.counters["points"] = static_cast<double>(data.points.size());
}

void BM_SnapQuery(benchmark::State& state)
{
    if (!Ready(state)) return;
    GeometryEditState edit;
    Once().BuildIndex(edit);
    std::size_t next = 0, snapped = 0, queries = 0;
    for (auto _ : state) {
        const SnapResult result = VertexSnapIndex::Snap(edit, kCell, Once().cursors[next]);
        next = (next + 1) % Once().cursors.size();
        snapped += result.snapped ? 1 : 0;
        ++queries;
        benchmark::DoNotOptimize(result);
    }
    state.counters["snapped"] = queries ? static_cast<double>(snapped) / static_cast<double>(queries) : 0;
}

void BM_IdentifyAtPoint(benchmark::State& state)
{
    if (!Ready(state)) return;
    std::vector<IdentifyHit> hits;
    std::size_t next = 0, found = 0, queries = 0;
    const double tolerance = Once().identifyTolerance;
    for (auto _ : state) {
        const IntPoint at = Once().cursors[next];
        next = (next + 1) % Once().cursors.size();
        SearchObjectsAtPoint(Once().library, Once().cells, at, tolerance, {}, hits);
        const auto half = static_cast<std::int32_t>(tolerance);
        const IdentifyQueryResult result = IdentifyQuery::QueryObjects(
            hits, {at.x - half, at.y - half, at.x + half, at.y + half}, Once().folder.string() + "/");
        found += hits.size();
        ++queries;
        benchmark::DoNotOptimize(result.rows.size());
    }
    state.counters["hits"] = queries ? static_cast<double>(found) / static_cast<double>(queries) : 0;
}

}  // namespace

BENCHMARK(BM_SnapIndexBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdentifyAtPoint)->Unit(benchmark::kMicrosecond);

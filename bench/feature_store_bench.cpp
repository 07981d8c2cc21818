// Feature-store costs on 100,000 line features: inserting them through the layer's row buffer
// against plain prepared SQLite statements doing the same work (the same geometry blob, the same
// attribute columns and R*Tree rows, one transaction), and box queries through a cursor against
// one prepared join statement reused with bound bounds. The same rows inserted together into the
// new layer (its R*Tree packed in one pass), and box queries on that packed tree, show what the
// packing saves and that it costs the queries nothing.
#include "core/shape_ref.h"
#include "store/data_source.h"
#include "store/query_cursor.h"
#include "bench/feature_rows.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace Tavrik;
using namespace Tavrik::Bench;

// A fresh store file for one run, removed afterwards.
class ScratchStore {
public:
    ScratchStore()
    {
        static std::atomic<int> counter{0};
        path_ = (std::filesystem::temp_directory_path() /
                 ("tavrik_bench_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".ode"))
                    .string();
    }
    ~ScratchStore()
    {
        store.Close();
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    const std::string& Path() const noexcept { return path_; }

    DataSource store;

private:
    std::string path_;
};

// Times `insert` filling a new layer of a fresh store; making and closing the store is not timed.
template <typename Insert>
void TimeInserts(benchmark::State& state, Insert insert)
{
    for (auto _ : state) {
        state.PauseTiming();
        ScratchStore scratch;
        scratch.store.Create(scratch.Path());
        DataLayer* layer = scratch.store.CreateLayer("Lines", BenchFields(), kLayerLine);
        state.ResumeTiming();
        if (!insert(scratch.store, layer))
            state.SkipWithError("insert failed");
        state.PauseTiming();
        scratch.store.Close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFeatures);
}

void BM_InsertThroughLayer(benchmark::State& state)
{
    TimeInserts(state, InsertThroughLayer);
}

void BM_InsertTogetherThroughLayer(benchmark::State& state)
{
    TimeInserts(state, InsertTogetherThroughLayer);
}

void BM_InsertPlainSqlite(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        ScratchStore scratch;
        scratch.store.Create(scratch.Path());
        scratch.store.CreateLayer("Lines", BenchFields(), kLayerLine);
        state.ResumeTiming();
        if (!InsertPlain(scratch.store.Connection()))
            state.SkipWithError("insert failed");
        state.PauseTiming();
        scratch.store.Close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFeatures);
}

// A store of the 100,000 features written by `insert`, made once and shared by the query
// benchmarks.
template <bool (*Insert)(DataSource&, DataLayer*)>
DataSource& QueryStore()
{
    static ScratchStore scratch;
    static const bool filled = [] {
        scratch.store.Create(scratch.Path());
        return Insert(scratch.store, scratch.store.CreateLayer("Lines", BenchFields(), kLayerLine));
    }();
    (void)filled;
    return scratch.store;
}

void BoxQueriesThroughCursor(benchmark::State& state, DataSource& store)
{
    DataLayer* layer = store.FindLayer("Lines");
    const std::vector<IntRect> boxes = QueryBoxes();
    std::size_t next = 0;
    std::int64_t rows = 0;
    QueryCursor cursor;
    for (auto _ : state)
        rows += QueryThroughCursor(*layer, cursor, boxes[next++ % boxes.size()]);
    state.SetItemsProcessed(rows);
}

void BM_BoxQueryThroughCursor(benchmark::State& state)
{
    BoxQueriesThroughCursor(state, QueryStore<InsertThroughLayer>());
}

void BM_BoxQueryPackedTree(benchmark::State& state)
{
    BoxQueriesThroughCursor(state, QueryStore<InsertTogetherThroughLayer>());
}

void BM_BoxQueryPlainSqlite(benchmark::State& state)
{
    sqlite3* db = QueryStore<InsertThroughLayer>().Connection();
    const std::vector<IntRect> boxes = QueryBoxes();
    std::size_t next = 0;
    std::int64_t rows = 0;
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, kPlainBoxQuery, -1, &query, nullptr);
    for (auto _ : state)
        rows += QueryPlain(query, boxes[next++ % boxes.size()]);
    sqlite3_finalize(query);
    state.SetItemsProcessed(rows);
}

BENCHMARK(BM_InsertThroughLayer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertTogetherThroughLayer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertPlainSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BoxQueryThroughCursor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoxQueryPlainSqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoxQueryPackedTree)->Unit(benchmark::kMicrosecond);

}  // namespace

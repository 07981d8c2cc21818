// Feature-store costs on 100,000 line features: inserting them through the layer's row buffer
// against plain prepared SQLite statements doing the same work (the same geometry blob, the same
// attribute columns and R*Tree rows, one transaction), and box queries through a cursor against
// one prepared join statement reused with bound bounds.
#include "core/shape_ref.h"
#include "store/data_source.h"
#include "store/query_cursor.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace Tavrik;

constexpr std::int32_t kFeatures = 100000;
constexpr std::int32_t kPointsPerFeature = 4;
// Features lie in a square of 100 km (stored units are centimetres); each spans up to 500 m.
constexpr std::int32_t kAreaSide = 10000000;
constexpr std::int32_t kFeatureSpan = 50000;
// Query boxes of 2 km, as a harbour-scale view asks for.
constexpr std::int32_t kQuerySide = 200000;
constexpr std::uint32_t kSeed = 20261212;

// The features of every run, made once from a fixed seed.
const std::vector<std::vector<IntPoint>>& Features()
{
    static const std::vector<std::vector<IntPoint>> features = [] {
        std::mt19937 random(kSeed);
        std::uniform_int_distribution<std::int32_t> origin(0, kAreaSide);
        std::uniform_int_distribution<std::int32_t> step(-kFeatureSpan / 3, kFeatureSpan / 3);
        std::vector<std::vector<IntPoint>> all(kFeatures);
        for (std::vector<IntPoint>& line : all) {
            IntPoint p{origin(random), origin(random)};
            for (std::int32_t i = 0; i < kPointsPerFeature; ++i) {
                line.push_back(p);
                p = {p.x + step(random), p.y + step(random)};
            }
        }
        return all;
    }();
    return features;
}

ShapeRef LineOf(const std::vector<IntPoint>& line)
{
    return ShapeRef{kShapeLines, static_cast<std::int32_t>(line.size()), 0, nullptr, line.data()};
}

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

FieldSet BenchFields()
{
    FieldSet fields;
    fields.Add("Seq", kFieldInt32);
    fields.Add("Name", kFieldText);
    return fields;
}

bool InsertWithLayer(DataSource& store, DataLayer* layer)
{
    if (!store.Begin())
        return false;
    TransactionGuard guard(&store);
    const auto& features = Features();
    for (std::int32_t i = 0; i < kFeatures; ++i) {
        layer->BeginInsert();
        layer->SetInt(0, i);
        layer->SetText(1, "feature");
        layer->SetGeometry(LineOf(features[static_cast<std::size_t>(i)]));
        if (layer->WriteRow() < 1)
            return false;
    }
    guard.committed = true;
    return store.Commit();
}

void BM_InsertThroughLayer(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        ScratchStore scratch;
        scratch.store.Create(scratch.Path());
        DataLayer* layer = scratch.store.CreateLayer("Lines", BenchFields(), kLayerLine);
        state.ResumeTiming();
        if (!InsertWithLayer(scratch.store, layer))
            state.SkipWithError("insert failed");
        state.PauseTiming();
        scratch.store.Close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFeatures);
}

void BM_InsertPlainSqlite(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        ScratchStore scratch;
        scratch.store.Create(scratch.Path());
        scratch.store.CreateLayer("Lines", BenchFields(), kLayerLine);
        state.ResumeTiming();
        sqlite3* db = scratch.store.Connection();
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt* row = nullptr;
        sqlite3_stmt* index = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO `Lines` (TAVRIK_ID,TAVRIK_GE,`Seq`,`Name`) VALUES (NULL,?,?,?)",
                           -1, &row, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO `Lines_RTREE` VALUES (?,?,?,?,?)", -1, &index, nullptr);
        std::vector<std::uint8_t> blob;
        const auto& features = Features();
        for (std::int32_t i = 0; i < kFeatures; ++i) {
            const ShapeRef shape = LineOf(features[static_cast<std::size_t>(i)]);
            blob.clear();
            shape.Serialize(blob);
            sqlite3_bind_blob(row, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
            sqlite3_bind_int(row, 2, i);
            sqlite3_bind_text(row, 3, "feature", -1, SQLITE_TRANSIENT);
            sqlite3_step(row);
            sqlite3_reset(row);
            const IntRect box = shape.Bounds();
            sqlite3_bind_int64(index, 1, sqlite3_last_insert_rowid(db));
            sqlite3_bind_int(index, 2, box.minX);
            sqlite3_bind_int(index, 3, box.maxX);
            sqlite3_bind_int(index, 4, box.minY);
            sqlite3_bind_int(index, 5, box.maxY);
            sqlite3_step(index);
            sqlite3_reset(index);
        }
        sqlite3_finalize(row);
        sqlite3_finalize(index);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        state.PauseTiming();
        scratch.store.Close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFeatures);
}

// One store of 100,000 features shared by the query benchmarks.
DataSource& QueryStore()
{
    static ScratchStore scratch;
    static const bool filled = [] {
        scratch.store.Create(scratch.Path());
        DataLayer* layer = scratch.store.CreateLayer("Lines", BenchFields(), kLayerLine);
        return InsertWithLayer(scratch.store, layer);
    }();
    (void)filled;
    return scratch.store;
}

std::vector<IntRect> QueryBoxes()
{
    std::mt19937 random(kSeed + 1);
    std::uniform_int_distribution<std::int32_t> origin(0, kAreaSide - kQuerySide);
    std::vector<IntRect> boxes(256);
    for (IntRect& box : boxes) {
        box.minX = origin(random);
        box.minY = origin(random);
        box.maxX = box.minX + kQuerySide;
        box.maxY = box.minY + kQuerySide;
    }
    return boxes;
}

void BM_BoxQueryThroughCursor(benchmark::State& state)
{
    DataLayer* layer = QueryStore().FindLayer("Lines");
    const std::vector<IntRect> boxes = QueryBoxes();
    std::size_t next = 0;
    std::int64_t rows = 0;
    QueryCursor cursor;
    for (auto _ : state) {
        QueryFilter filter;
        filter.mode = kQueryBox;
        filter.box = boxes[next++ % boxes.size()];
        layer->Select(filter, cursor, nullptr, true, false);
        while (cursor.Next()) {
            ShapeRef shape;
            cursor.CurrentShape(shape);
            benchmark::DoNotOptimize(shape.pointCount);
            ++rows;
        }
    }
    state.SetItemsProcessed(rows);
}

void BM_BoxQueryPlainSqlite(benchmark::State& state)
{
    sqlite3* db = QueryStore().Connection();
    const std::vector<IntRect> boxes = QueryBoxes();
    std::size_t next = 0;
    std::int64_t rows = 0;
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT TAVRIK_ID,TAVRIK_GE FROM `Lines`,`Lines_RTREE` WHERE "
                       "(`Lines`.TAVRIK_ID=`Lines_RTREE`.TAVRIK_RD) AND (TAVRIK_X1<=? AND "
                       "TAVRIK_X2>=? AND TAVRIK_Y1<=? AND TAVRIK_Y2>=?)",
                       -1, &query, nullptr);
    for (auto _ : state) {
        const IntRect& box = boxes[next++ % boxes.size()];
        sqlite3_bind_int(query, 1, box.maxX);
        sqlite3_bind_int(query, 2, box.minX);
        sqlite3_bind_int(query, 3, box.maxY);
        sqlite3_bind_int(query, 4, box.minY);
        while (sqlite3_step(query) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_blob(query, 1));
            ++rows;
        }
        sqlite3_reset(query);
    }
    sqlite3_finalize(query);
    state.SetItemsProcessed(rows);
}

BENCHMARK(BM_InsertThroughLayer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertPlainSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BoxQueryThroughCursor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoxQueryPlainSqlite)->Unit(benchmark::kMicrosecond);

}  // namespace

// Whole-process feature-store work, through the store or with plain SQLite statements doing the
// same (compare_peers.sh times one against the other):
//   feature_rows_run insert ours|plain STORE   a new store with 100,000 line features
//   feature_rows_run query ours|plain STORE    kQueries 2 km box queries on such a store
#include "bench/feature_rows.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace Tavrik;
using namespace Tavrik::Bench;

// Enough queries that the query work, not opening the store, makes most of the run.
constexpr int kQueries = 5000;

int Fail(const char* why)
{
    std::fprintf(stderr, "feature_rows_run: %s\n", why);
    return 1;
}

int Insert(bool ours, const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    DataSource store;
    if (!store.Create(path))
        return Fail("the store was not created");
    DataLayer* layer = store.CreateLayer("Lines", BenchFields(), kLayerLine);
    if (layer == nullptr)
        return Fail("the layer was not created");
    if (!(ours ? InsertThroughLayer(store, layer) : InsertPlain(store.Connection())))
        return Fail("the insert failed");
    store.Close();
    return 0;
}

int Query(bool ours, const std::string& path)
{
    DataSource store;
    DataLayer* layer = store.Open(path) ? store.FindLayer("Lines") : nullptr;
    if (layer == nullptr)
        return Fail("the store has no layer Lines: run insert first");
    const std::vector<IntRect> boxes = QueryBoxes();
    std::int64_t rows = 0;
    if (ours) {
        QueryCursor cursor;
        for (int i = 0; i < kQueries; ++i)
            rows += QueryThroughCursor(*layer, cursor, boxes[static_cast<std::size_t>(i) % boxes.size()]);
    } else {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(store.Connection(), kPlainBoxQuery, -1, &query, nullptr) != SQLITE_OK)
            return Fail("the query does not prepare");
        for (int i = 0; i < kQueries; ++i)
            rows += QueryPlain(query, boxes[static_cast<std::size_t>(i) % boxes.size()]);
        sqlite3_finalize(query);
    }
    std::printf("%lld rows\n", static_cast<long long>(rows));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string work = argc == 4 ? argv[1] : "";
    const std::string who = argc == 4 ? argv[2] : "";
    if ((work != "insert" && work != "query") || (who != "ours" && who != "plain")) {
        std::fprintf(stderr, "usage: feature_rows_run insert|query ours|plain STORE\n");
        return 2;
    }
    return work == "insert" ? Insert(who == "ours", argv[3]) : Query(who == "ours", argv[3]);
}

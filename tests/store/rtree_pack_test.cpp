// Packed R*Tree indexes: rows inserted together into an empty index get a tree built in one pass
// and written into SQLite's shadow tables. SQLite's own check (rtreecheck, integrity_check) must
// find it sound, every box query must return what a plain scan finds, and the module must go on
// inserting into and deleting from it as from a tree it grew itself.
#include "store/data_source.h"
#include "store/query_cursor.h"
#include "store/rtree_pack.h"

#include "store_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>

namespace Tavrik {
namespace {

using test::TempFolder;

constexpr std::int32_t kSpan = 1000000;

class RtreePack : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store.Create(path));
        fields.Add("Depth", kFieldDouble);
        lines = store.CreateLayer("Tracks", fields, kLayerLine);
        points = store.CreateLayer("Soundings", fields, kLayerPoint);
        ASSERT_TRUE(points && lines);
    }

    std::string QueryText(const std::string& sql)
    {
        SqliteStatement query = store.PrepareStatement(sql);
        return query && query.StepRow() ? std::string(query.ColumnText(0)) : "<none>";
    }

    std::int64_t QueryInt(const std::string& sql)
    {
        SqliteStatement query = store.PrepareStatement(sql);
        return query && query.StepRow() ? query.ColumnInt64(0) : -1;
    }

    // Inserts `count` random points through InsertRows and remembers them by row id.
    bool InsertPoints(std::size_t count)
    {
        const std::int32_t first = static_cast<std::int32_t>(QueryInt("SELECT IFNULL(MAX(TAVRIK_ID),0) FROM Soundings")) + 1;
        std::vector<IntPoint> batch(count);
        for (IntPoint& point : batch)
            point = {position(random), position(random)};
        const bool done = points->InsertRows(count, [&](std::size_t i) {
            return points->SetGeometry(ShapeRef{kShapePoints, 1, 0, nullptr, &batch[i]}) &&
                   points->SetDouble(0, static_cast<double>(i));
        });
        for (std::size_t i = 0; done && i < count; ++i)
            stored[first + static_cast<std::int32_t>(i)] = batch[i];
        return done;
    }

    // The row ids that a box query of the layer returns, against those a scan of the points
    // finds inside the box.
    void ExpectBoxQueriesMatchAScan()
    {
        for (int q = 0; q < 20; ++q) {
            const std::int32_t x = position(random);
            const std::int32_t y = position(random);
            const std::int32_t size = (q % 4 + 1) * kSpan / 16;
            QueryFilter filter;
            filter.mode = kQueryBox;
            filter.box = {x, y, x + size, y + size};
            QueryCursor cursor;
            ASSERT_TRUE(points->Select(filter, cursor, nullptr, false, false));
            std::set<std::int32_t> found;
            while (cursor.Next())
                found.insert(sqlite3_column_int(cursor.Statement(), 0));
            std::set<std::int32_t> expected;
            for (const auto& [id, point] : stored) {
                if (filter.box.Contains(point))
                    expected.insert(id);
            }
            EXPECT_EQ(found, expected) << "box " << q;
        }
    }

    void ExpectSound()
    {
        EXPECT_EQ(QueryText("SELECT rtreecheck('Soundings_RTREE')"), "ok");
        EXPECT_EQ(QueryText("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Soundings_RTREE"), static_cast<std::int64_t>(stored.size()));
    }

    TempFolder folder;
    std::string path = folder.File("pack.ode");
    DataSource store;
    FieldSet fields;
    DataLayer* points = nullptr;
    DataLayer* lines = nullptr;
    std::mt19937 random{20261213};
    std::uniform_int_distribution<std::int32_t> position{-kSpan, kSpan};
    std::map<std::int32_t, IntPoint> stored;
};

// Sizes around the node capacity (51 cells) and its powers: a root leaf, a root just over
// full, one and two levels of inner nodes.
TEST_F(RtreePack, PackedTreesAreSoundAndAnswerBoxQueriesAtEverySize)
{
    for (const std::size_t count : {1u, 51u, 52u, 2601u, 2602u, 20000u}) {
        SCOPED_TRACE(count);
        ASSERT_TRUE(store.DeleteLayer(store.LayerCount() - 1));
        points = store.CreateLayer("Soundings", fields, kLayerPoint);
        ASSERT_NE(points, nullptr);
        stored.clear();
        ASSERT_TRUE(RtreeIsEmpty(store, "Soundings_RTREE"));
        ASSERT_TRUE(store.Begin());
        ASSERT_TRUE(InsertPoints(count));
        ASSERT_TRUE(store.Commit());
        ExpectSound();
        ExpectBoxQueriesMatchAScan();
        // The rows went into a tree of the packed shape, not one grown row by row: every leaf
        // but the last of each slice is full.
        const double fullLeaves = std::ceil(static_cast<double>(count) / 51);
        EXPECT_LE(QueryInt("SELECT COUNT(DISTINCT nodeno) FROM Soundings_RTREE_rowid"),
                  static_cast<std::int64_t>(fullLeaves + std::ceil(std::sqrt(fullLeaves))));
    }
    // The depth of a 20,000-row tree: leaves, one inner level, the root.
    EXPECT_EQ(QueryText("SELECT hex(substr(data,1,2)) FROM Soundings_RTREE_node WHERE nodeno=1"), "0002");
}

TEST_F(RtreePack, ThePackedTreeStaysSoundAfterReopeningInsertsAndDeletes)
{
    ASSERT_TRUE(store.Begin());
    ASSERT_TRUE(InsertPoints(5000));
    ASSERT_TRUE(store.Commit());
    store.Close();
    ASSERT_TRUE(store.Open(path));
    points = store.FindLayer("Soundings");
    ASSERT_NE(points, nullptr);
    ExpectSound();

    // The module itself inserts into the packed, full nodes (splitting them) and deletes from
    // them (condensing the tree).
    ASSERT_TRUE(store.Begin());
    for (int i = 0; i < 600; ++i) {
        const IntPoint point{position(random), position(random)};
        ASSERT_TRUE(points->BeginInsert());
        ASSERT_TRUE(points->SetGeometry(ShapeRef{kShapePoints, 1, 0, nullptr, &point}));
        const std::int32_t id = points->WriteRow();
        ASSERT_GT(id, 0);
        stored[id] = point;
    }
    for (auto row = stored.begin(); row != stored.end();) {
        if (row->first % 3 == 0) {
            ASSERT_TRUE(points->DeleteRow(row->first));
            row = stored.erase(row);
        } else {
            ++row;
        }
    }
    ASSERT_TRUE(store.Commit());
    ExpectSound();
    ExpectBoxQueriesMatchAScan();
    ASSERT_TRUE(points->UpdateStats());
    EXPECT_EQ(points->Count(), static_cast<std::int32_t>(stored.size()));
}

TEST_F(RtreePack, RowsAddedToAnIndexThatHoldsRowsGoInOneByOne)
{
    ASSERT_TRUE(store.Begin());
    ASSERT_TRUE(InsertPoints(100));
    EXPECT_FALSE(RtreeIsEmpty(store, "Soundings_RTREE"));
    const std::vector<IndexEntry> more{{1000, {0, 0, 1, 1}}};
    EXPECT_FALSE(PackRtree(store, "Soundings_RTREE", more));
    ASSERT_TRUE(InsertPoints(300));
    ASSERT_TRUE(store.Commit());
    ExpectSound();
    ExpectBoxQueriesMatchAScan();
}

TEST_F(RtreePack, LinesArePackedByTheirBoxes)
{
    std::vector<std::vector<IntPoint>> tracks(3000);
    for (std::vector<IntPoint>& track : tracks) {
        const IntPoint start{position(random), position(random)};
        track = {start, {start.x + position(random) / 50, start.y + position(random) / 50}};
    }
    ASSERT_TRUE(store.Begin());
    ASSERT_TRUE(lines->InsertRows(tracks.size(), [&](std::size_t i) {
        return lines->SetGeometry(ShapeRef{kShapeLines, 2, 0, nullptr, tracks[i].data()});
    }));
    ASSERT_TRUE(store.Commit());
    EXPECT_EQ(QueryText("SELECT rtreecheck('Tracks_RTREE')"), "ok");
    // Every row's index box is the box of its line.
    for (const std::int32_t id : {1, 1500, 3000}) {
        const IntRect box = BoundingRect(tracks[static_cast<std::size_t>(id - 1)]);
        EXPECT_EQ(QueryText("SELECT TAVRIK_X1||','||TAVRIK_X2||','||TAVRIK_Y1||','||TAVRIK_Y2 FROM Tracks_RTREE "
                            "WHERE TAVRIK_RD=" + std::to_string(id)),
                  std::to_string(box.minX) + "," + std::to_string(box.maxX) + "," + std::to_string(box.minY) +
                      "," + std::to_string(box.maxY));
    }
}

TEST_F(RtreePack, ARefusedRowOrBoxWritesNothing)
{
    // A row that the filler refuses stops the insert; the writer's transaction takes back what
    // was written before it.
    ASSERT_TRUE(store.Begin());
    const IntPoint point{1, 2};
    EXPECT_FALSE(points->InsertRows(10, [&](std::size_t i) {
        return i < 7 && points->SetGeometry(ShapeRef{kShapePoints, 1, 0, nullptr, &point});
    }));
    ASSERT_TRUE(store.Rollback());
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Soundings"), 0);
    EXPECT_TRUE(RtreeIsEmpty(store, "Soundings_RTREE"));

    // A box whose minimum lies beyond its maximum is refused as the module refuses it.
    const std::vector<IndexEntry> inverted{{1, {0, 0, 5, 5}}, {2, {9, 0, 5, 5}}};
    EXPECT_FALSE(PackRtree(store, "Soundings_RTREE", inverted));
    EXPECT_TRUE(RtreeIsEmpty(store, "Soundings_RTREE"));
    EXPECT_FALSE(PackRtree(store, "NoSuch_RTREE", {{1, {0, 0, 5, 5}}}));
}

}  // namespace
}  // namespace Tavrik

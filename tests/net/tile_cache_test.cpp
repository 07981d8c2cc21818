// The tile cache: its stored record, the memory level's eviction, the database's row limit and
// the rows written by eviction and flushing, checked with SQLite itself.
#include "net/tile_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace Tavrik {
namespace {

std::vector<std::uint8_t> Value(int n) { return std::vector<std::uint8_t>(4, static_cast<std::uint8_t>(n)); }

std::string Key(int n) { return TileKey{5, static_cast<std::uint32_t>(n), 12}.CacheKeyText(); }

// Rows of the cache database, counted by a connection of its own.
std::int64_t RowsIn(const std::string& path) {
    SqliteBase db;
    if (!db.Open(path)) return -1;
    SqliteStatement count = db.PrepareStatement("SELECT COUNT(*) FROM config");
    return count && count.StepRow() ? count.ColumnInt64(0) : -1;
}

bool RowExists(const std::string& path, const std::string& key) {
    SqliteBase db;
    bool exists = false;
    return db.Open(path) && db.HasConfigKey(key, &exists) && exists;
}

// Fills a cache database with `rows` tiles of zoom 9.
void FillRows(const std::string& path, int rows) {
    SqliteBase db;
    ASSERT_TRUE(db.OpenConfig(path));
    ASSERT_TRUE(db.Begin());
    for (int i = 0; i < rows; ++i) {
        const std::string key = TileKey{9, static_cast<std::uint32_t>(i), 0}.CacheKeyText();
        ASSERT_TRUE(db.SetConfigBlob(key, "abcd", 4));
    }
    ASSERT_TRUE(db.Commit());
}

// A cache of memory limit 8 over a database file that already holds `rows` tiles.
void OpenFilled(TileCache& cache, const std::string& path, int rows, std::int64_t rowLimit) {
    FillRows(path, rows);
    cache.SetMemoryLimit(8);
    ASSERT_TRUE(cache.Open(path, rowLimit));
}

TEST(TileRecord, RoundTripsAndRefusesShortValues) {
    TileRecord record{1700000000, 784111777, "\"etag\"", {0x89, 'P', 'N', 'G'}};
    const auto value = EncodeTileRecord(record);
    ASSERT_TRUE(value);
    ASSERT_EQ(value->size(), kTileRecordHeadBytes + 6 + 4);
    EXPECT_EQ((*value)[16], 6);  // little-endian tag length
    TileRecord back;
    ASSERT_TRUE(DecodeTileRecord(value->data(), value->size(), back));
    EXPECT_EQ(back.expiry, record.expiry);
    EXPECT_EQ(back.lastModified, record.lastModified);
    EXPECT_EQ(back.tag, record.tag);
    EXPECT_EQ(back.image, record.image);
    for (std::size_t cut : {std::size_t{0}, kTileRecordHeadBytes - 1, kTileRecordHeadBytes + 5}) {
        EXPECT_FALSE(DecodeTileRecord(value->data(), cut, back)) << cut;
    }
    EXPECT_TRUE(DecodeTileRecord(value->data(), kTileRecordHeadBytes + 6, back)) << "a blank tile has no image";
    EXPECT_TRUE(back.image.empty());
    record.tag.assign(70000, 'x');
    EXPECT_FALSE(EncodeTileRecord(record)) << "a tag longer than its length field is refused";
}

TEST(TileCache, EvictsHalfTheLimitOldestFirst) {
    TileCache cache;
    cache.SetMemoryLimit(8);
    EXPECT_FALSE(cache.Put(Key(99), {}, true)) << "an empty value stores nothing";
    EXPECT_EQ(cache.MemoryCount(), 0u);
    for (int i = 1; i <= 8; ++i) ASSERT_TRUE(cache.Put(Key(i), Value(i), true));
    ASSERT_NE(cache.Find(Key(1)), nullptr);  // reading does not protect
    ASSERT_TRUE(cache.Put(Key(2), Value(22), true));  // putting again does
    ASSERT_TRUE(cache.Put(Key(9), Value(9), true));
    EXPECT_EQ(cache.MemoryCount(), 5u);
    for (int gone : {1, 3, 4, 5}) EXPECT_EQ(cache.Find(Key(gone)), nullptr) << gone;
    for (int kept : {2, 6, 7, 8, 9}) EXPECT_NE(cache.Find(Key(kept)), nullptr) << kept;
    EXPECT_EQ(cache.Find(Key(2))->value, Value(22));
}

TEST(TileCache, OpenChecksTheRowLimitAgainstTheMemoryLimit) {
    test::TempFolder folder;
    const std::string path = folder.File("Source.db");
    TileCache cache;
    EXPECT_FALSE(cache.Open(path, 999));
    EXPECT_FALSE(cache.HasDatabase());
    EXPECT_TRUE(cache.Open(path, 1000));
    EXPECT_TRUE(cache.HasDatabase());
    EXPECT_TRUE(cache.Open(path, 0));
    EXPECT_FALSE(cache.HasDatabase());
    folder.Write("NotACache.db", "this is not a database");
    EXPECT_FALSE(cache.Open(folder.File("NotACache.db"), 1000));
}

TEST(TileCache, EvictedTilesReachTheDatabaseAndComeBackClean) {
    test::TempFolder folder;
    const std::string path = folder.File("Source.db");
    TileCache cache;
    cache.SetMemoryLimit(8);
    ASSERT_TRUE(cache.Open(path, 100));
    for (int i = 1; i <= 9; ++i) ASSERT_TRUE(cache.Put(Key(i), Value(i), true));
    EXPECT_EQ(cache.RowCount(), 4);
    EXPECT_EQ(RowsIn(path), 4);
    std::vector<std::uint8_t> row;
    ASSERT_TRUE(cache.ReadRow(Key(1), row));
    EXPECT_EQ(row, Value(1));
    ASSERT_TRUE(cache.Put(Key(1), row, false));
    EXPECT_FALSE(cache.Find(Key(1))->dirty);

    // Flushing writes only the dirty tiles: the row of tile 1 changed behind the cache's back
    // stays as it is.
    {
        SqliteBase db;
        ASSERT_TRUE(db.Open(path));
        ASSERT_TRUE(db.SetConfigBlob(Key(1), "zz", 2));
    }
    cache.Flush();
    EXPECT_EQ(RowsIn(path), 9);
    SqliteBase db;
    ASSERT_TRUE(db.Open(path));
    std::vector<std::uint8_t> stored;
    db.GetConfigBlob(Key(1), stored);
    EXPECT_EQ(stored, (std::vector<std::uint8_t>{'z', 'z'}));
}

TEST(TileCache, ReopeningWithASmallerLimitCutsRowsButKeepsTilesInMemory) {
    test::TempFolder folder;
    const std::string path = folder.File("Source.db");
    TileCache cache;
    OpenFilled(cache, path, 40, 100);
    EXPECT_EQ(cache.RowCount(), 40);
    // Three tiles of the database are loaded into memory, as LoadTile does.
    std::vector<std::string> loaded;
    for (std::uint32_t x : {3u, 17u, 29u}) {
        loaded.push_back(TileKey{9, x, 0}.CacheKeyText());
        std::vector<std::uint8_t> row;
        ASSERT_TRUE(cache.ReadRow(loaded.back(), row));
        ASSERT_TRUE(cache.Put(loaded.back(), row, false));
    }
    ASSERT_TRUE(cache.Open(path, 16));
    EXPECT_EQ(cache.RowCount(), 16);
    EXPECT_EQ(RowsIn(path), 16);
    for (const std::string& key : loaded) EXPECT_TRUE(RowExists(path, key)) << key;
}

TEST(TileCache, FlushFillsTheDatabaseExactlyToItsLimit) {
    test::TempFolder folder;
    const std::string path = folder.File("Source.db");
    FillRows(path, 9999);
    {
        TileCache cache;
        ASSERT_TRUE(cache.Open(path, 10000));
        for (int i = 1; i <= 3; ++i) ASSERT_TRUE(cache.Put(Key(i), Value(i), true));
    }  // the destructor flushes
    EXPECT_EQ(RowsIn(path), 10000);
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(RowExists(path, Key(i))) << i;
}

TEST(TileCache, RemovingCountsOnlyRowsThatWereThere) {
    test::TempFolder folder;
    const std::string path = folder.File("Source.db");
    TileCache cache;
    OpenFilled(cache, path, 20, 20);
    ASSERT_TRUE(cache.Put(Key(1), Value(1), true));
    EXPECT_TRUE(cache.Remove(Key(1), true));
    EXPECT_FALSE(cache.Remove(Key(1), true));
    // Removing keys that have no row must not lower the count, or the store would outgrow its
    // limit: add 8 rows' worth of tiles after 8 removals of absent keys.
    for (int i = 100; i < 108; ++i) EXPECT_TRUE(cache.Remove(Key(i), false));
    EXPECT_EQ(cache.RowCount(), 20);
    EXPECT_TRUE(cache.Remove(TileKey{9, 0, 0}.CacheKeyText(), false));
    EXPECT_EQ(cache.RowCount(), 19);
    for (int i = 200; i < 230; ++i) ASSERT_TRUE(cache.Put(Key(i), Value(i), true));
    cache.Flush();
    EXPECT_EQ(RowsIn(path), 20);
}

}  // namespace
}  // namespace Tavrik

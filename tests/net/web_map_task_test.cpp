// Tile downloads against the stand-in tile service: freshness and validators, conditional
// refreshes, the cache database, and the replies that must store nothing.
#include "net/web_map_task.h"

#include <gtest/gtest.h>

#include <cmath>

#include "net/http_cache_headers.h"
#include "portrayal/view/chart.h"
#include "tests/net/pooled_connection.h"
#include "tests/support/gui_application.h"
#include "tile_standin_fixture.h"
#include "ui/canvas/image.h"

namespace Tavrik {
namespace {

using testing::kPlainRoadPath;

// The stand-in's fixed Last-Modified time of every tile: 1 January 2024.
constexpr std::int64_t kTilesLastModified = 1704067200;
constexpr std::int64_t kMaxAge = 3600;

class WebMapTaskTest : public testing::TileStandinFixture {
protected:
    // The base SetUp is called by hand, because this override would otherwise replace it.
    void SetUp() override {
        testing::TileStandinFixture::SetUp();
        Tavrik::testing::EnsureGuiApplication();
    }
};

// The empty check comes first, so LoadFromMemory is not called without bytes. A decoded width of
// 256 is required as well; the height is not looked at.
bool Decodes(const TileRecord& record) {
    Image image;
    return !record.image.empty() && image.LoadFromMemory(record.image.data(), record.image.size()) && image.Width() == 256;
}

TEST_F(WebMapTaskTest, FetchesStoresAndRefreshesConditionally) {
    StartStandin({"--tile-max-age", std::to_string(kMaxAge)});
    auto map = Register(StandinDef("Road", kPlainRoadPath));
    const TileKey tile{5, 26, 12};
    Chart waiting;
    {
        // The download's worker uses the same map, so pending is changed only under the lock. The
        // entry makes this a tile that a chart waits for, which is what leads to the decoded
        // picture checked below.
        std::lock_guard lock(map->mutex);
        map->pending[&waiting] = {tile};
    }
    // The reply arrives between this moment and the later call of Now(), so the expiry must lie
    // between the two times, each plus 3600.
    const std::int64_t before = Now();
    Download(map, {tile});
    TileRecord record;
    ASSERT_TRUE(map->LoadTile(tile, record));
    EXPECT_TRUE(Decodes(record));
    EXPECT_GE(record.expiry, before + kMaxAge);
    EXPECT_LE(record.expiry, Now() + kMaxAge);
    EXPECT_EQ(record.lastModified, kTilesLastModified);
    // The quotes belong to the tag and are kept in the record.
    EXPECT_EQ(record.tag, "\"m-5-26-12\"");
    // Kept for two later comparisons: after the 304, and with the row read from the database.
    const std::vector<std::uint8_t> image = record.image;
    {
        // Decoded on the download's worker, as a chart waits for it: the frame that first draws
        // it does not decode it.
        std::lock_guard lock(map->mutex);
        const std::shared_ptr<const Image> picture = map->decoded.Find(tile);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Width(), 256);
        // Removes the pointer to the local chart, so the second download runs with no chart
        // waiting.
        map->pending.clear();
    }

    // Fresh: nothing happens until it expires; then the request is conditional and its 304
    // refreshes the expiry and keeps the image.
    record.expiry = Now() - 1;
    // Puts the record back with an expiry one second in the past. Its tag and modification time
    // are unchanged, so the next request still has something to make its condition from.
    ASSERT_TRUE(map->StoreTile(tile, record, false));
    const std::int64_t refreshed = Now();
    Download(map, {tile});
    const nlohmann::json log = Log();
    // One entry for each Download call: the first fetch, then the refresh.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_FALSE(log[0]["conditional"].get<bool>());
    EXPECT_TRUE(log[1]["conditional"].get<bool>());
    EXPECT_EQ(log[1]["status"].get<int>(), 304);
    TileRecord after;
    ASSERT_TRUE(map->LoadTile(tile, after));
    EXPECT_GE(after.expiry, refreshed + kMaxAge);
    // A 304 reply has no body, so these bytes can only be the ones stored before.
    EXPECT_EQ(after.image, image);
    EXPECT_EQ(after.tag, record.tag);

    // The tile reaches the source's cache database when the source goes.
    const std::string path = map->cache.Path();
    // The test's own reference has to go first. While it is held, Remove would not release the
    // last owner, and the source would live on with its tile not yet in the file.
    map.reset();
    ASSERT_TRUE(WebMapRegistry::Instance().Remove("Road", false));
    SqliteBase db;
    ASSERT_TRUE(db.Open(path));
    std::vector<std::uint8_t> row;
    bool found = false;
    // Rows are keyed by the tile's three numbers joined with slashes, so TileKey{5, 26, 12} is
    // found under 5/26/12.
    db.GetConfigBlob("5/26/12", row, &found);
    ASSERT_TRUE(found);
    TileRecord stored;
    ASSERT_TRUE(DecodeTileRecord(row.data(), row.size(), stored));
    EXPECT_EQ(stored.image, image);
}

TEST_F(WebMapTaskTest, ATileNoChartWaitsForIsStoredWithoutDecodingIt) {
    StartStandin({});
    auto map = Register(StandinDef("Road", kPlainRoadPath));
    const TileKey tile{5, 27, 12};
    Download(map, {tile});
    TileRecord record;
    ASSERT_TRUE(map->LoadTile(tile, record));
    EXPECT_TRUE(Decodes(record));
    std::lock_guard lock(map->mutex);
    // The Decodes call above works on an image of its own and adds nothing here, so a picture
    // found now would have come from the download.
    EXPECT_EQ(map->decoded.Find(tile), nullptr);
}

// The reply states its lifetime as an absolute date instead of a number of seconds, and the stored
// expiry must still fall about 3600 seconds after the download.
TEST_F(WebMapTaskTest, ExpiresAloneGivesTheFreshness) {
    StartStandin({"--tile-max-age", std::to_string(kMaxAge), "--tile-fault", "expires-only"});
    auto map = Register(StandinDef("Road", kPlainRoadPath));
    const std::int64_t before = Now();
    Download(map, {TileKey{3, 6, 3}});
    TileRecord record;
    ASSERT_TRUE(map->LoadTile(TileKey{3, 6, 3}, record));
    EXPECT_GE(record.expiry, before + kMaxAge - 1);  // the date has whole seconds
    EXPECT_LE(record.expiry, Now() + kMaxAge + 1);
}

TEST_F(WebMapTaskTest, StoresOnlyUsableReplies) {
    // Each fault names the tile it applies to. At zoom 3 and y 1, x runs from 0 to 6 with one
    // fault each, and x 7 has none and serves as the control.
    StartStandin({"--tile-fault", "404:3/0/1", "--tile-fault", "500:3/1/1", "--tile-fault", "empty:3/2/1",
                  "--tile-fault", "corrupt:3/3/1", "--tile-fault", "blank:3/4/1", "--tile-fault", "chunked:3/5/1",
                  "--tile-fault", "trickle:3/6/1"});
    WebMapDef def = StandinDef("Road", kPlainRoadPath);
    // A reply carrying a listed tag is known to be a blank tile: its record is stored with the tag
    // but without a picture.
    def.blankTags = {"\"blank\""};
    auto map = Register(def);
    std::vector<TileKey> tiles;
    for (std::uint32_t x = 0; x <= 7; ++x) tiles.push_back(TileKey{3, x, 1});
    // Cleared after the registration, so that only the download can set it before the check at the
    // end.
    WebMapRegistry::Instance().changed = false;
    Download(map, tiles);
    const struct {
        std::uint32_t x;
        const char* what;
        bool stored;
        bool image;
    } cases[] = {{0, "404", false, false},     {1, "500", false, false},   {2, "empty", false, false},
                 {3, "corrupt", false, false}, {4, "blank", true, false},  {5, "chunked", true, true},
                 {6, "trickle", true, true},   {7, "plain", true, true}};
    for (const auto& c : cases) {
        // A new record for each case, so a failed load cannot show the picture of the tile before
        // it.
        TileRecord record;
        EXPECT_EQ(map->LoadTile(TileKey{3, c.x, 1}, record), c.stored) << c.what;
        EXPECT_EQ(Decodes(record), c.image) << c.what;
        if (c.x == 4) {
            EXPECT_EQ(record.tag, "\"blank\"");
        }
    }
    EXPECT_FALSE(WebMapRegistry::Instance().changed) << "every exchange completed";
}

TEST_F(WebMapTaskTest, BodiesBeyondTheCapAndBrokenTemplatesStoreNothing) {
    StartStandin({});
    // The smallest size that must be refused, one byte over the cap.
    const std::string big = std::to_string(WebMapTask::kMaxTileBytes + 1);
    auto sized = Register(StandinDef("Sized", "/test/bytes?size=" + big + "&x=%x"));
    // A chunked reply does not announce its length, so here the cap has to be applied while the
    // body is being read.
    auto chunked = Register(StandinDef("Chunked", "/test/bytes?chunked=1&size=" + big + "&x=%x"));
    // The template ends in a lone percent sign with no letter after it, so no address can be made
    // from it.
    auto broken = Register(StandinDef("Broken", "/vt/lyrs=m&x=%x&y=%y&z=%"));
    WebMapRegistry::Instance().changed = false;
    Download(sized, {TileKey{1, 0, 0}});
    Download(chunked, {TileKey{1, 0, 0}});
    TileRecord record;
    EXPECT_FALSE(sized->LoadTile(TileKey{1, 0, 0}, record));
    EXPECT_FALSE(chunked->LoadTile(TileKey{1, 0, 0}, record));
    EXPECT_FALSE(WebMapRegistry::Instance().changed) << "an oversized tile is a bad reply, not a lost one";
    // Comes last because it sets the changed flag, which has to be still false for the check on
    // the two oversized tiles.
    Download(broken, {TileKey{1, 0, 0}});
    EXPECT_TRUE(WebMapRegistry::Instance().changed) << "no request was made";
    EXPECT_TRUE(Log().empty());
}

TEST_F(WebMapTaskTest, SurvivesConnectionsTheServerClosedWhileIdle) {
    StartStandin({"--tile-fault", "close-idle"});
    auto map = Register(StandinDef("Road", kPlainRoadPath));
    Download(map, {TileKey{2, 1, 1}});
    // Makes sure the server's close has reached the pooled connection. Without this the second
    // download might run over a live connection and prove nothing.
    ASSERT_TRUE(Testing::PooledConnectionClosedByServer("127.0.0.1", standin->Port()));
    Download(map, {TileKey{2, 2, 1}});
    TileRecord record;
    EXPECT_TRUE(map->LoadTile(TileKey{2, 1, 1}, record));
    EXPECT_TRUE(map->LoadTile(TileKey{2, 2, 1}, record));
}

}  // namespace
}  // namespace Tavrik

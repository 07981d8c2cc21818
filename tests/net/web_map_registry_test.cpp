// The web-map registry: which sources it accepts, where they go in the lists, their ids and
// cache files, and which charts a stored tile asks for a new frame.
#include "net/web_map.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "portrayal/frames/render_state.h"
#include "portrayal/view/chart.h"
#include "store/config_db.h"
#include "tests/support/gui_application.h"
#include "tests/support/temp_folder.h"
#include "web_map_fixture.h"

namespace Tavrik {
namespace {

using testing::RegistryFixture;

// Drives the process-wide registry of web tile sources. A test builds a definition with Def, whose
// second argument is the row limit of the cache database, and hands it to AddOrReplace with a list
// index and a flag that chooses the base maps or the overlays. What came of it is read back
// through Find, BaseMaps, Overlays and the files in the temporary folder. The last test stores
// tiles in registered sources and watches which attached charts are marked for a new frame.
class WebMapRegistryTest : public RegistryFixture {};

TEST_F(WebMapRegistryTest, RefusesTakenNamesAndBadLimits) {
    WebMapRegistry& registry = WebMapRegistry::Instance();
    WebMapDef def = Def("", 0);
    def.domain = "tiles.example";
    ASSERT_TRUE(registry.AddOrReplace(0, def, true));
    EXPECT_TRUE(registry.Find("tiles.example")) << "an empty name registers under the domain";
    def.name = "tiles.example";
    // The changed zoom limit tells the two definitions apart: had the refused call replaced the
    // first, Find would give 3 instead of 18.
    def.maxZoom = 3;
    EXPECT_FALSE(registry.AddOrReplace(0, def, true));
    EXPECT_EQ(registry.Find("tiles.example")->def.maxZoom, 18) << "the first one stays";

    // Each limit is tried on both sides of its lowest value: 7 and 8 tiles in memory, 999 and 1000
    // rows in the database. Zero rows passes although it is below 1000, because it means no cache
    // database at all.
    const struct {
        std::int64_t memory;
        std::int64_t rows;
        bool accepted;
    } cases[] = {{7, 0, false}, {8, 0, true}, {500, 999, false}, {500, 1000, true}};
    int n = 0;
    for (const auto& c : cases) {
        // Every case has its own name, limits0 to limits3, so a refusal can come only from the
        // limits and not from a taken name.
        WebMapDef limits = Def("limits" + std::to_string(n++), c.rows);
        limits.memoryTileLimit = c.memory;
        EXPECT_EQ(registry.AddOrReplace(0, limits, true), c.accepted) << c.memory << " " << c.rows;
    }
}

TEST_F(WebMapRegistryTest, NoCacheDatabaseMakesNoTilesFolder) {
    ASSERT_TRUE(WebMapRegistry::Instance().AddOrReplace(0, Def("MemoryOnly", 0), true));
    // Has to be checked before the second registration, which creates the folder along with
    // Cached.db.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "tiles"));
    ASSERT_TRUE(WebMapRegistry::Instance().AddOrReplace(0, Def("Cached", 1000), true));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "tiles" / "Cached.db"));
}

TEST_F(WebMapRegistryTest, PlacesSourcesByIndexAndNumbersThemOnce) {
    WebMapRegistry& registry = WebMapRegistry::Instance();
    // Taken before the first registration, since it gives the id that the next source, B, will
    // receive.
    const std::int32_t firstId = NextIdProbe();
    // The base list grows as B, AB, ABD, ABCD. Index 5 lies past the end of a list of two, so D is
    // appended; index 2 then puts C before D.
    ASSERT_TRUE(registry.AddOrReplace(0, Def("B", 0), true));
    ASSERT_TRUE(registry.AddOrReplace(0, Def("A", 0), true));
    ASSERT_TRUE(registry.AddOrReplace(5, Def("D", 0), true));
    ASSERT_TRUE(registry.AddOrReplace(2, Def("C", 0), true));
    ASSERT_TRUE(registry.AddOrReplace(0, Def("Over", 0), false));
    std::string order;
    for (const auto& map : registry.BaseMaps()) order += map->def.name;
    EXPECT_EQ(order, "ABCD");
    EXPECT_EQ(registry.Overlays().size(), 1u);
    EXPECT_FALSE(registry.Find("Over")->baseMap);
    EXPECT_EQ(registry.Find("B")->id, firstId);
    // Both lists draw on one id counter: B, A, D and C took firstId to firstId + 3, so the overlay
    // gets firstId + 4.
    EXPECT_EQ(registry.Find("Over")->id, firstId + 4);
    EXPECT_TRUE(registry.Remove("B", false));
    EXPECT_FALSE(registry.Remove("B", false));
    ASSERT_TRUE(registry.AddOrReplace(0, Def("B", 0), true));
    EXPECT_EQ(registry.Find("B")->id, firstId + 5) << "ids are never given twice";
}

TEST_F(WebMapRegistryTest, RemovingCanDeleteTheCacheFile) {
    WebMapRegistry& registry = WebMapRegistry::Instance();
    ASSERT_TRUE(registry.AddOrReplace(0, Def("Kept", 1000), true));
    ASSERT_TRUE(registry.AddOrReplace(0, Def("Dropped", 1000), true));
    // The second argument decides about the file only; the source leaves the registry either way.
    EXPECT_TRUE(registry.Remove("Kept", false));
    EXPECT_TRUE(registry.Remove("Dropped", true));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "tiles" / "Kept.db"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "tiles" / "Dropped.db"));
}

TEST_F(WebMapRegistryTest, ClearingForgetsEverySourceAndFlushesTheirCaches) {
    WebMapRegistry& registry = WebMapRegistry::Instance();
    ASSERT_TRUE(registry.AddOrReplace(0, Def("Road", 1000), true));
    ASSERT_TRUE(registry.AddOrReplace(0, Def("Marks", 0), false));
    // Read now, because after Clear there is no source left to ask.
    const std::int32_t roadId = registry.Find("Road")->id;
    const TileKey tile{4, 3, 5};
    TileRecord record;
    record.image = {1, 2, 3};
    ASSERT_TRUE(registry.Find("Road")->StoreTile(tile, record, false));

    registry.Clear();
    EXPECT_TRUE(registry.BaseMaps().empty());
    EXPECT_TRUE(registry.Overlays().empty());
    EXPECT_EQ(registry.Find("Road"), nullptr);
    EXPECT_EQ(registry.Find("Marks"), nullptr);
    // Registered again, the source is a new one whose cache holds what the old one stored.
    ASSERT_TRUE(registry.AddOrReplace(0, Def("Road", 1000), true));
    EXPECT_GT(registry.Find("Road")->id, roadId);
    TileRecord back;
    ASSERT_TRUE(registry.Find("Road")->LoadTile(tile, back));
    EXPECT_EQ(back.image, record.image);
}

TEST_F(WebMapRegistryTest, AStoredTileAsksOnlyTheChartsWaitingForIt) {
    testing::EnsureGuiApplication();
    WebMapRegistry& registry = WebMapRegistry::Instance();
    ASSERT_TRUE(registry.AddOrReplace(0, Def("Base", 0), true));
    ASSERT_TRUE(registry.AddOrReplace(0, Def("Overlay", 0), false));
    Chart waiting, other;
    // Both charts get the same size and are attached, so the tile each one waits for is the only
    // difference between them.
    for (Chart* chart : {&waiting, &other}) {
        chart->transform.width = 64;
        chart->transform.height = 64;
        chart->AttachToRenderer(true);
        ASSERT_TRUE(chart->IsAttached());
    }
    const TileKey tile{4, 3, 5};
    for (const char* name : {"Base", "Overlay"}) {
        const std::shared_ptr<WebMap> map = registry.Find(name);
        map->pending[&waiting] = {tile};
        // This key differs from the stored one only in its last number, so a match on part of the
        // key would wrongly wake the other chart.
        map->pending[&other] = {TileKey{4, 3, 6}};
        // Reset in each round, as the round before left the waiting chart's flags set. layersOnly
        // starts true so that a base map tile can be seen to clear it.
        for (Chart* chart : {&waiting, &other}) {
            chart->dirty = false;
            chart->frameReady = false;
            chart->renderState->layersOnly = true;
        }
        TileRecord record;
        record.image = {1, 2, 3};
        EXPECT_TRUE(map->StoreTile(tile, record, true));
        EXPECT_TRUE(waiting.dirty && waiting.frameReady) << name;
        EXPECT_FALSE(other.dirty || other.frameReady) << name;
        // A base map tile turns layersOnly off, while an overlay tile leaves it on.
        EXPECT_EQ(waiting.renderState->layersOnly.load(), !map->baseMap) << name;
        TileRecord back;
        ASSERT_TRUE(map->LoadTile(tile, back));
        EXPECT_EQ(back.image, record.image);
        map->ForgetPending(tile);
        // The index operator makes an empty entry if there is none, so this holds whether
        // ForgetPending empties the chart's entry or erases it.
        EXPECT_TRUE(map->pending[&waiting].empty());
    }
}

}  // namespace
}  // namespace Tavrik

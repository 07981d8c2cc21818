// The web-map layer drawing from the cache alone: the zoom chosen for a view, and which cached
// tiles are drawn, left out, thrown away and asked for.
#include "net/web_map_layer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/task_manager.h"
#include "net/web_map.h"
#include "portrayal/frames/image_canvas.h"
#include "portrayal/view/chart.h"
#include "portrayal/view/render_thread.h"
#include "tests/support/gui_application.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"
#include "web_map_fixture.h"

namespace Tavrik {
namespace {

TEST(ChooseWebMapZoom, FirstLevelAsFineAsTheScreenUnlessItsTilesAreTooSmall) {
    WebMapDef def;
    def.minZoom = 1;
    def.maxZoom = 20;
    const struct {
        std::uint32_t worldPixels;
        std::uint8_t maxZoom;
        std::uint8_t zoom;
    } cases[] = {
        {1000, 20, 2},          // 1024 >= 1000, tiles 50 mm
        {1500, 20, 3},          // 2048 >= 1500, tiles 37.5 mm
        {1100, 20, 2},          // zoom 3 would show 27.5 mm tiles
        {4007501668u, 20, 20},  // more detailed than the service: its top level, magnified
        {4007501668u, 30, 23},  // never above 23
        {41, 20, 1},            // the whole world in a few pixels: the lowest level
    };
    for (const auto& c : cases) {
        def.maxZoom = c.maxZoom;
        EXPECT_EQ(ChooseWebMapZoom(def, c.worldPixels, 0.2f), c.zoom) << c.worldPixels;
    }
    def.minZoom = 25;
    EXPECT_EQ(ChooseWebMapZoom(def, 1000, 0.2f), 20) << "a minimum above the top gives the top";
}

std::vector<std::uint8_t> PngOf(Rgba colour, const std::string& path) {
    ImageCanvas tile;
    EXPECT_TRUE(tile.Resize(256, 256));
    tile.GetCanvas().BeginDraw();
    tile.GetCanvas().Clear(colour.r, colour.g, colour.b, colour.a);
    tile.GetCanvas().EndDraw();
    EXPECT_TRUE(tile.GetImage().SavePng(path));
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

Rgba PixelAt(Image& image, int x, int y) {
    ImageLock lock;
    if (!lock.Lock(&image)) return {};
    const std::uint8_t* p = lock.Data() + static_cast<std::size_t>(y) * lock.Stride() + static_cast<std::size_t>(x) * 4;
    return Rgba{p[2], p[1], p[0], p[3]};
}

class WebMapLayerTest : public testing::RegistryFixture {};

TEST_F(WebMapLayerTest, DrawsFreshAndExpiredTilesAndAsksForWhatIsMissingOrStale) {
    testing::EnsureGuiApplication();
    WebMapDef def = Def("Cached", 0);
    def.minZoom = 1;
    def.blankTags = {"\"blank\""};
    ASSERT_TRUE(WebMapRegistry::Instance().AddOrReplace(0, def, true));
    const std::shared_ptr<WebMap> map = WebMapRegistry::Instance().Find("Cached");
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    constexpr Rgba kRed{200, 0, 0, 255}, kGreen{0, 160, 0, 255}, kGrey{90, 90, 90, 255};
    const TileKey fresh{1, 0, 0}, expired{1, 1, 0}, blank{1, 0, 1}, broken{1, 1, 1};
    map->StoreTile(fresh, TileRecord{now + 600, -1, "\"a\"", PngOf(kRed, folder.File("red.png"))}, false);
    map->StoreTile(expired, TileRecord{now - 1, -1, "\"b\"", PngOf(kGreen, folder.File("green.png"))}, false);
    map->StoreTile(blank, TileRecord{now + 600, -1, "\"blank\"", {}}, false);
    map->StoreTile(broken, TileRecord{now + 600, -1, "\"d\"", {'n', 'o', 't', ' ', 'p', 'n', 'g'}}, false);

    // The whole world, 512 pixels wide: zoom 1, one tile a quarter of the view.
    Chart chart;
    chart.transform = ViewTransform();
    chart.webMap = true;
    ImageCanvas frame;
    ASSERT_TRUE(frame.Resize(512, 512));
    const auto draw = [&](bool fetch) {
        frame.GetCanvas().BeginDraw();
        frame.GetCanvas().Clear(kGrey.r, kGrey.g, kGrey.b, kGrey.a);
        DrawWebMapLayer(map, frame.GetCanvas(), chart, chart.transform, fetch);
        frame.GetCanvas().EndDraw();
    };
    draw(false);
    EXPECT_EQ(PixelAt(frame.GetImage(), 128, 128), kRed);
    EXPECT_EQ(PixelAt(frame.GetImage(), 384, 128), kGreen) << "an expired tile is still drawn";
    EXPECT_EQ(PixelAt(frame.GetImage(), 128, 384), kGrey) << "a blank tile is never drawn";
    EXPECT_EQ(PixelAt(frame.GetImage(), 384, 384), kGrey) << "a broken tile leaves a hole";
    TileRecord record;
    EXPECT_FALSE(map->LoadTile(broken, record)) << "and is thrown away";
    EXPECT_TRUE(map->pending.empty()) << "without fetching nothing is asked for";

    // A frame dropped by the render thread leaves the layer undrawn and starts nothing.
    g_renderMode = 1;
    g_abortFrame = true;
    draw(true);
    g_abortFrame = false;
    g_renderMode = 0;
    EXPECT_EQ(PixelAt(frame.GetImage(), 128, 128), kGrey);
    EXPECT_TRUE(map->pending.empty());

    draw(true);
    std::set<TileKey> asked;
    {
        std::lock_guard lock(map->mutex);
        asked = map->pending[&chart];
    }
    EXPECT_EQ(asked, (std::set<TileKey>{expired, broken}));
    // The tasks of a source without a service end without a reply; let the manager drop them.
    for (int i = 0; i < 5000 && !TaskManager::Instance().IsIdle(); ++i) {
        TaskManager::Instance().Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace
}  // namespace Tavrik

// The web-map layer drawing from the cache alone: the zoom chosen for a view, and which cached
// tiles are drawn, left out, thrown away and asked for.
#include "net/web_map_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <thread>

#include "core/mercator_projection.h"
#include "core/task_manager.h"
#include "net/mosaic_compose.h"
#include "net/mosaic_tiles.h"
#include "net/web_map.h"
#include "portrayal/frames/image_canvas.h"
#include "portrayal/view/chart.h"
#include "portrayal/view/chart_projection.h"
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

// The chart's view of the world `zoom` times 512 pixels wide, with the world's middle at (356, 270)
// on screen, in a view of 512 x 400 near it; it shows the web maps.
void ShowWebMapNearTheMiddle(Chart& chart, double zoom) {
    chart.transform = ViewTransform();
    chart.transform.Zoom(zoom);
    chart.transform.originX = 256 + 100;
    chart.transform.originY = 200 + 70;
    chart.webMap = true;
}

// A 256-pixel tile whose every pixel differs from its neighbours, so that scaling shows.
std::vector<std::uint8_t> PatternPng(int seed, const std::string& path);

class WebMapLayerTest : public testing::RegistryFixture {
protected:
    // A base map of that name with one level, zoom 3, whose 64 tiles are cached fresh, each a
    // pattern of its own; null when it cannot be registered.
    std::shared_ptr<WebMap> PatternMapAtZoom3(const std::string& name) {
        WebMapDef def = Def(name, 0);
        def.minZoom = 3;
        def.maxZoom = 3;
        if (!WebMapRegistry::Instance().AddOrReplace(0, def, true)) return nullptr;
        const std::shared_ptr<WebMap> map = WebMapRegistry::Instance().Find(name);
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        for (std::uint32_t column = 0; column < 8; ++column) {
            for (std::uint32_t row = 0; row < 8; ++row) {
                const int seed = static_cast<int>(column * 8 + row);
                const std::string file = folder.File(name + std::to_string(seed) + ".png");
                map->StoreTile(TileKey{3, column, row}, TileRecord{now + 600, -1, "\"t\"", PatternPng(seed, file)}, false);
            }
        }
        return map;
    }
};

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

std::vector<std::uint8_t> PatternPng(int seed, const std::string& path) {
    Image tile;
    EXPECT_TRUE(tile.Create(256, 256));
    ImageLock lock;
    EXPECT_TRUE(lock.Lock(&tile));
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            std::uint8_t* p = lock.Data() + y * lock.Stride() + x * 4;
            p[0] = static_cast<std::uint8_t>(x * 3 + seed * 40);
            p[1] = static_cast<std::uint8_t>((x ^ y) + seed);
            p[2] = static_cast<std::uint8_t>(y * 5);
            p[3] = 255;
        }
    }
    EXPECT_TRUE(tile.SavePng(path));
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}


std::vector<std::uint8_t> PixelsOf(Image& image) {
    ImageLock lock;
    EXPECT_TRUE(lock.Lock(&image));
    return std::vector<std::uint8_t>(lock.Data(), lock.Data() + lock.Size());
}

// The mosaic is scaled once per mosaic and size; every frame of a pan at that scale shows what
// one scaled draw of the mosaic between its outer tile corners shows, opaque or translucent.
TEST_F(WebMapLayerTest, APanShowsTheMosaicAsOneScaledDrawWould) {
    testing::EnsureGuiApplication();
    MercatorProjection sphere;
    sphere.SetSphere();
    SetChartProjection(&sphere);
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    for (const std::uint8_t opacity : {std::uint8_t{255}, std::uint8_t{150}}) {
        const std::string name = "Pattern" + std::to_string(opacity);
        WebMapDef def = Def(name, 0);
        def.minZoom = 2;
        def.maxZoom = 2;
        def.opacity = opacity;
        ASSERT_TRUE(WebMapRegistry::Instance().AddOrReplace(0, def, true));
        const std::shared_ptr<WebMap> map = WebMapRegistry::Instance().Find(name);
        for (std::uint32_t column = 0; column < 4; ++column) {
            for (std::uint32_t row = 0; row < 4; ++row) {
                const std::string file = folder.File("tile" + std::to_string(column * 4 + row) + ".png");
                map->StoreTile(TileKey{2, column, row},
                               TileRecord{now + 600, -1, "\"t\"", PatternPng(static_cast<int>(column * 4 + row), file)},
                               false);
            }
        }
        // The world about 700 pixels wide: the 1024-pixel mosaic of zoom 2 shrunk to it.
        Chart chart;
        chart.transform = ViewTransform();
        chart.transform.Zoom(1.37);
        chart.webMap = true;
        ImageCanvas frame;
        ImageCanvas expected;
        ASSERT_TRUE(frame.Resize(512, 400));
        ASSERT_TRUE(expected.Resize(512, 400));
        for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{37, -11}, std::pair{-120, 64}, std::pair{5, 5}}) {
            chart.transform.originX += dx;
            chart.transform.originY += dy;
            frame.GetCanvas().BeginDraw();
            frame.GetCanvas().Clear(90, 90, 90, 255);
            DrawWebMapLayer(map, frame.GetCanvas(), chart, chart.transform, false);
            frame.GetCanvas().EndDraw();

            const WebMapMosaic& mosaic = *map->mosaic;
            ASSERT_TRUE(mosaic.valid);
            EXPECT_TRUE(mosaic.scaledValid);
            EXPECT_TRUE(mosaic.scaled.IsOpaque());
            const double tileMetres = 2 * 20037508.342789 / 4;
            const auto corner = [&](std::int64_t column, std::int64_t row) {
                return chart.transform.WorldToScreen(column * tileMetres - 20037508.342789,
                                                     20037508.342789 - row * tileMetres);
            };
            const IntPoint from = corner(mosaic.area.minColumn, mosaic.area.minRow);
            const IntPoint to = corner(mosaic.area.maxColumn + 1, mosaic.area.maxRow + 1);
            // The mosaic's tiles at their own size, composed again (a mosaic made ahead keeps
            // only its scaled copy).
            WebMapMosaic again;
            Image composed;
            ASSERT_TRUE(ComposeMosaic(*map, mosaic.area, again, composed, 64, false));
            Canvas& reference = expected.GetCanvas();
            reference.BeginDraw();
            reference.Clear(90, 90, 90, 255);
            reference.DrawImage(composed, RectF{float(from.x), float(from.y), float(to.x), float(to.y)},
                                RectF{0, 0, (mosaic.area.maxColumn - mosaic.area.minColumn + 1) * 256.0f,
                                      (mosaic.area.maxRow - mosaic.area.minRow + 1) * 256.0f},
                                opacity / 255.0f);
            reference.EndDraw();
            // Sample positions are fixed-point, relative to where the mosaic lands: scaled at
            // the origin instead of at its screen corner, a few samples round the other way.
            const std::vector<std::uint8_t> shown = PixelsOf(frame.GetImage());
            const std::vector<std::uint8_t> wanted = PixelsOf(expected.GetImage());
            ASSERT_EQ(shown.size(), wanted.size());
            std::size_t differing = 0;
            int largest = 0;
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const int difference = std::abs(int(shown[i]) - int(wanted[i]));
                differing += difference != 0 ? 1 : 0;
                largest = std::max(largest, difference);
            }
            EXPECT_LE(largest, 1) << "opacity " << int(opacity) << " after a pan by " << dx << ", " << dy;
            EXPECT_LT(differing, shown.size() / 100) << "opacity " << int(opacity) << " after a pan by " << dx << ", " << dy;
        }
        frame.GetImage().SavePng(std::string(TAVRIK_BINARY_DIR) + "/web_map_pan_" + std::to_string(opacity) + ".png");
    }
    SetChartProjection(nullptr);
}

// Bytes that differ, and the largest difference, between two images of one size.
std::pair<std::size_t, int> Differences(Image& a, Image& b) {
    const std::vector<std::uint8_t> first = PixelsOf(a);
    const std::vector<std::uint8_t> second = PixelsOf(b);
    EXPECT_EQ(first.size(), second.size());
    std::pair<std::size_t, int> result{0, 0};
    for (std::size_t i = 0; i < std::min(first.size(), second.size()); ++i) {
        const int difference = std::abs(int(first[i]) - int(second[i]));
        result.first += difference != 0 ? 1 : 0;
        result.second = std::max(result.second, difference);
    }
    return result;
}

// Scaling in bands of rows on several threads gives what one scaled draw of the whole gives.
TEST_F(WebMapLayerTest, ScalingInBandsEqualsOneScaledDraw) {
    testing::EnsureGuiApplication();
    Image tiles;
    ASSERT_TRUE(tiles.Create(1024, 768));
    {
        ImageLock lock;
        ASSERT_TRUE(lock.Lock(&tiles));
        for (int y = 0; y < 768; ++y) {
            for (int x = 0; x < 1024; ++x) {
                std::uint8_t* p = lock.Data() + y * lock.Stride() + x * 4;
                p[0] = static_cast<std::uint8_t>(x * 7 + y);
                p[1] = static_cast<std::uint8_t>(x ^ (y * 3));
                p[2] = static_cast<std::uint8_t>(y * 5 + x / 3);
                p[3] = 255;
            }
        }
    }
    // One mosaic scaled to one size after another: its scaled copy is made anew each time.
    WebMapMosaic mosaic;
    for (const IntPoint shown : {IntPoint{731, 549}, IntPoint{1000, 700}, IntPoint{512, 100}, IntPoint{300, 767}}) {
        ASSERT_TRUE(ScaleMosaic(mosaic, tiles, IntPoint{1024, 768}, shown));
        ASSERT_EQ(mosaic.scaled.Width(), shown.x);
        ASSERT_EQ(mosaic.scaled.Height(), shown.y);
        EXPECT_TRUE(mosaic.scaled.IsOpaque());
        ImageCanvas whole;
        ASSERT_TRUE(whole.Resize(shown.x, shown.y));
        whole.GetCanvas().BeginDraw();
        whole.GetCanvas().Clear(0, 0, 0, 0);
        whole.GetCanvas().DrawImage(tiles, RectF{0, 0, float(shown.x), float(shown.y)}, RectF{0, 0, 1024, 768}, 1.0f);
        whole.GetCanvas().EndDraw();
        const auto [differing, largest] = Differences(mosaic.scaled, whole.GetImage());
        EXPECT_LE(largest, 1) << shown.x << " x " << shown.y;
        EXPECT_LT(differing, PixelsOf(whole.GetImage()).size() / 100) << shown.x << " x " << shown.y;
    }
    WebMapMosaic magnified;
    EXPECT_FALSE(ScaleMosaic(magnified, tiles, IntPoint{1024, 768}, IntPoint{2048, 1536}))
        << "a magnified mosaic is drawn scaled each time";
}

// After a draw, the next mosaic of the pan, over the view's tiles and those ahead of it, is
// made on a worker; once done, a draw after a pan that shows other tiles draws it, as one scaled
// draw of it would, and the frames of a pan of up to two tiles' width need no new mosaic.
// A mosaic composed in strips straight into its scaled copy shows, byte for byte, what its tiles
// composed whole and then scaled show, and notes the same tiles: across the strips' edges, at the
// mosaic's outer rows, and over a tile it lacks.
TEST_F(WebMapLayerTest, AMosaicComposedInStripsShowsWhatItsWholeTilesScaledShow) {
    testing::EnsureGuiApplication();
    const std::shared_ptr<WebMap> map = PatternMapAtZoom3("Strips");
    ASSERT_NE(map, nullptr);
    {
        std::lock_guard lock(map->mutex);
        map->cache.Remove(TileKey{3, 2, 5}.CacheKeyText(), false);
        map->decoded.Forget(TileKey{3, 2, 5});
        map->tilesChanged.Note(TileKey{3, 2, 5});
    }
    const MosaicArea whole{3, 0, 0, 7, 7};
    const MosaicArea wide{3, 0, 2, 7, 4};
    // Scaled as the zoom level chosen for a view scales tiles, from half of their size to all of
    // it; the strips of 2,048-pixel rows hold some 250 rows, so each mosaic takes several.
    for (const auto& [area, shown] : {std::pair{whole, IntPoint{1075, 1075}}, std::pair{whole, IntPoint{2048, 2048}},
                                      std::pair{whole, IntPoint{1999, 1201}}, std::pair{wide, IntPoint{1500, 600}}}) {
        const IntPoint used = MosaicPixels(map->def, area);
        WebMapMosaic expected;
        ASSERT_TRUE(ComposeMosaic(*map, area, expected, expected.image, 64, false));
        ASSERT_TRUE(ScaleMosaic(expected, expected.image, used, shown));
        // The strips decode their tiles themselves, several threads at once.
        {
            std::lock_guard lock(map->mutex);
            for (std::uint32_t column = 0; column < 8; ++column) {
                for (std::uint32_t row = 0; row < 8; ++row) map->decoded.Forget(TileKey{3, column, row});
            }
        }
        WebMapMosaic strips;
        ASSERT_TRUE(ComposeScaledMosaic(*map, area, strips, shown, 16, false));
        EXPECT_TRUE(strips.valid && strips.scaledValid);
        EXPECT_FALSE(strips.imageValid) << "no image of the tiles at their own size is kept";
        EXPECT_FALSE(strips.image.HasBitmap());
        EXPECT_EQ(strips.area, area);
        EXPECT_EQ(strips.stale, expected.stale);
        EXPECT_EQ(strips.firstExpiry, expected.firstExpiry);
        EXPECT_EQ(strips.tilesChanged, expected.tilesChanged);
        EXPECT_EQ(strips.scaled.IsOpaque(), expected.scaled.IsOpaque());
        EXPECT_TRUE(PixelsOf(strips.scaled) == PixelsOf(expected.scaled)) << shown.x << " x " << shown.y;
    }
    WebMapMosaic magnified;
    EXPECT_FALSE(ComposeScaledMosaic(*map, wide, magnified, IntPoint{4096, 1536}, 64, false));
    EXPECT_FALSE(magnified.valid);
}

TEST_F(WebMapLayerTest, APanDrawsTheMosaicMadeAheadOnceItIsDone) {
    testing::EnsureGuiApplication();
    MercatorProjection sphere;
    sphere.SetSphere();
    SetChartProjection(&sphere);
    const std::shared_ptr<WebMap> map = PatternMapAtZoom3("Ahead");
    ASSERT_NE(map, nullptr);
    // The world about 1,430 pixels wide: zoom 3's 2,048-pixel mosaic shrunk, a view of about
    // three by two tiles near the middle of the world.
    Chart chart;
    ShowWebMapNearTheMiddle(chart, 2.8);
    ImageCanvas frame;
    ImageCanvas expected;
    ASSERT_TRUE(frame.Resize(512, 400));
    ASSERT_TRUE(expected.Resize(512, 400));
    const auto draw = [&] {
        frame.GetCanvas().BeginDraw();
        frame.GetCanvas().Clear(90, 90, 90, 255);
        DrawWebMapLayer(map, frame.GetCanvas(), chart, chart.transform, false);
        frame.GetCanvas().EndDraw();
    };
    const auto waitForTheNext = [&] {
        for (int i = 0; i < 5000 && map->ahead.Busy() && !map->ahead.Ready(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return map->ahead.Ready();
    };
    const double tileMetres = 2 * 20037508.342789 / 8;
    const auto corner = [&](std::int64_t column, std::int64_t row) {
        return chart.transform.WorldToScreen(column * tileMetres - 20037508.342789, 20037508.342789 - row * tileMetres);
    };
    // The tiles the view shows: a draw that composes a mosaic itself composes just these.
    const auto viewTiles = [&] {
        MosaicArea area{3, 8, 8, -1, -1};
        for (std::int64_t column = 0; column < 8; ++column) {
            for (std::int64_t row = 0; row < 8; ++row) {
                const ViewTransform& view = chart.transform;
                if (corner(column + 1, row + 1).x > view.left && corner(column, row).x < view.left + view.width &&
                    corner(column + 1, row + 1).y > view.top && corner(column, row).y < view.top + view.height) {
                    area = MosaicArea{3, std::min(area.minColumn, column), std::min(area.minRow, row),
                                      std::max(area.maxColumn, column), std::max(area.maxRow, row)};
                }
            }
        }
        return area;
    };
    draw();
    const MosaicArea first = map->mosaic->area;
    EXPECT_EQ(first, viewTiles()) << "the first draw composes the view's tiles itself";
    EXPECT_FALSE(map->ahead.Busy()) << "and starts nothing at a scale not drawn before";
    chart.transform.originX -= 1;
    draw();
    EXPECT_EQ(map->mosaic->area, first) << "a pan within the view's tiles draws the mosaic it has";
    ASSERT_TRUE(map->ahead.Busy()) << "and starts the next one";
    ASSERT_TRUE(waitForTheNext());

    const int tilePixels = corner(1, 0).x - corner(0, 0).x;
    ASSERT_GT(tilePixels, 150);
    for (const int dx : {-tilePixels, -tilePixels / 2, -37}) {
        chart.transform.originX += dx;
        draw();
        const WebMapMosaic& mosaic = *map->mosaic;
        ASSERT_TRUE(mosaic.valid);
        if (dx == -tilePixels) {
            EXPECT_EQ(mosaic.area, first.Extended(2, 1, 4, 1))
                << "a pan that shows other tiles draws the mosaic made ahead, four columns ahead of the view";
        }
        EXPECT_NE(mosaic.area, viewTiles()) << "no draw composed a mosaic itself after a pan by " << dx;
        WebMapMosaic again;
        Image composed;
        ASSERT_TRUE(ComposeMosaic(*map, mosaic.area, again, composed, 256, false));
        const IntPoint from = corner(mosaic.area.minColumn, mosaic.area.minRow);
        const IntPoint to = corner(mosaic.area.maxColumn + 1, mosaic.area.maxRow + 1);
        Canvas& reference = expected.GetCanvas();
        reference.BeginDraw();
        reference.Clear(90, 90, 90, 255);
        reference.DrawImage(composed, RectF{float(from.x), float(from.y), float(to.x), float(to.y)},
                            RectF{0, 0, mosaic.area.Columns() * 256.0f, mosaic.area.Rows() * 256.0f}, 1.0f);
        reference.EndDraw();
        // A scaled copy placed at its corner samples where a scaled draw at that corner would
        // within the draw's fixed-point steps: on this pattern, whose every pixel differs from
        // its neighbours, some samples land one step apart (as with the mosaic of the view's
        // tiles alone, above).
        const auto [differing, largest] = Differences(frame.GetImage(), expected.GetImage());
        EXPECT_LE(largest, 2) << "after a pan by " << dx;
        EXPECT_LT(differing, PixelsOf(frame.GetImage()).size() * 3 / 100) << "after a pan by " << dx;
    }
    frame.GetImage().SavePng(std::string(TAVRIK_BINARY_DIR) + "/web_map_ahead.png");
    SetChartProjection(nullptr);
}

// A web map of one zoom level, 6, shrunk to three quarters and drawn in a view of about three by
// two tiles amid 64 columns, where the areas ahead of either way differ; `By` pans and draws.
class ZoomSixPan {
public:
    // A tile's width on screen; the view moves east as the origin goes west.
    static constexpr double kTile = 192;

    explicit ZoomSixPan(WebMapDef def) {
        testing::EnsureGuiApplication();
        sphere_.SetSphere();
        SetChartProjection(&sphere_);
        def.minZoom = 6;
        def.maxZoom = 6;
        if (WebMapRegistry::Instance().AddOrReplace(0, def, true)) {
            map = WebMapRegistry::Instance().Find(def.name);
        }
        ShowWebMapNearTheMiddle(chart_, 24);
        frame_.Resize(512, 400);
    }
    ~ZoomSixPan() { SetChartProjection(nullptr); }

    void By(double dx) {
        chart_.transform.originX += dx;
        frame_.GetCanvas().BeginDraw();
        DrawWebMapLayer(map, frame_.GetCanvas(), chart_, chart_.transform, false);
        frame_.GetCanvas().EndDraw();
    }

    std::shared_ptr<WebMap> map;

private:
    MercatorProjection sphere_;
    Chart chart_;
    ImageCanvas frame_;
};

// A pan starts its next mosaic once the current one holds two tiles or fewer ahead of the view,
// and draws it as soon as it is done. A pan that turns back while the view still lies in the
// current mosaic has the mosaic ahead of its new way started at once: the one made the other way,
// done but never drawn, gives way to it instead of leaving the draw that leaves the current
// mosaic to compose one itself.
TEST_F(WebMapLayerTest, APanStartsItsNextMosaicInTimeAndOneThatTurnsBackStartsTheOneOfItsNewWay) {
    ZoomSixPan pan(Def("TurnBack", 0));
    ASSERT_TRUE(pan.map);
    const std::shared_ptr<WebMap>& map = pan.map;
    const auto panBy = [&](double dx) { pan.By(dx); };
    panBy(0);
    const MosaicArea first = map->mosaic->area;
    const MosaicArea eastOfFirst = first.Extended(2, 1, 4, 1);
    panBy(-1);
    ASSERT_TRUE(map->ahead.Makes(eastOfFirst)) << "the view's own mosaic holds nothing ahead of it";
    map->ahead.Finish(std::chrono::seconds(5));
    panBy(-ZoomSixPan::kTile);
    ASSERT_EQ(map->mosaic->area, eastOfFirst) << "the view's new tiles come from the mosaic made ahead";
    EXPECT_FALSE(map->ahead.Busy()) << "three tiles ahead are left: no next mosaic yet";
    panBy(-ZoomSixPan::kTile);
    ASSERT_TRUE(map->ahead.Busy()) << "two tiles ahead are left: the next mosaic is started";
    map->ahead.Finish(std::chrono::seconds(5));
    ASSERT_TRUE(map->ahead.Ready());
    const MosaicArea further = map->ahead.Area();
    EXPECT_EQ(further.maxColumn, eastOfFirst.maxColumn + 2);

    // On east by one more tile: the mosaic made ahead, done, is taken at once though the one
    // drawn would still serve; then one more, and the next is started and done, not drawn yet.
    panBy(-ZoomSixPan::kTile);
    EXPECT_EQ(map->mosaic->area, further) << "taken as soon as it is done";
    EXPECT_FALSE(map->ahead.Busy());
    panBy(-ZoomSixPan::kTile);
    ASSERT_TRUE(map->ahead.Busy());
    map->ahead.Finish(std::chrono::seconds(5));
    ASSERT_TRUE(map->ahead.Ready());
    EXPECT_EQ(map->mosaic->area, further);

    // Back west by three tiles: the view's tiles are still those of the mosaic drawn, the one
    // made east is not taken, and the next one lies ahead of the way back.
    panBy(2);
    panBy(3 * ZoomSixPan::kTile);
    EXPECT_EQ(map->mosaic->area, further) << "the view's tiles are still those of the current mosaic";
    EXPECT_TRUE(map->ahead.Busy());
    EXPECT_LT(map->ahead.Area().minColumn, further.minColumn) << "the next one lies ahead of the way back";
    map->ahead.Wait();
}

// A pan beyond the mosaic drawn and any made ahead: the draw composes the view's tiles itself, and
// one column ahead of them, so that the next frames need not.
TEST_F(WebMapLayerTest, APanBeyondTheMosaicsComposesTheViewAndOneTileAheadOfIt) {
    ZoomSixPan pan(Def("Beyond", 0));
    ASSERT_TRUE(pan.map);
    pan.By(0);
    const MosaicArea first = pan.map->mosaic->area;
    pan.By(3 * ZoomSixPan::kTile);
    EXPECT_EQ(pan.map->mosaic->area,
              (MosaicArea{first.zoom, first.minColumn - 4, first.minRow, first.maxColumn - 3, first.maxRow}));
    pan.map->ahead.Wait();
}

// The tiles of the last changes are known until more changed than are kept.
TEST(TileChanges, KnowsTheTilesOfTheLastChanges) {
    TileChanges changes;
    for (std::uint32_t i = 0; i < TileChanges::kKept + 10; ++i) {
        changes.Note(TileKey{5, i, 0});
    }
    const std::uint64_t count = changes.Count();
    ASSERT_EQ(count, TileChanges::kKept + 10);
    std::vector<TileKey> tiles;
    ASSERT_TRUE(changes.Between(count - 3, count - 1, tiles));
    EXPECT_EQ(tiles, (std::vector<TileKey>{TileKey{5, static_cast<std::uint32_t>(count - 3), 0},
                                           TileKey{5, static_cast<std::uint32_t>(count - 2), 0}}));
    EXPECT_TRUE(changes.Between(count, count, tiles));
    EXPECT_TRUE(tiles.empty());
    EXPECT_TRUE(changes.Between(count - TileChanges::kKept, count, tiles));
    EXPECT_EQ(tiles.size(), TileChanges::kKept);
    EXPECT_FALSE(changes.Between(count - TileChanges::kKept - 1, count, tiles)) << "no longer kept";
    EXPECT_FALSE(changes.Between(count, count + 1, tiles)) << "not reached yet";
    EXPECT_FALSE(changes.Between(count - 1, count - 2, tiles));
}

// A draw that needs the mosaic being made can wait for it: the job knows the tiles it makes.
// Tiles composed strip by strip are decoded as the first strip over them is prepared and let go
// once the last strip over their row is drawn; a record that does not decode leaves its tile
// stale and goes from the cache.
TEST_F(WebMapLayerTest, StripsDecodeTheirTilesWhenNeededAndLetThemGoAfterTheLastStripOverThem) {
    testing::EnsureGuiApplication();
    const std::shared_ptr<WebMap> map = PatternMapAtZoom3("Lazy");
    ASSERT_NE(map, nullptr);
    const TileKey broken{3, 1, 6};
    map->StoreTile(broken, TileRecord{static_cast<std::int64_t>(std::time(nullptr)) + 600, -1, "\"b\"", {'n', 'o'}}, false);
    const MosaicArea area{3, 0, 0, 7, 7};
    WebMapMosaic mosaic;
    std::vector<MosaicTile> tiles;
    const auto never = [] { return false; };
    ASSERT_TRUE(GatherTiles(*map, area, mosaic, 16, false, never, tiles));
    ASSERT_EQ(tiles.size(), 64u);
    // Strips over tile rows 0-1, 1-2, 1-3 and 3-7 (of 256 pixels), the last over two columns.
    StripTiles strips(*map, tiles, area, IntPoint{0, 0}, 256, mosaic.tilesChanged,
                      {{0, 300}, {280, 520}, {500, 800}, {790, 2048}});
    const auto held = [&](std::int64_t row) {
        std::string columns;
        for (std::int64_t column = 0; column < 8; ++column) columns += tiles[column * 8 + row].picture ? '#' : '.';
        return columns;
    };
    const auto rows = [&] {
        std::vector<std::string> all;
        for (std::int64_t row = 0; row < 8; ++row) all.push_back(held(row));
        return all;
    };
    using Rows = std::vector<std::string>;
    const std::string none = "........", whole = "########";
    EXPECT_EQ(rows(), Rows(8, none)) << "nothing is decoded before a strip needs it";
    ASSERT_TRUE(strips.Prepare(0, 0, 2048, never));
    EXPECT_EQ(rows(), (Rows{whole, whole, none, none, none, none, none, none}));
    strips.Drawn(0);
    ASSERT_TRUE(strips.Prepare(1, 0, 2048, never));
    EXPECT_EQ(rows(), (Rows{none, whole, whole, none, none, none, none, none})) << "row 0 went with its last strip";
    strips.Drawn(1);
    ASSERT_TRUE(strips.Prepare(2, 0, 2048, never));
    strips.Drawn(2);
    ASSERT_TRUE(strips.Prepare(3, 0, 512, never));
    EXPECT_EQ(rows(), (Rows{none, none, none, whole, "##......", "##......", "#.......", "##......"}))
        << "the last strip decodes only its two columns, and the broken tile has no picture";
    strips.Drawn(3);
    EXPECT_EQ(rows(), Rows(8, none));
    strips.Finish();
    NoteTileStates(tiles, mosaic);
    EXPECT_EQ(mosaic.stale, (std::set<TileKey>{broken}));
    TileRecord record;
    EXPECT_FALSE(map->LoadTile(broken, record)) << "the broken record went from the cache";
    EXPECT_GT(map->tilesChanged.Count(), mosaic.tilesChanged);
}

TEST(DecodedTiles, KeepsTheMostRecentPicturesWithinItsBoundOfBytes) {
    testing::EnsureGuiApplication();
    DecodedTiles decoded;
    decoded.SetCapacity(1000);
    constexpr std::size_t kPictureBytes = 256 * 256 * 4;
    const std::size_t fitting = DecodedTiles::kMostBytes / kPictureBytes;
    for (std::uint32_t i = 0; i < fitting + 20; ++i) {
        auto picture = std::make_shared<Image>();
        ASSERT_TRUE(picture->Create(256, 256));
        decoded.Put(TileKey{12, i, 7}, std::move(picture));
    }
    EXPECT_EQ(decoded.Size(), fitting);
    EXPECT_EQ(decoded.PixelBytes(), fitting * kPictureBytes);
    EXPECT_EQ(decoded.Find(TileKey{12, 19, 7}), nullptr) << "the least recent went first";
    EXPECT_NE(decoded.Find(TileKey{12, 20, 7}), nullptr);
    decoded.Forget(TileKey{12, 20, 7});
    EXPECT_EQ(decoded.PixelBytes(), (fitting - 1) * kPictureBytes);
    decoded.SetCapacity(3);
    EXPECT_EQ(decoded.Size(), DecodedTiles::kMinCapacity) << "never fewer than the least capacity";
    EXPECT_EQ(decoded.PixelBytes(), DecodedTiles::kMinCapacity * kPictureBytes);
}

TEST(MosaicAhead, KnowsTheAreaItMakesAndCanBeWaitedFor) {
    MosaicAhead ahead;
    const MosaicArea area = MosaicArea{5, 10, 10, 12, 11}.Extended(1, 1, 4, 1);
    EXPECT_EQ(area, (MosaicArea{5, 9, 9, 16, 12}));
    EXPECT_EQ((MosaicArea{2, 0, 1, 2, 3}.Extended(1, 1, 4, 1)), (MosaicArea{2, 0, 0, 3, 3})) << "within the world";
    ahead.Start(area, [](WebMapMosaic& into, MosaicScratch&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        into.valid = true;
        return true;
    });
    EXPECT_TRUE(ahead.Makes(MosaicArea{5, 10, 10, 12, 11}));
    EXPECT_FALSE(ahead.Makes(MosaicArea{5, 10, 10, 17, 11}));
    EXPECT_FALSE(ahead.Ready());
    ahead.Finish(std::chrono::milliseconds(1));
    EXPECT_FALSE(ahead.Ready()) << "waits no longer than it is told";
    ahead.Finish(std::chrono::seconds(5));
    EXPECT_TRUE(ahead.Ready());
    const std::unique_ptr<WebMapMosaic> made = ahead.Take();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->valid);
    EXPECT_FALSE(ahead.Makes(MosaicArea{5, 10, 10, 12, 11})) << "once taken";
}

// A mosaic out of date by a few tiles draws just them again: its own image then equals one
// composed anew, its scaled copy one scaled anew (within the draw's fixed-point steps), and it
// notes which of the new tiles are stale. Many changed tiles, or changes no longer known, are
// left to a new mosaic.
TEST_F(WebMapLayerTest, AMosaicOutOfDateByAFewTilesDrawsJustThemAgain) {
    testing::EnsureGuiApplication();
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    const MosaicArea area{3, 1, 1, 6, 5};
    const IntPoint used{6 * 256, 5 * 256};
    std::map<int, std::vector<std::uint8_t>> pngs;
    // Scaled as the zoom level chosen for a view scales tiles: to between half and all of their
    // size.
    for (const IntPoint shown : {IntPoint{1075, 896}, IntPoint{801, 667}, IntPoint{1500, 1250}}) {
        const std::string name = "Patch" + std::to_string(shown.x);
        ASSERT_TRUE(WebMapRegistry::Instance().AddOrReplace(0, Def(name, 0), true));
        const std::shared_ptr<WebMap> map = WebMapRegistry::Instance().Find(name);
        const auto store = [&](std::uint32_t column, std::uint32_t row, int seed, std::int64_t expiry) {
            std::vector<std::uint8_t>& png = pngs[seed];
            if (png.empty()) {
                png = PatternPng(seed, folder.File("p" + std::to_string(seed) + ".png"));
            }
            map->StoreTile(TileKey{3, column, row}, TileRecord{expiry, -1, "\"t\"", png}, false);
        };
        for (std::uint32_t column = 0; column < 8; ++column) {
            for (std::uint32_t row = 0; row < 8; ++row) {
                if (column != 4 || row != 3) {  // one tile the mosaic lacks at first
                    store(column, row, static_cast<int>(column * 8 + row), now + 600);
                }
            }
        }
        WebMapMosaic mosaic;
        ASSERT_TRUE(ComposeMosaic(*map, area, mosaic, mosaic.image, 64, false));
        ASSERT_TRUE(ScaleMosaic(mosaic, mosaic.image, used, shown));
        EXPECT_EQ(mosaic.stale, (std::set<TileKey>{TileKey{3, 4, 3}}));
        EXPECT_FALSE(mosaic.scaled.IsOpaque()) << "the missing tile is transparent";

        // The missing tile arrives, one in the middle and one at the edge change (the latter
        // already expired), and one outside the mosaic.
        store(4, 3, 100, now + 600);
        store(5, 4, 101, now + 600);
        store(6, 4, 102, now - 5);
        store(7, 7, 103, now + 600);
        std::uint64_t changes = 0;
        {
            std::lock_guard lock(map->mutex);
            changes = map->tilesChanged.Count();
        }
        // A view of the first three columns: the tiles that arrived beyond it wait undrawn.
        const MosaicArea firstColumns{3, 1, 1, 3, 5};
        ASSERT_TRUE(PatchMosaic(*map, mosaic, changes, map->scratch.tiles, 64, &firstColumns));
        EXPECT_EQ(mosaic.tilesChanged, changes);
        EXPECT_EQ(mosaic.undrawn, (std::set<TileKey>{TileKey{3, 4, 3}, TileKey{3, 5, 4}, TileKey{3, 6, 4}}));
        EXPECT_EQ(mosaic.stale, (std::set<TileKey>{TileKey{3, 4, 3}}));
        EXPECT_FALSE(mosaic.scaled.IsOpaque());
        // Drawn once a patch shows them, here one for the whole mosaic, with no new change.
        ASSERT_TRUE(PatchMosaic(*map, mosaic, changes, map->scratch.tiles, 64));
        EXPECT_TRUE(mosaic.undrawn.empty());
        EXPECT_EQ(mosaic.tilesChanged, changes);
        EXPECT_EQ(mosaic.stale, (std::set<TileKey>{TileKey{3, 6, 4}}));
        EXPECT_TRUE(mosaic.scaled.IsOpaque()) << "every tile is there now";

        WebMapMosaic anew;
        ASSERT_TRUE(ComposeMosaic(*map, area, anew, anew.image, 64, false));
        ASSERT_TRUE(ScaleMosaic(anew, anew.image, used, shown));
        EXPECT_EQ(PixelsOf(mosaic.image), PixelsOf(anew.image));
        const auto [differing, largest] = Differences(mosaic.scaled, anew.scaled);
        // The draw steps from sample to sample in fixed point from where a row of pixels starts:
        // the patch's rows start at its left edge, the whole's at the mosaic's, and their samples
        // drift apart by up to a fiftieth of a pixel, a few levels on this pattern whose
        // neighbouring pixels differ by up to 255.
        EXPECT_LE(largest, 4) << shown.x << " x " << shown.y;
        EXPECT_LT(differing, PixelsOf(anew.scaled).size() / 100) << shown.x << " x " << shown.y;
        mosaic.scaled.SavePng(std::string(TAVRIK_BINARY_DIR) + "/web_map_patched_" + std::to_string(shown.x) + ".png");

        // Over half of the mosaic's tiles changed: composed anew instead.
        for (std::uint32_t column = 1; column <= 6; ++column) {
            store(column, 1, 200, now + 600);
            store(column, 3, 201, now + 600);
        }
        {
            std::lock_guard lock(map->mutex);
            changes = map->tilesChanged.Count();
        }
        EXPECT_FALSE(PatchMosaic(*map, mosaic, changes, map->scratch.tiles, 64));
        // More changes than are known.
        for (std::size_t i = 0; i <= TileChanges::kKept; ++i) {
            store(5, 5, static_cast<int>(i % 3), now + 600);
        }
        {
            std::lock_guard lock(map->mutex);
            changes = map->tilesChanged.Count();
        }
        EXPECT_FALSE(PatchMosaic(*map, anew, changes, map->scratch.tiles, 64));
    }
}

// The tiles composed for a mosaic's scaled copy go once it is made, and a view at rest lets go of
// what else it does not draw (the spare mosaic, the scratch images); it draws the same picture
// afterwards, and a pan from it goes on with the mosaic made ahead.
TEST_F(WebMapLayerTest, AViewAtRestKeepsWhatItDrawsAndShowsTheSamePicture) {
    testing::EnsureGuiApplication();
    MercatorProjection sphere;
    sphere.SetSphere();
    SetChartProjection(&sphere);
    const std::shared_ptr<WebMap> map = PatternMapAtZoom3("Resting");
    ASSERT_NE(map, nullptr);
    Chart chart;
    ShowWebMapNearTheMiddle(chart, 2.8);
    ImageCanvas frame;
    ASSERT_TRUE(frame.Resize(512, 400));
    const auto draw = [&] {
        frame.GetCanvas().BeginDraw();
        frame.GetCanvas().Clear(90, 90, 90, 255);
        DrawWebMapLayer(map, frame.GetCanvas(), chart, chart.transform, false);
        frame.GetCanvas().EndDraw();
        auto copy = std::make_unique<Image>();
        EXPECT_TRUE(copy->Create(512, 400) && copy->CopyPixelsFrom(frame.GetImage()));
        return copy;
    };
    const auto same = [](Image& a, Image& b) {
        for (int y = 0; y < 400; y += 3) {
            for (int x = 0; x < 512; x += 3) {
                if (!(PixelAt(a, x, y) == PixelAt(b, x, y))) return false;
            }
        }
        return true;
    };
    // The first draw composes the view's tiles into the scratch image and keeps their scaled copy;
    // a pan by a pixel starts the next mosaic ahead.
    draw();
    chart.transform.originX -= 1;
    const std::unique_ptr<Image> before = draw();
    map->ahead.Finish(std::chrono::seconds(5));
    ASSERT_TRUE(map->ahead.Ready());
    ASSERT_TRUE(map->mosaic->scaledValid);
    EXPECT_EQ(map->scratch.tiles.BitmapBytes(), 0u) << "the tiles composed for a scaled copy go once it is made";
    const std::size_t held = map->ahead.PixelBytes();

    map->ReleaseResting();
    EXPECT_FALSE(map->mosaic->imageValid);
    EXPECT_EQ(map->mosaic->image.BitmapBytes(), 0u);
    ASSERT_TRUE(map->mosaic->scaledValid) << "what the view draws stays";
    EXPECT_GT(map->ahead.PixelBytes(), 0u) << "and so does the mosaic made ahead";
    EXPECT_LE(map->ahead.PixelBytes(), held);
    const std::unique_ptr<Image> after = draw();
    EXPECT_TRUE(same(*before, *after)) << "the view at rest draws the same picture";
    EXPECT_EQ(map->scratch.tiles.BitmapBytes(), 0u) << "without composing anything";

    const MosaicArea resting = map->mosaic->area;
    chart.transform.originX -= 300;
    draw();
    EXPECT_NE(map->mosaic->area, resting) << "a pan from it draws the mosaic made ahead";
    EXPECT_TRUE(map->mosaic->valid);
}

}  // namespace
}  // namespace Tavrik

// Frames of a map view over the stand-in tile service: the web-map mosaic beneath a chart layer
// drawn from the same world data, the order and number of the first frame's downloads, downloads
// shared by two charts, and the GCJ-02 road map lining up with the chart over the Bohai coast.
// The pictures go to the build folder (web_map_frames/).
#include "net/web_map_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "core/mercator_projection.h"
#include "net/online_map_sources.h"
#include "net/web_map.h"
#include "portrayal/frames/image_canvas.h"
#include "portrayal/frames/render_state.h"
#include "portrayal/tiles/render_tiles.h"
#include "portrayal/view/chart.h"
#include "portrayal/view/tracking_layer.h"
#include "presentation/display_settings.h"
#include "tests/portrayal/render_test_support.h"
#include "tile_standin_fixture.h"
#include "tools/standin_server/world_tiles.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace Tavrik {
namespace {

using testing::kPlainRoadPath;

constexpr Rgba kSea{170, 211, 223, 255};
constexpr Rgba kLand{242, 239, 233, 255};
constexpr Rgba kChartCoast{220, 30, 30, 255};

// The chart of the test: the coastline of the world data on the WGS-84 ellipsoid, drawn as a
// render layer over the web map.
class CoastlineLayer final : public TrackingLayer {
public:
    explicit CoastlineLayer(const Standin::WorldTiles& world) : world_(world) {}

    void Draw(Canvas& canvas, Chart&, const ViewTransform& transform) override {
        canvas.SetStrokeColor(kChartCoast.r, kChartCoast.g, kChartCoast.b, kChartCoast.a);
        canvas.SetStrokeWidth(1.0f);
        for (const auto& ring : world_.RingsInDegrees()) {
            std::vector<PointF> points;
            bool near = false;
            for (const auto& p : ring) {
                const IntPoint at = ScreenOf(transform, p.x, p.y);
                near = near || (at.x > -100 && at.y > -100 && at.x < transform.width + 100 && at.y < transform.height + 100);
                points.push_back(PointF{static_cast<float>(at.x), static_cast<float>(at.y)});
            }
            if (near) canvas.DrawPolyline(points.data(), points.size());
        }
    }

    static IntPoint ScreenOf(const ViewTransform& transform, double longitude, double latitude) {
        double x = 0, y = 0;
        MercatorProjection::DefaultInstance().Forward(longitude, latitude, x, y);
        return transform.WorldToScreen(x, y);
    }

private:
    const Standin::WorldTiles& world_;
};

Rgba PixelAt(const Image& image, std::int32_t x, std::int32_t y) {
    ImageLock lock;
    if (!lock.Lock(const_cast<Image*>(&image)) || x < 0 || y < 0 || x >= image.Width() || y >= image.Height()) return {};
    const std::uint8_t* p = lock.Data() + static_cast<std::size_t>(y) * lock.Stride() + static_cast<std::size_t>(x) * 4;
    return Rgba{p[2], p[1], p[0], p[3]};
}

bool Near(Rgba a, Rgba b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string PicturePath(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(TAVRIK_BINARY_DIR) / "web_map_frames";
    std::filesystem::create_directories(folder);
    return (folder / (name + ".png")).string();
}

class WebMapFrames : public testing::TileStandinFixture {
protected:
    void SetUp() override {
        testing::TileStandinFixture::SetUp();
        savedBackground_ = g_displaySettings.background;
        g_displaySettings.background.palette = nullptr;
        g_displaySettings.background.rgba = 0xFF5A5A5A;
        InstallWebMapHooks();
        if (!world.Load(WorldData())) GTEST_SKIP() << "world data missing (run tools/setup.sh): " << WorldData();
    }
    void TearDown() override {
        g_displaySettings.background = savedBackground_;
        testing::TileStandinFixture::TearDown();
    }

    // A view of `worldPixels` wide centred on a position, showing web maps.
    static void Show(Chart& chart, double longitude, double latitude, double worldPixels) {
        chart.transform.width = 800;
        chart.transform.height = 600;
        chart.transform.resolution = worldPixels / ViewTransform::kWorldWidth;
        double x = 0, y = 0;
        MercatorProjection::DefaultInstance().Forward(longitude, latitude, x, y);
        chart.transform.CenterOn(x, y);
        chart.webMap = true;
    }

    void Render(Chart& chart) {
        for (int i = 0; i < 4 && (!RenderFrame(*chart.renderState, tiles, tileCanvas, tileSet) || chart.dirty); ++i) {
        }
    }

    // Renders, downloads what the frame asked for, and renders the arrived tiles.
    void RenderWithTiles(Chart& chart) {
        Render(chart);
        ASSERT_TRUE(PollUntilIdle());
        Render(chart);
    }

    Tavrik::testing::FrameEngine engine{256};
    Standin::WorldTiles world;
    std::vector<std::uint64_t> tiles;
    ImageCanvas tileCanvas;
    RenderTileSet tileSet;

private:
    PaletteColor savedBackground_;
};

TEST_F(WebMapFrames, FirstFrameDownloadsNearestFirstAtMostEightAtOnce) {
    // Each answer waits long enough for the eight downloads to overlap on a loaded machine.
    StartStandin({"--tile-delay-ms", "400"});
    Register(StandinDef("Road", kPlainRoadPath));
    Chart chart;
    Show(chart, 119.0, 38.5, 4096);  // zoom 4
    chart.renderLayers.Add(std::make_shared<CoastlineLayer>(world));
    chart.AttachToRenderer(true);
    RenderWithTiles(chart);

    const nlohmann::json log = Log();
    ASSERT_GT(log.size(), 8u);
    int mostAtOnce = 0;
    std::set<std::string> paths;
    for (const auto& entry : log) {
        mostAtOnce = std::max(mostAtOnce, entry["active"].get<int>());
        EXPECT_EQ(entry["z"].get<int>(), 4);
        EXPECT_TRUE(paths.insert(entry["path"].get<std::string>()).second) << "each tile once";
    }
    EXPECT_EQ(mostAtOnce, 8);
    // The first eight run at once and arrive in any order: they hold the tile under the view's
    // centre and lie nearer to it, on average, than the later ones.
    double cx = 0, cy = 0;
    chart.transform.CenterWorld(cx, cy);
    ToWebMercator(cx, cy, cx, cy);
    const double tileMetres = ViewTransform::kWorldWidth / 16;
    const double centreColumn = (cx + ViewTransform::kWorldHalfSize) / tileMetres;
    const double centreRow = (ViewTransform::kWorldHalfSize - cy) / tileMetres;
    const auto distance = [&](const nlohmann::json& entry) {
        return std::hypot(entry["x"].get<double>() + 0.5 - centreColumn, entry["y"].get<double>() + 0.5 - centreRow);
    };
    double firstEight = 0, later = 0, nearest = 1e9;
    for (std::size_t i = 0; i < log.size(); ++i) {
        (i < 8 ? firstEight : later) += distance(log[i]) / (i < 8 ? 8.0 : static_cast<double>(log.size() - 8));
        if (i < 8) nearest = std::min(nearest, distance(log[i]));
    }
    EXPECT_LT(nearest, 0.75) << "the centre tile comes first";
    EXPECT_LT(firstEight, later);

    // The mosaic lies beneath the chart: sea in the Bohai, land inland, the chart's coastline
    // over them.
    const Image& front = chart.renderState->Front().GetImage();
    EXPECT_TRUE(front.SavePng(PicturePath("road_zoom4_with_chart")));
    const IntPoint sea = CoastlineLayer::ScreenOf(chart.transform, 120.5, 39.3);
    const IntPoint land = CoastlineLayer::ScreenOf(chart.transform, 113.0, 37.0);
    EXPECT_TRUE(Near(PixelAt(front, sea.x, sea.y), kSea, 2));
    EXPECT_TRUE(Near(PixelAt(front, land.x, land.y), kLand, 2));
    int chartPixels = 0;
    for (int y = 0; y < 600; y += 2) {
        for (int x = 0; x < 800; ++x) chartPixels += Near(PixelAt(front, x, y), kChartCoast, 40) ? 1 : 0;
    }
    EXPECT_GT(chartPixels, 100);
}

TEST_F(WebMapFrames, ChartsShareDownloadsAndCancelOnlyWhatNoneWaitsFor) {
    // Each answer waits long enough that no download of the first view ends while both charts
    // draw and scroll away, even in a sanitizer build on a loaded machine.
    StartStandin({"--tile-delay-ms", "1500"});
    auto map = Register(StandinDef("Road", kPlainRoadPath));
    Chart first, second;
    for (Chart* chart : {&first, &second}) {
        Show(*chart, 119.0, 38.5, 4096);
        chart->AttachToRenderer(true);
        Render(*chart);
    }
    // Every tile of the view is waited for by both charts; the farthest ones are still queued.
    std::set<TileKey> wanted;
    {
        std::lock_guard lock(map->mutex);
        wanted = map->pending[&first];
        ASSERT_EQ(map->pending[&second], wanted);
    }
    ASSERT_GT(wanted.size(), 8u);
    WebMapTask probe;
    probe.source = map;
    const auto queuedOrRunning = [&](const TileKey& tile) {
        probe.tile = tile;
        return TaskManager::Instance().HasSimilarTask(&probe);
    };
    for (const TileKey& tile : wanted) EXPECT_TRUE(queuedOrRunning(tile));

    // The first chart scrolls away: the second still waits, so nothing is cancelled.
    Show(first, -60.0, -30.0, 4096);
    Render(first);
    for (const TileKey& tile : wanted) EXPECT_TRUE(queuedOrRunning(tile));
    // Then the second: the queued tiles of the old view are dropped.
    Show(second, -60.0, -30.0, 4096);
    Render(second);
    int dropped = 0;
    for (const TileKey& tile : wanted) dropped += queuedOrRunning(tile) ? 0 : 1;
    EXPECT_GE(dropped, static_cast<int>(wanted.size()) - 8);
    std::set<TileKey> wantedThere;
    {
        std::lock_guard lock(map->mutex);
        wantedThere = map->pending[&second];
    }
    ASSERT_TRUE(PollUntilIdle());

    // Besides the views' tiles, only the two rings of tiles around a view are fetched, ahead of a
    // pan.
    const auto nextTo = [](const TileKey& tile, const std::set<TileKey>& view) {
        return std::any_of(view.begin(), view.end(), [&](const TileKey& shown) {
            return std::max(std::abs(static_cast<int>(tile.x) - static_cast<int>(shown.x)),
                            std::abs(static_cast<int>(tile.y) - static_cast<int>(shown.y))) <= 2;
        });
    };
    std::map<std::string, int> requests;
    std::size_t viewRequests = 0;
    for (const auto& entry : Log()) {
        const std::string path = entry["path"].get<std::string>();
        if (++requests[path] > 1) continue;
        const TileKey tile{static_cast<std::uint8_t>(entry["z"].get<int>()), entry["x"].get<std::uint32_t>(),
                           entry["y"].get<std::uint32_t>()};
        if (wanted.count(tile) != 0 || wantedThere.count(tile) != 0) {
            ++viewRequests;
        } else {
            EXPECT_TRUE(nextTo(tile, wanted) || nextTo(tile, wantedThere)) << path;
        }
    }
    for (const auto& [path, count] : requests) EXPECT_EQ(count, 1) << path << ": one download for both charts";
    EXPECT_LE(viewRequests, wanted.size() + wantedThere.size() - dropped);
}

TEST_F(WebMapFrames, FetchesTheTilesAroundTheViewAheadAndFurtherAlongAPan) {
    StartStandin({});
    auto map = Register(StandinDef("Road", kPlainRoadPath));
    Chart chart;
    Show(chart, 10.0, 20.0, 16384);  // zoom 6: about four by three tiles of 64 by 64
    chart.AttachToRenderer(true);
    Render(chart);
    std::set<TileKey> view;
    {
        std::lock_guard lock(map->mutex);
        view = map->pending[&chart];
    }
    ASSERT_GT(view.size(), 8u);
    ASSERT_TRUE(PollUntilIdle());
    // The last download ahead asked for a frame, which makes the mosaic of the view and its two
    // rings.
    EXPECT_TRUE(chart.dirty.load());
    Render(chart);
    const MosaicArea shown = map->mosaic->area;
    const MosaicArea rings = shown.Grown(2);
    EXPECT_TRUE(map->ahead.Makes(rings));
    map->ahead.Wait();

    const auto at = [](const nlohmann::json& entry) {
        return TileKey{static_cast<std::uint8_t>(entry["z"].get<int>()), entry["x"].get<std::uint32_t>(),
                       entry["y"].get<std::uint32_t>()};
    };
    const auto inArea = [](const TileKey& tile, const MosaicArea& area) {
        return area.Contains(MosaicArea{tile.zoom, tile.x, tile.y, tile.x, tile.y});
    };
    // Every tile of the rings, once; the view's own tiles take the first eight downloads (the
    // most at once), and a download ahead starts only as one of them ends.
    nlohmann::json log = Log();
    std::set<TileKey> ring;
    for (std::size_t i = 0; i < log.size(); ++i) {
        const TileKey tile = at(log[i]);
        if (i < 8) {
            EXPECT_EQ(view.count(tile), 1u) << "request " << i << ": " << tile.x << "/" << tile.y;
        }
        if (view.count(tile) == 0) {
            EXPECT_TRUE(inArea(tile, rings)) << tile.x << "/" << tile.y;
            EXPECT_TRUE(ring.insert(tile).second) << tile.x << "/" << tile.y;
        }
    }
    EXPECT_EQ(ring.size(), static_cast<std::size_t>(rings.Columns() * rings.Rows()) - view.size());

    // A pan east fetches up to eight columns ahead of the view, one row beside it, and nothing of
    // the tiles it already has; a chart drawn there afresh asks for none of them again.
    const std::size_t before = log.size();
    chart.transform.originX -= 40;
    Render(chart);
    ASSERT_TRUE(PollUntilIdle());
    log = Log();
    std::set<TileKey> ahead;
    for (std::size_t i = before; i < log.size(); ++i) {
        const TileKey tile = at(log[i]);
        EXPECT_TRUE(inArea(tile, shown.Extended(1, 1, 8, 1)) && !inArea(tile, rings)) << tile.x << "/" << tile.y;
        ahead.insert(tile);
    }
    EXPECT_EQ(ahead.size(), static_cast<std::size_t>(6 * shown.Grown(1).Rows()));
    Chart again;
    Show(again, 10.0, 20.0, 16384);
    again.transform.originX = chart.transform.originX;
    again.AttachToRenderer(true);
    RenderWithTiles(again);
    ASSERT_TRUE(PollUntilIdle());
    EXPECT_EQ(Log().size(), log.size());
}

// The share of points along the chart's coastline, every few pixels on the picture, that have
// both land and sea of the web map within two pixels.
double CoastlineAgreement(const Image& picture, const ViewTransform& transform, const Standin::WorldTiles& world) {
    constexpr double kStepPixels = 3;
    int points = 0, agreeing = 0;
    const auto check = [&](double sx, double sy) {
        const auto x = static_cast<int>(std::lround(sx)), y = static_cast<int>(std::lround(sy));
        if (x < 3 || y < 3 || x >= transform.width - 3 || y >= transform.height - 3) return;
        bool land = false, sea = false;
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const Rgba pixel = PixelAt(picture, x + dx, y + dy);
                land = land || Near(pixel, kLand, 6);
                sea = sea || Near(pixel, kSea, 6);
            }
        }
        ++points;
        agreeing += land && sea ? 1 : 0;
    };
    for (const auto& ring : world.RingsInDegrees()) {
        for (std::size_t i = 1; i < ring.size(); ++i) {
            const IntPoint a = CoastlineLayer::ScreenOf(transform, ring[i - 1].x, ring[i - 1].y);
            const IntPoint b = CoastlineLayer::ScreenOf(transform, ring[i].x, ring[i].y);
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            if (length > 4 * (transform.width + transform.height)) continue;
            const int steps = std::max(1, static_cast<int>(length / kStepPixels));
            for (int k = 0; k < steps; ++k) {
                check(a.x + (b.x - a.x) * static_cast<double>(k) / steps, a.y + (b.y - a.y) * static_cast<double>(k) / steps);
            }
        }
    }
    return points < 50 ? 0.0 : static_cast<double>(agreeing) / points;
}

TEST_F(WebMapFrames, GcjRoadMapLinesUpWithTheChartOnTheBohaiCoast) {
    StartStandin({});
    // The program's road map, its service pointed at this stand-in through one server label.
    const TileServiceHosts savedHosts = g_tileServiceHosts;
    g_tileServiceHosts = TileServiceHosts{"0.0.1", {"127"}, standin->Port()};
    WebMapDef shifted = RoadMapDefinition();
    g_tileServiceHosts = savedHosts;
    ASSERT_TRUE(shifted.shiftToGcj);
    WebMapDef unshifted = shifted;
    unshifted.name = "GoogleNotShifted";
    unshifted.shiftToGcj = false;
    auto shiftedMap = Register(shifted);
    Chart chart;
    Show(chart, 118.0, 38.75, 262144);  // zoom 10, about 240 m a pixel: the offset is a few pixels
    chart.renderLayers.Add(std::make_shared<CoastlineLayer>(world));
    chart.AttachToRenderer(true);
    RenderWithTiles(chart);
    ASSERT_TRUE(chart.renderState->Front().GetImage().SavePng(PicturePath("bohai_gcj_road_with_chart")));

    // The web map alone, shifted as the source says and not shifted, against the chart's coastline.
    auto unshiftedMap = Register(unshifted);
    std::map<std::string, double> agreement;
    for (const auto& map : {shiftedMap, unshiftedMap}) {
        ImageCanvas picture;
        ASSERT_TRUE(picture.Resize(800, 600));
        for (bool fetch : {true, false}) {
            picture.GetCanvas().BeginDraw();
            picture.GetCanvas().Clear(90, 90, 90, 255);
            DrawWebMapLayer(map, picture.GetCanvas(), chart, chart.transform, fetch);
            picture.GetCanvas().EndDraw();
            ASSERT_TRUE(PollUntilIdle());
        }
        EXPECT_TRUE(picture.GetImage().SavePng(PicturePath("bohai_" + map->def.name)));
        agreement[map->def.name] = CoastlineAgreement(picture.GetImage(), chart.transform, world);
    }
    // Measured: 0.78 shifted against 0.005 not shifted (the rest of the shifted misses are where
    // the coarse coastline's antialiased edges blur both colours within the window).
    EXPECT_GE(agreement["Google"], 0.7);
    EXPECT_LT(agreement["GoogleNotShifted"], agreement["Google"] / 2);
    RecordProperty("shifted", std::to_string(agreement["Google"]));
    RecordProperty("not_shifted", std::to_string(agreement["GoogleNotShifted"]));
}

}  // namespace
}  // namespace Tavrik

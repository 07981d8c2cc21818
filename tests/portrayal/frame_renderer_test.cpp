// Frames drawn without a window: a stand-in tile pass paints a checkerboard anchored to the world,
// and the frames of a first view, a pan, zooms and a layers-only redraw are written as PNG
// pictures (into the build folder, portrayal_frames/) and checked at the centres of its cells.
#include "portrayal/frames/frame_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "portrayal/frames/image_canvas.h"
#include "portrayal/frames/render_state.h"
#include "portrayal/tiles/render_tiles.h"
#include "portrayal/view/chart.h"
#include "presentation/display_settings.h"
#include "render_test_support.h"
#include "tests/portrayal/image_compare.h"

namespace Tavrik {
namespace {

using testing::FrameEngine;
using testing::PixelAt;

// The checkerboard: cells of 20 km, shaded in blocks of 10 × 10 cells.
constexpr double kCellMetres = 20000;
constexpr Rgba kCellColours[4] = {{236, 226, 198, 255}, {214, 200, 160, 255}, {160, 196, 228, 255}, {120, 164, 210, 255}};
constexpr Rgba kBackground{90, 90, 90, 255};
constexpr Rgba kMarker{220, 30, 30, 255};
// What a window showed before a paint.
constexpr Rgba kStale{200, 0, 200, 255};

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

Rgba CellColour(std::int64_t i, std::int64_t j) {
    const int block = static_cast<int>((FloorDiv(i, 10) + FloorDiv(j, 10)) & 1);
    const int cell = static_cast<int>((i + j) & 1);
    return kCellColours[block * 2 + cell];
}

// The stand-in tile pass: the cells that meet the tile, in tile pixels.
bool DrawCheckerTile(const ViewTransform& transform, Canvas& canvas, std::int32_t column, std::int32_t row, Rgba clear,
                     std::int32_t tileSize) {
    canvas.Clear(clear.r, clear.g, clear.b, clear.a);
    const double cell = kCellMetres * transform.resolution;
    const double left = static_cast<double>(column) * tileSize;
    const double top = static_cast<double>(row) * tileSize;
    const auto i0 = static_cast<std::int64_t>(std::floor(left / cell));
    const auto i1 = static_cast<std::int64_t>(std::ceil((left + tileSize) / cell));
    const auto j0 = static_cast<std::int64_t>(std::floor((top - tileSize) / cell));
    const auto j1 = static_cast<std::int64_t>(std::ceil(top / cell));
    for (std::int64_t i = i0; i < i1; ++i) {
        for (std::int64_t j = j0; j < j1; ++j) {
            const Rgba colour = CellColour(i, j);
            canvas.SetFillColor(colour.r, colour.g, colour.b, colour.a);
            canvas.DrawRect(static_cast<float>(i * cell - left), static_cast<float>(top - (j + 1) * cell),
                            static_cast<float>((i + 1) * cell - left), static_cast<float>(top - j * cell), Canvas::kFill);
        }
    }
    return true;
}

// A render layer: a square marker at a world point.
class MarkerLayer final : public TrackingLayer {
public:
    void Draw(Canvas& canvas, Chart&, const ViewTransform& transform) override {
        const IntPoint at = transform.WorldToScreen(x, y);
        canvas.SetFillColor(kMarker.r, kMarker.g, kMarker.b, kMarker.a);
        canvas.DrawRect(static_cast<float>(at.x - 6), static_cast<float>(at.y - 6), static_cast<float>(at.x + 6),
                        static_cast<float>(at.y + 6), Canvas::kFill);
    }
    double x = 0;
    double y = 0;
};

std::string PicturePath(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(TAVRIK_BINARY_DIR) / "portrayal_frames";
    std::filesystem::create_directories(folder);
    return (folder / (name + ".png")).string();
}

class HeadlessFrames : public ::testing::Test {
protected:
    void SetUp() override {
        savedBackground_ = g_displaySettings.background;
        g_displaySettings.background.palette = nullptr;
        g_displaySettings.background.rgba = static_cast<std::uint32_t>(kBackground.r) | kBackground.g << 8 |
                                            kBackground.b << 16 | static_cast<std::uint32_t>(kBackground.a) << 24;
        GetFrameRenderHooks().tilePass = [this](const ViewTransform& transform, Canvas& canvas, std::int32_t column,
                                                std::int32_t row, Rgba clear, std::int32_t tileSize) {
            ++tilePasses;
            if (onTilePass) {
                onTilePass();
            }
            return DrawCheckerTile(transform, canvas, column, row, clear, tileSize);
        };
        chart.transform.width = 800;
        chart.transform.height = 600;
        chart.transform.resolution = 16384 / ViewTransform::kWorldWidth;  // cells of about 8 pixels
        chart.transform.CenterOn(1.23e6, 4.56e6);
        marker->x = 1.23e6;
        marker->y = 4.56e6;
        chart.renderLayers.Add(marker);
        chart.AttachToRenderer(true);
    }
    void TearDown() override { g_displaySettings.background = savedBackground_; }

    // Draws frames until the view is done (the render thread would call again while false).
    void Render() {
        for (int i = 0; i < 4 && (!RenderFrame(*chart.renderState, tiles, tileCanvas, tileSet) || chart.dirty); ++i) {
        }
        ASSERT_FALSE(chart.dirty);
    }

    Image& Front() { return chart.renderState->Front().GetImage(); }

    // The front shows the checkerboard: the centres of a dozen or so cells across the view have
    // their colours.
    void ExpectCheckerboard(const char* picture) {
        const ViewTransform& view = chart.transform;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        view.ScreenToWorld(0, 0, x0, y0);
        view.ScreenToWorld(view.width, view.height, x1, y1);
        const IntPoint markerAt = view.WorldToScreen(marker->x, marker->y);
        int checked = 0;
        const auto step = std::max<std::int64_t>(1, static_cast<std::int64_t>((x1 - x0) / kCellMetres / 12));
        for (auto i = static_cast<std::int64_t>(std::floor(x0 / kCellMetres)); (i + 0.5) * kCellMetres < x1; i += step) {
            for (auto j = static_cast<std::int64_t>(std::floor(y1 / kCellMetres)); (j + 0.5) * kCellMetres < y0; j += step) {
                const double cx = (i + 0.5) * kCellMetres;
                const double cy = (j + 0.5) * kCellMetres;
                const IntPoint at = view.WorldToScreen(cx, cy);
                const bool underMarker = std::abs(at.x - markerAt.x) < 12 && std::abs(at.y - markerAt.y) < 12;
                if (cx < x0 || cy < y1 || underMarker) {
                    continue;
                }
                EXPECT_EQ(PixelAt(Front(), at.x, at.y), CellColour(i, j)) << picture << " cell " << i << "," << j;
                ++checked;
            }
        }
        EXPECT_GT(checked, 0) << picture;
    }

    void Save(const char* name) { EXPECT_TRUE(Front().SavePng(PicturePath(name))); }

    // The chart window's paint over what the window showed before, all `before`.
    void PaintWindow(ImageCanvas& window, Rgba before) {
        Canvas& canvas = window.GetCanvas();
        canvas.BeginDraw();
        canvas.Clear(before.r, before.g, before.b, before.a);
        chart.Paint(&canvas);
        canvas.EndDraw();
    }

    FrameEngine engine{256};
    std::shared_ptr<MarkerLayer> marker = std::make_shared<MarkerLayer>();
    Chart chart;
    std::vector<std::uint64_t> tiles;
    ImageCanvas tileCanvas;
    RenderTileSet tileSet;
    int tilePasses = 0;
    std::function<void()> onTilePass;

private:
    PaletteColor savedBackground_;
};

TEST_F(HeadlessFrames, FirstFramePanZoomsAndLayersOnly) {
    Render();
    Save("1_first_frame");
    ExpectCheckerboard("first frame");
    const int firstTiles = tilePasses;
    EXPECT_EQ(firstTiles, static_cast<int>(tileSet.tiles.size()));
    EXPECT_EQ(PixelAt(Front(), 400, 300), kMarker);

    // A pan: the window shows the old picture moved at once, before any tile is drawn again,
    // and the background where it uncovers the window (which still shows an older paint).
    chart.PanBy(300, 0);
    ImageCanvas window(0);
    ASSERT_TRUE(window.Resize(800, 600));
    PaintWindow(window, kStale);
    EXPECT_TRUE(window.GetImage().SavePng(PicturePath("2_pan_300_painted_before_the_frame")));
    std::vector<Rgba> unmoved;
    for (std::int32_t x : {0, 123, 499}) {
        unmoved.push_back(PixelAt(Front(), x, 250));
        EXPECT_EQ(PixelAt(window.GetImage(), x + 300, 250), unmoved.back()) << x;
    }
    for (const IntPoint at : {IntPoint{0, 0}, IntPoint{299, 250}, IntPoint{150, 599}}) {
        EXPECT_EQ(PixelAt(window.GetImage(), at.x, at.y), kBackground) << at.x << "," << at.y;
    }
    // The frame starts by moving the old picture the same way, the uncovered strip in background
    // (looked at from the label pass, which comes before any tile is composed).
    bool checkedShift = false;
    GetFrameRenderHooks().labelPass = [&](Chart&, const ViewTransform&, Canvas&) {
        if (!checkedShift) {
            checkedShift = true;
            EXPECT_EQ(PixelAt(Front(), 0 + 300, 250), unmoved[0]);
            EXPECT_EQ(PixelAt(Front(), 123 + 300, 250), unmoved[1]);
            EXPECT_EQ(PixelAt(Front(), 499 + 300, 250), unmoved[2]);
            EXPECT_EQ(PixelAt(Front(), 298, 250), kBackground);
        }
    };
    Render();
    GetFrameRenderHooks().labelPass = nullptr;
    EXPECT_TRUE(checkedShift);
    Save("3_pan_300");
    ExpectCheckerboard("pan");
    const int panTiles = tilePasses - firstTiles;
    EXPECT_GT(panTiles, 0);
    EXPECT_LT(panTiles, firstTiles);  // only the tiles of the newly shown ground

    // Back again: every tile comes from the rendered-tile cache.
    chart.PanBy(-300, 0);
    Render();
    EXPECT_EQ(tilePasses, firstTiles + panTiles);
    ExpectCheckerboard("pan back");

    // Out by two: the window shows the old picture at half size in its middle, the background
    // around it.
    chart.ZoomBy(0.5);
    PaintWindow(window, kStale);
    EXPECT_TRUE(window.GetImage().SavePng(PicturePath("4_zoom_out_painted_before_the_frame")));
    EXPECT_EQ(PixelAt(window.GetImage(), 400, 300), kMarker);
    for (const IntPoint at : {IntPoint{0, 0}, IntPoint{199, 300}, IntPoint{601, 300}, IntPoint{400, 599}}) {
        EXPECT_EQ(PixelAt(window.GetImage(), at.x, at.y), kBackground) << at.x << "," << at.y;
    }
    chart.ZoomBy(2);

    // Zoom by two: the old picture is re-projected at once, then the new tiles are drawn.
    chart.ZoomBy(2);
    PaintWindow(window, kStale);
    EXPECT_TRUE(window.GetImage().SavePng(PicturePath("5_zoom_x2_painted_before_the_frame")));
    EXPECT_EQ(PixelAt(window.GetImage(), 400, 300), kMarker);  // the centre stays
    Render();
    Save("5_zoom_x2");
    ExpectCheckerboard("zoom by two");

    // Zoom by twenty: beyond what scaling can show, so the front is cleared before the tiles.
    chart.ZoomBy(20);
    bool checkedCleared = false;
    onTilePass = [&] {
        if (!checkedCleared) {
            checkedCleared = true;
            Save("6_zoom_x20_cleared_front");
            EXPECT_EQ(PixelAt(Front(), 10, 10), kBackground);
            EXPECT_EQ(PixelAt(Front(), 790, 590), kBackground);
        }
    };
    Render();
    onTilePass = nullptr;
    EXPECT_TRUE(checkedCleared);
    Save("7_zoom_x20");
    ExpectCheckerboard("zoom by twenty");

    // Only the layer moved: a layers-only frame draws it over the finished chart picture.
    const int before = tilePasses;
    marker->x += 60 / chart.transform.resolution;
    chart.Invalidate(false);
    Render();
    Save("8_layers_only");
    EXPECT_EQ(tilePasses, before);
    EXPECT_EQ(PixelAt(Front(), 460, 300), kMarker);
    EXPECT_NE(PixelAt(Front(), 400, 300), kMarker);
}

TEST_F(HeadlessFrames, EnlargedWindowKeepsTheOldPictureInPlace) {
    Render();
    const Rgba middle = PixelAt(Front(), 400, 300);
    const Rgba nearRightEdge = PixelAt(Front(), 790, 300);
    // The chart window's resize: a wider transform, the view marked for drawing.
    chart.transform.width = 1000;
    chart.dirty = true;
    bool checked = false;
    onTilePass = [&] {
        if (checked) {
            return;
        }
        checked = true;
        EXPECT_EQ(Front().Width(), 1000);
        EXPECT_EQ(PixelAt(Front(), 400, 300), middle);
        EXPECT_EQ(PixelAt(Front(), 790, 300), nearRightEdge);
        EXPECT_EQ(PixelAt(Front(), 950, 300), kBackground);
    };
    Render();
    EXPECT_TRUE(checked);
    ExpectCheckerboard("enlarged");
}

// Every pixel of both images equal; both the same size.
bool SamePixels(Image& a, Image& b) {
    ImageLock left;
    ImageLock right;
    if (!left.Lock(&a) || !right.Lock(&b) || a.Width() != b.Width() || a.Height() != b.Height()) {
        return false;
    }
    for (std::int32_t y = 0; y < a.Height(); ++y) {
        if (std::memcmp(left.Data() + static_cast<std::size_t>(y) * left.Stride(),
                        right.Data() + static_cast<std::size_t>(y) * right.Stride(),
                        static_cast<std::size_t>(a.Width()) * 4) != 0) {
            return false;
        }
    }
    return true;
}

TEST_F(HeadlessFrames, PanOverCachedTilesShowsWhatADrawnFrameShows) {
    // A label at the marker's place, under the marker: it must be drawn once, below the layers.
    int labelPasses = 0;
    GetFrameRenderHooks().labelPass = [&](Chart&, const ViewTransform& transform, Canvas& canvas) {
        ++labelPasses;
        const IntPoint at = transform.WorldToScreen(marker->x, marker->y);
        canvas.SetFillColor(20, 20, 20, 255);
        canvas.DrawRect(static_cast<float>(at.x - 10), static_cast<float>(at.y - 3), static_cast<float>(at.x + 30),
                        static_cast<float>(at.y + 3), Canvas::kFill);
    };
    Render();
    chart.PanBy(300, 40);
    Render();
    chart.PanBy(-300, -40);
    const int tilesBefore = tilePasses;
    labelPasses = 0;
    Render();
    Save("9_pan_back_from_cache");
    EXPECT_EQ(tilePasses, tilesBefore);
    EXPECT_EQ(labelPasses, 1);
    EXPECT_EQ(PixelAt(Front(), 400, 300), kMarker);
    EXPECT_EQ(PixelAt(Front(), 420, 300), (Rgba{20, 20, 20, 255}));
    ExpectCheckerboard("pan back from the cache");
    ImageCanvas fromCache(0);
    ASSERT_TRUE(fromCache.Resize(800, 600));
    ASSERT_TRUE(fromCache.GetImage().CopyPixelsFrom(Front()));

    // The same view drawn tile by tile from an empty cache.
    engine.cache->Clear();
    chart.renderState->Clear();
    chart.dirty = true;
    Render();
    EXPECT_GT(tilePasses, tilesBefore);
    EXPECT_TRUE(SamePixels(fromCache.GetImage(), Front()));
}

TEST_F(HeadlessFrames, BaseWebMapIsDrawnOnlyWhereTheTilesLetItShow) {
    // Tiles of 512 pixels: few enough for all those of the view to be kept decoded.
    g_tileSize = 512;
    chart.AttachToRenderer(false);
    chart.renderLayers.Clear();
    chart.AttachToRenderer(true);
    chart.webMap = true;
    constexpr Rgba kWebMap{0, 160, 80, 255};
    int baseMapDraws = 0;
    GetFrameRenderHooks().drawWebMaps = [&](Canvas& canvas, Chart&, const ViewTransform& view, bool, bool baseMaps) {
        if (!baseMaps) {
            return;
        }
        ++baseMapDraws;
        canvas.SetFillColor(kWebMap.r, kWebMap.g, kWebMap.b, kWebMap.a);
        canvas.DrawRect(0, 0, static_cast<float>(view.width), static_cast<float>(view.height), Canvas::kFill);
    };
    // The tiles leave a transparent hole of 40 pixels about the middle of the tile that holds
    // the view's centre; the rest of every tile is opaque.
    const double resolution = chart.transform.resolution;
    const double tile = g_tileSize;
    double centreX = 0;
    double centreY = 0;
    chart.transform.ScreenToWorld(400, 300, centreX, centreY);
    const double holeX = (std::floor(centreX * resolution / tile) + 0.5) * tile / resolution;
    const double holeY = (std::ceil(centreY * resolution / tile) - 0.5) * tile / resolution;
    // Over a web map the tiles start transparent; the checkerboard's cells, like a chart's
    // areas, are laid over an opaque ground so that their blended edges stay opaque.
    GetFrameRenderHooks().tilePass = [&](const ViewTransform& transform, Canvas& canvas, std::int32_t column,
                                         std::int32_t row, Rgba, std::int32_t tileSize) {
        DrawCheckerTile(transform, canvas, column, row, kCellColours[0], tileSize);
        const double x = holeX * transform.resolution - static_cast<double>(column) * tileSize;
        const double y = static_cast<double>(row) * tileSize - holeY * transform.resolution;
        canvas.Save();
        canvas.PushClip(RectF{static_cast<float>(x - 20), static_cast<float>(y - 20), static_cast<float>(x + 20),
                              static_cast<float>(y + 20)});
        canvas.Clear(0, 0, 0, 0);
        canvas.Restore();
        return true;
    };
    // Pans the hole to `x` and back and forth by a few pixels, so that the last frame comes
    // from the cache with the tiles kept decoded; the base web map's draws in that frame.
    const auto showHoleAt = [&](int x) {
        const IntPoint hole = chart.transform.WorldToScreen(holeX, holeY);
        chart.PanBy(x - hole.x, 0);
        Render();
        chart.PanBy(8, 0);
        Render();
        chart.PanBy(-8, 0);
        const int before = baseMapDraws;
        Render();
        return baseMapDraws - before;
    };

    Render();
    EXPECT_EQ(showHoleAt(400), 1) << "the hole in view shows the web map";
    const IntPoint hole = chart.transform.WorldToScreen(holeX, holeY);
    EXPECT_EQ(PixelAt(Front(), hole.x + 15, hole.y + 15), kWebMap);
    Save("10_web_map_through_a_hole");

    // Out of view by more than the hole's blocks, in a tile that still reaches into the view.
    EXPECT_EQ(showHoleAt(-100), 0) << "the web map is left out under the opaque parts in view";
    ExpectCheckerboard("hole out of view");
    Save("11_opaque_tiles_over_the_web_map");

    EXPECT_EQ(showHoleAt(200), 1) << "the hole back in view";
    EXPECT_EQ(PixelAt(Front(), 215, chart.transform.WorldToScreen(holeX, holeY).y + 15), kWebMap);
}

TEST_F(HeadlessFrames, CacheTrimsToItsBudget) {
    // Cells smaller than a tile (so tiles are stored, not one colour), in a world wide enough for
    // fifty pans of a wide view, each showing new tiles.
    g_tileSize = 1024;
    chart.AttachToRenderer(false);
    chart.renderLayers.Clear();
    chart.transform.width = 2048;
    chart.transform.height = 1024;
    chart.transform.resolution = 524288 / ViewTransform::kWorldWidth;  // cells of 262 pixels
    chart.transform.CenterOn(0, 0);
    chart.AttachToRenderer(true);
    const std::int32_t budget = RenderTileCache::StoredBudget(1024 * 1024 * 4);
    bool trimmed = false;
    std::int32_t most = 0;
    for (int step = 0; step < 50; ++step) {
        chart.PanBy(-2048, 0);
        Render();
        const std::int32_t stored = engine.cache->StoredCount();
        trimmed = trimmed || stored < most;
        most = std::max(most, stored);
        ASSERT_LE(stored, budget + TilesBetweenTrims(1024));
    }
    EXPECT_TRUE(trimmed);
    EXPECT_GT(most, budget);
}

}  // namespace
}  // namespace Tavrik

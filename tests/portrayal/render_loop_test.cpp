// The render loop on its own thread: the order in which it draws views, dropped frames, views
// it must not draw, images it cannot make, and view changes and pauses while it draws. Built
// also with ThreadSanitizer by the test command.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include "portrayal/frames/render_state.h"
#include "portrayal/frames/tiles_around.h"
#include "portrayal/tiles/render_tile_cache.h"
#include "portrayal/tiles/render_tiles.h"
#include "portrayal/view/chart.h"
#include "portrayal/view/update_and_redraw.h"
#include "render_test_support.h"

namespace Tavrik {
namespace {

using testing::FrameEngine;
using testing::ManualRenderClock;

// Records the views whose full frames reached the label pass, in order.
class FrameLog {
public:
    void Add(const Chart& chart) {
        std::lock_guard lock(mutex_);
        ids_.push_back(chart.id);
    }
    std::vector<std::int32_t> Ids() const {
        std::lock_guard lock(mutex_);
        return ids_;
    }
    std::size_t Size() const { return Ids().size(); }

private:
    mutable std::mutex mutex_;
    std::vector<std::int32_t> ids_;
};

// A render layer that hands each draw to the test: render layers are drawn once in every frame.
class CallbackLayer final : public TrackingLayer {
public:
    explicit CallbackLayer(std::function<void(Chart&)> onDraw) : onDraw_(std::move(onDraw)) {}
    void Draw(Canvas&, Chart& chart, const ViewTransform&) override { onDraw_(chart); }

private:
    std::function<void(Chart&)> onDraw_;
};

void SizeView(Chart& chart, std::int32_t width, std::int32_t height) {
    chart.transform.width = width;
    chart.transform.height = height;
    chart.transform.KeepWorldInView();
}

class RenderLoop : public ::testing::Test {
protected:
    void SetUp() override {
        SetRenderClock(&clock);
        SizeView(a, 64, 48);
        SizeView(b, 64, 48);
    }

    // Gives both views a render layer that calls `onFrame` and attaches them.
    void AttachWithLayers(const std::function<void(Chart&)>& onFrame) {
        for (Chart* chart : {&a, &b}) {
            chart->renderLayers.Add(std::make_shared<CallbackLayer>(onFrame));
            chart->AttachToRenderer(true);
        }
    }

    // Starts the thread and waits until it idles for the `count`th time.
    void RunUntilIdle(int count = 1) {
        RenderThread::Start();
        ASSERT_TRUE(clock.ReachesWaits(count));
    }

    // The clock outlives the engine, whose teardown stops the render thread that waits on it.
    ManualRenderClock clock;
    FrameEngine engine{32};
    FrameLog log;
    Chart a;
    Chart b;
};

TEST_F(RenderLoop, TwoDirtyViewsAlternate) {
    // Each frame marks the other view dirty again, six frames in all.
    AttachWithLayers([&](Chart& chart) {
        log.Add(chart);
        if (log.Size() < 6) {
            (&chart == &a ? b : a).dirty = true;
        }
    });
    RunUntilIdle();
    EXPECT_EQ(log.Ids(), (std::vector<std::int32_t>{a.id, b.id, a.id, b.id, a.id, b.id}));
    EXPECT_FALSE(a.dirty);
    EXPECT_FALSE(b.dirty);
}

TEST_F(RenderLoop, DroppedFrameIsTriedAgainFirst) {
    AttachWithLayers([&](Chart& chart) {
        log.Add(chart);
        if (log.Size() == 1) {
            g_abortFrame = true;  // as a view change during the frame would
        }
    });
    RunUntilIdle();
    EXPECT_EQ(log.Ids(), (std::vector<std::int32_t>{a.id, a.id, b.id}));
}

TEST_F(RenderLoop, ViewWithoutAreaIsNeverDrawn) {
    SizeView(b, 0, 48);
    AttachWithLayers([&](Chart& chart) { log.Add(chart); });
    RunUntilIdle();
    EXPECT_EQ(log.Ids(), (std::vector<std::int32_t>{a.id}));
    EXPECT_TRUE(b.dirty);
}

TEST_F(RenderLoop, ImagesThatCannotBeMadeMeanWaitingNotSpinning) {
    g_tileSize = 0;  // no tile canvas can be made
    a.AttachToRenderer(true);
    RunUntilIdle();
    // Standing in the idle wait, not trying again at full speed; the view stays dirty.
    EXPECT_EQ(clock.waits, 1);
    EXPECT_TRUE(a.dirty);
    // A wake gives it one more try, then the loop waits again.
    RenderThread::Wake();
    ASSERT_TRUE(clock.ReachesWaits(2));
    EXPECT_TRUE(a.dirty);
}

TEST_F(RenderLoop, ViewChangesDuringFramesAreAllDrawn) {
    SizeView(a, 256, 192);
    a.AttachToRenderer(true);
    GetFrameRenderHooks().tilePass = [](const ViewTransform&, Canvas& canvas, std::int32_t, std::int32_t, Rgba clear,
                                        std::int32_t) {
        canvas.Clear(clear.r, clear.g, clear.b, clear.a);
        canvas.SetFillColor(200, 40, 40, 255);
        canvas.DrawRect(4, 4, 20, 20, Canvas::kFill);
        return true;
    };
    RenderThread::Start();
    for (int i = 0; i < 200; ++i) {
        a.PanBy(i % 2 == 0 ? 7 : -3, 1);
        if (i % 50 == 0) {
            a.ZoomBy(1.5);
        }
    }
    // The last change is drawn: the loop idles with the view clean and its picture for the
    // view's transform.
    for (int i = 0; i < 4000 && (a.dirty || clock.waits == 0); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    RenderPauseGuard pause;
    EXPECT_FALSE(a.dirty);
    EXPECT_TRUE(a.renderState->snapshot.SameAs(a.transform));
}

TEST_F(RenderLoop, PauseHoldsFramesAndRedrawAllMarksEveryView) {
    std::atomic<bool> keepDrawing{true};
    AttachWithLayers([&](Chart& chart) {
        log.Add(chart);
        if (keepDrawing) {
            (&chart == &a ? b : a).dirty = true;
        }
    });
    RenderThread::Start();
    for (int i = 0; i < 4000 && log.Size() < 4; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int waitsBefore = 0;
    {
        RenderPauseGuard pause;
        const std::size_t frames = log.Size();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(log.Size(), frames);
        keepDrawing = false;
        // Counted while the loop stands still: once resumed it may finish its last frame and go
        // idle before this thread runs again.
        waitsBefore = clock.waits;
    }
    ASSERT_TRUE(clock.ReachesWaits(waitsBefore + 1));
    const std::size_t frames = log.Size();
    bool updated = false;
    UpdateAndRedrawAll([&] { updated = true; });
    EXPECT_TRUE(updated);
    // Both views are drawn again in full.
    for (int i = 0; i < 4000 && log.Size() < frames + 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(log.Size(), frames + 2);
}

// A view at rest gets the tiles around it drawn into the cache, once it has rested long enough
// for a pan under way to have gone on; a pan by a tile then draws no tile of its own.
TEST_F(RenderLoop, TheTilesAroundAViewAtRestAreDrawnForTheNextPan) {
    SizeView(a, 256, 192);
    std::mutex mutex;
    std::set<std::uint64_t> drawn;
    int passes = 0;
    GetFrameRenderHooks().tilePass = [&](const ViewTransform&, Canvas& canvas, std::int32_t column, std::int32_t row,
                                         Rgba clear, std::int32_t) {
        canvas.Clear(clear.r, clear.g, clear.b, clear.a);
        canvas.SetFillColor(200, 40, 40, 255);
        canvas.DrawRect(4, 4, 20, 20, Canvas::kFill);
        std::lock_guard lock(mutex);
        drawn.insert(TileId(column, row));
        ++passes;
        return true;
    };
    const auto passCount = [&] {
        std::lock_guard lock(mutex);
        return passes;
    };
    a.AttachToRenderer(true);
    RunUntilIdle();
    RenderTileSet shown;
    CollectRenderTiles(shown, ::PixelRect{a.transform.left, a.transform.top, a.transform.left + 256, a.transform.top + 192},
                       a.transform, 32);
    EXPECT_EQ(passCount(), static_cast<int>(shown.tiles.size())) << "the frame draws the view's tiles only";

    // Not yet rested long enough.
    clock.now += RenderThread::kRestBeforeTilesAroundNs - 1;
    RenderThread::Wake();
    ASSERT_TRUE(clock.ReachesWaits(2));
    EXPECT_EQ(passCount(), static_cast<int>(shown.tiles.size()));

    clock.now += 1;
    RenderThread::Wake();
    ASSERT_TRUE(clock.ReachesWaits(3));
    RenderTileSet around;
    const std::int32_t reach = kTilesAround * 32;
    CollectRenderTiles(around,
                       ::PixelRect{a.transform.left - reach, a.transform.top - reach, a.transform.left + 256 + reach,
                                   a.transform.top + 192 + reach},
                       a.transform, 32);
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(drawn, std::set<std::uint64_t>(around.tiles.begin(), around.tiles.end()));
        EXPECT_EQ(passes, static_cast<int>(around.tiles.size())) << "each tile once";
    }
    RenderTileCache::Group* group = engine.cache->GetGroup(around.groupKey, false);
    ASSERT_NE(group, nullptr);
    for (const std::uint64_t tile : around.tiles) {
        EXPECT_EQ(group->Find(tile, nullptr, nullptr), kTileStored) << TileColumn(tile) << ", " << TileRow(tile);
    }

    // A pan by a tile and a half finds its tiles drawn; resting again draws the new edge only.
    const int before = passCount();
    a.PanBy(48, -48);
    ASSERT_TRUE(clock.ReachesWaits(4));
    EXPECT_FALSE(a.dirty);
    EXPECT_EQ(passCount(), before);
    clock.now += RenderThread::kRestBeforeTilesAroundNs;
    RenderThread::Wake();
    ASSERT_TRUE(clock.ReachesWaits(5));
    EXPECT_GT(passCount(), before);
    EXPECT_LT(passCount() - before, static_cast<int>(around.tiles.size()) / 2);
}

}  // namespace
}  // namespace Tavrik

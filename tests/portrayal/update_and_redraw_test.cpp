// UpdateAndRedrawAll with and without a running render thread, and the display settings'
// changes reaching the symbol renderer through it.
#include "portrayal/view/update_and_redraw.h"

#include <gtest/gtest.h>

#include "fake_render_loop.h"
#include "portrayal/frames/render_state.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "portrayal/view/chart.h"
#include "portrayal/view/display_settings_link.h"
#include "portrayal/view/render_thread.h"
#include "presentation/display_settings.h"
#include "render_test_support.h"
#include "tests/presentation/test_library.h"

namespace Tavrik {
namespace {

using testing::FakeRenderLoop;
using testing::PauseState;
using testing::TestLibrary;

// With no render thread there is nothing to pause, yet the call still runs the update before the
// second function, clears the changed flag and stamps the time.
TEST(UpdateAndRedrawAll, BeforeTheEngineStartsRunsBothFunctionsDirectly) {
    ASSERT_FALSE(RenderThread::IsRunning());
    g_chartSetChanged = true;
    g_chartSetChangedAt = 0;
    std::vector<int> calls;
    UpdateAndRedrawAll([&] { calls.push_back(1); }, [&] { calls.push_back(2); });
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_FALSE(g_chartSetChanged);
    EXPECT_GT(g_chartSetChangedAt, 0);
    // Both functions are optional: empty ones must be accepted.
    UpdateAndRedrawAll({}, {});
}

TEST(UpdateAndRedrawAll, WithTheEngineUpEmptiesTheTileCacheAndRedrawsEveryView) {
    testing::FrameEngine engine(64);
    Chart attached;
    Chart detached;
    attached.AttachToRenderer(true);
    // The flags start out opposite to what is expected below, so their new values can only come
    // from the call.
    attached.dirty = false;
    attached.frameReady = false;
    attached.renderState->layersOnly = true;
    ASSERT_TRUE(engine.cache->Configure(64, Rgba{}));
    // One cached tile and a nonzero insert count give the call something to clear.
    ASSERT_TRUE(engine.cache->AddPlain(engine.cache->GetGroup(1, true), 1));
    g_tilesInserted = 5;
    detached.dirty = false;
    UpdateAndRedrawAll({});
    EXPECT_EQ(engine.cache->PlainCount(), 0);
    EXPECT_EQ(g_tilesInserted, 0);
    EXPECT_TRUE(attached.dirty);
    EXPECT_TRUE(attached.frameReady);
    EXPECT_FALSE(attached.renderState->layersOnly);
    // Only charts attached to the renderer are marked for redrawing.
    EXPECT_FALSE(detached.dirty);
}

TEST(UpdateAndRedrawAll, RunsTheUpdateWhileTheRenderThreadStands) {
    FakeRenderLoop loop;
    // The -1 stays in place if a function is never run, so that failure shows up as well.
    std::int32_t stateDuringUpdate = -1;
    std::int32_t stateDuringAfter = -1;
    UpdateAndRedrawAll([&] { stateDuringUpdate = PauseState(); }, [&] { stateDuringAfter = PauseState(); });
    EXPECT_EQ(stateDuringUpdate, kRenderPaused);
    EXPECT_EQ(stateDuringAfter, kRenderPaused);
    EXPECT_EQ(PauseState(), kRenderRunning);
    // Checks that the loop really makes further passes, beyond the state reading as running.
    EXPECT_TRUE(loop.MakesPasses(2));
}

// The engine as the display settings see it: connected, with a render thread and the global
// symbol renderer bound to a library. Puts the program's settings back afterwards.
class ConnectedEngine : public ::testing::Test {
protected:
    // The renderer is refreshed and made global before the settings are connected, so a change
    // passed on by the link finds it ready.
    void SetUp() override {
        ASSERT_TRUE(renderer.Refresh());
        g_symbolRenderer = &renderer;
        ConnectDisplaySettings();
    }
    // Undoes the set-up in reverse. The settings are reset while still connected, so the resets
    // can reach the renderer before the global pointer to it is cleared.
    void TearDown() override {
        g_displaySettings.SetColorScheme(0);
        g_displaySettings.SetSymbolRatio(1.0f);
        DisconnectDisplaySettings();
        g_symbolRenderer = nullptr;
    }

    // Members are built in this order and destroyed in reverse, so the render loop ends before the
    // renderer, and the renderer before the library.
    TestLibrary library;
    SymbolRenderer renderer;
    FakeRenderLoop loop;
};

TEST_F(ConnectedEngine, ColourSchemeSelectsTheRendererPaletteAndRedraws) {
    g_chartSetChangedAt = 0;
    // Setting the scheme already in force must cause no update, so the time stays 0 until the
    // change to 2.
    g_displaySettings.SetColorScheme(0);
    EXPECT_EQ(g_chartSetChangedAt, 0);
    g_displaySettings.SetColorScheme(2);
    EXPECT_GT(g_chartSetChangedAt, 0);
    EXPECT_EQ(g_displaySettings.colorScheme, 2);
    ASSERT_NE(renderer.CurrentPalette(), nullptr);
    EXPECT_EQ(renderer.CurrentPalette()->SchemeId(), 2);
}

TEST_F(ConnectedEngine, SymbolRatioRescalesTheRenderer) {
    // A cached entry serves as a marker: it survives ignored ratios and is gone after a real
    // change of scale.
    renderer.SymbolCache().Insert(1, BitmapBox{0, 0, 1, 1}, nullptr);
    g_chartSetChangedAt = 0;
    // The ratio already in force, zero and a value next to zero are all ignored.
    for (float ignored : {1.0f, 0.0f, 1e-7f}) {
        g_displaySettings.SetSymbolRatio(ignored);
    }
    EXPECT_EQ(g_chartSetChangedAt, 0);
    EXPECT_EQ(renderer.SymbolCache().Size(), 1u);

    g_displaySettings.SetSymbolRatio(0.85f);
    EXPECT_GT(g_chartSetChangedAt, 0);
    EXPECT_FLOAT_EQ(renderer.SymbolScale(), 0.85f);
    EXPECT_EQ(renderer.DashLength(), 16);
    EXPECT_EQ(renderer.DashGap(), 8);
    EXPECT_EQ(renderer.DotLength(), 3);
    EXPECT_EQ(renderer.DotGap(), 6);
    EXPECT_EQ(renderer.SymbolCache().Size(), 0u);
}

TEST_F(ConnectedEngine, TheChartWindowSettingsAtConstruction) {
    // What the chart window does when it is built: ratios from the configuration, category 3,
    // two shades cleared through an update.
    g_displaySettings.SetSymbolRatio(0.85f);
    g_displaySettings.SetFontRatio(1.0f);
    g_displaySettings.SetDisplayCategory(3);
    // The setting is written inside the update, while the render thread is paused, so no pass runs
    // during the change.
    UpdateAndRedrawAll([] { g_displaySettings.twoShades = 0; });
    EXPECT_EQ(g_displaySettings.displayCategory, 3);
    EXPECT_FLOAT_EQ(renderer.SymbolScale(), 0.85f);
    // TearDown() leaves the display category alone, so the test sets it here.
    g_displaySettings.SetDisplayCategory(2);
}

}  // namespace
}  // namespace Tavrik

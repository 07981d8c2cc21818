// The symbol renderer's state: metrics, pixel size, symbol scale, palette choice, refresh and
// the clearing of its caches.
#include "portrayal/symbols/symbol_renderer.h"

#include <gtest/gtest.h>

#include <limits>

#include "portrayal/view/pixel_size.h"
#include "presentation/display_settings.h"
#include "tests/presentation/test_library.h"

namespace Tavrik {
namespace {

using testing::TestLibrary;

struct Metrics {
    int dash;
    int dashGap;
    int dot;
    int dotGap;
};

Metrics MetricsOf(const SymbolRenderer& renderer) {
    return {renderer.DashLength(), renderer.DashGap(), renderer.DotLength(), renderer.DotGap()};
}

// Puts one entry into the point-symbol cache, so a clearing can be seen.
void FillCache(SymbolRenderer& renderer) { renderer.SymbolCache().Insert(1, BitmapBox{0, 0, 4, 4}, nullptr); }

// A renderer bound to the test library through Refresh, with the settings' scheme 0 and ratio 1.
class BoundRenderer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(renderer.Refresh()); }

    TestLibrary library;
    SymbolRenderer renderer;
};

TEST(SymbolRendererMetrics, FromScaleAndPixelSize) {
    SymbolRenderer renderer;
    EXPECT_FLOAT_EQ(renderer.SymbolScale(), 1.0f);
    EXPECT_FLOAT_EQ(renderer.PixelSize(), 0.2f);
    EXPECT_EQ(renderer.Library(), nullptr);
    EXPECT_EQ(renderer.CurrentPalette(), nullptr);
    EXPECT_EQ(renderer.clipRect.left, -32768);
    EXPECT_EQ(renderer.clipRect.bottom, 32767);

    const struct {
        float scale;
        Metrics expected;
    } cases[] = {{1.0f, {18, 9, 3, 6}},          {0.85f, {16, 8, 3, 6}},
                 {0.001f, {1, 1, 1, 1}},         {-1.0f, {6, 3, 1, 2}},
                 {1e30f, {1 << 20, 1 << 20, 1 << 20, 1 << 20}}};
    for (const auto& c : cases) {
        renderer.SetSymbolScale(c.scale);
        const Metrics m = MetricsOf(renderer);
        EXPECT_EQ(m.dash, c.expected.dash) << c.scale;
        EXPECT_EQ(m.dashGap, c.expected.dashGap) << c.scale;
        EXPECT_EQ(m.dot, c.expected.dot) << c.scale;
        EXPECT_EQ(m.dotGap, c.expected.dotGap) << c.scale;
    }
}

TEST(SymbolRendererMetrics, ScaleOfZeroFallsBack) {
    SymbolRenderer renderer;
    renderer.SetSymbolScale(0.0f);
    const Metrics m = MetricsOf(renderer);
    EXPECT_EQ(m.dash, 6);
    EXPECT_EQ(m.dashGap, 3);
    EXPECT_EQ(m.dot, 1);
    EXPECT_EQ(m.dotGap, 2);
}

TEST(SymbolRendererMetrics, PixelSizeChangesOnlyWhenItReallyChanges) {
    SymbolRenderer renderer;
    FillCache(renderer);
    for (float ignored : {0.0f, 0.2000005f, 1e-7f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()}) {
        renderer.SetPixelSize(ignored);
        EXPECT_FLOAT_EQ(renderer.PixelSize(), 0.2f) << ignored;
    }
    EXPECT_EQ(renderer.SymbolCache().Size(), 1u);
    renderer.SetPixelSize(0.25f);
    EXPECT_FLOAT_EQ(renderer.PixelSize(), 0.25f);
    EXPECT_EQ(renderer.DashLength(), 15);
    EXPECT_EQ(renderer.SymbolCache().Size(), 0u);
}

TEST(SymbolRendererMetrics, ScaleWithinToleranceKeepsTheCaches) {
    SymbolRenderer renderer;
    FillCache(renderer);
    renderer.SetSymbolScale(1.0000005f);
    EXPECT_EQ(renderer.SymbolCache().Size(), 1u);
    renderer.SetSymbolScale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(renderer.SymbolScale(), 1.0f);
    renderer.SetSymbolScale(2.0f);
    EXPECT_EQ(renderer.SymbolCache().Size(), 0u);
}

TEST(SymbolRendererPalette, NothingWithoutALibrary) {
    SymbolRenderer renderer;
    renderer.SelectPalette(1);
    EXPECT_EQ(renderer.CurrentPalette(), nullptr);
}

TEST_F(BoundRenderer, RefreshBindsTheLibraryAndTheSettingsScheme) {
    EXPECT_EQ(renderer.Library(), &library.Get());
    ASSERT_NE(renderer.CurrentPalette(), nullptr);
    EXPECT_EQ(renderer.CurrentPalette()->SchemeId(), g_displaySettings.colorScheme);
    EXPECT_FLOAT_EQ(renderer.SymbolScale(), g_displaySettings.symbolRatio);
    EXPECT_FLOAT_EQ(renderer.PixelSize(), g_pixelSizeMm);
}

TEST_F(BoundRenderer, AnotherRendererTakesItsSettingsExactly) {
    // A scale within the tolerance that SetSymbolScale ignores must still be copied: the copy
    // has to draw the same pixels.
    renderer.SetPixelSize(0.25f);
    renderer.SetSymbolScale(1.3f);
    renderer.SelectPalette(2);
    renderer.clipRect = {5, 6, 700, 800};
    renderer.patternOriginX = 17;
    renderer.patternOriginY = -3;
    SymbolRenderer copy;
    copy.SetSymbolScale(1.3000005f);
    FillCache(copy);
    copy.MatchSettings(renderer);
    EXPECT_EQ(copy.Library(), renderer.Library());
    EXPECT_EQ(copy.CurrentPalette(), renderer.CurrentPalette());
    EXPECT_EQ(copy.SymbolScale(), renderer.SymbolScale());
    EXPECT_EQ(copy.PixelSize(), renderer.PixelSize());
    EXPECT_EQ(copy.LineWidthPixels(2), renderer.LineWidthPixels(2));
    EXPECT_EQ(MetricsOf(copy).dash, MetricsOf(renderer).dash);
    EXPECT_EQ(MetricsOf(copy).dotGap, MetricsOf(renderer).dotGap);
    EXPECT_EQ(copy.clipRect.right, 700);
    EXPECT_EQ(copy.patternOriginY, -3);
    EXPECT_EQ(copy.SymbolCache().Size(), 0u) << "bitmaps of other settings are dropped";

    // Matching the same settings again keeps what the copy has cached.
    FillCache(copy);
    copy.MatchSettings(renderer);
    EXPECT_EQ(copy.SymbolCache().Size(), 1u);
}

TEST_F(BoundRenderer, SelectsPalettesByScheme) {
    const ColorTable& colors = library->GetColorTable();
    renderer.SelectPalette(2);
    EXPECT_EQ(renderer.CurrentPalette(), colors.FindPalette(2));

    // The palette in use already has the scheme: the caches stay.
    FillCache(renderer);
    renderer.SelectPalette(2);
    EXPECT_EQ(renderer.SymbolCache().Size(), 1u);

    // An unknown scheme falls back to scheme 0, and that change clears the caches.
    renderer.SelectPalette(7);
    EXPECT_EQ(renderer.CurrentPalette(), colors.FindPalette(0));
    EXPECT_EQ(renderer.SymbolCache().Size(), 0u);

    // 255 unbinds the palette; a later scheme binds one again.
    FillCache(renderer);
    renderer.SelectPalette(kNoPaletteScheme);
    EXPECT_EQ(renderer.CurrentPalette(), nullptr);
    EXPECT_EQ(renderer.SymbolCache().Size(), 0u);
    renderer.SelectPalette(1);
    EXPECT_EQ(renderer.CurrentPalette(), colors.FindPalette(1));
}

TEST_F(BoundRenderer, RefreshKeepsTheSchemeAcrossALibraryChange) {
    renderer.SelectPalette(1);
    FillCache(renderer);
    TestLibrary other;  // now g_presentationLibrary
    // The settings still say scheme 0, which Refresh applies after binding the new library.
    EXPECT_TRUE(renderer.Refresh());
    EXPECT_EQ(renderer.Library(), &other.Get());
    EXPECT_EQ(renderer.CurrentPalette(), other->GetColorTable().FindPalette(0));
    EXPECT_EQ(renderer.SymbolCache().Size(), 0u);
}

TEST(SymbolRendererRefresh, WithoutALibraryThereIsNoPalette) {
    SymbolRenderer renderer;
    EXPECT_FALSE(renderer.Refresh());
    EXPECT_EQ(renderer.CurrentPalette(), nullptr);
}

}  // namespace
}  // namespace Tavrik

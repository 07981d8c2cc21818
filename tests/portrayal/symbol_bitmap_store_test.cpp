// Symbol bitmaps shared between renderers: one renders a symbol, another takes a copy of it
// instead of rendering it again, and no renderer ever takes a bitmap made with other settings.
#include "portrayal/symbols/symbol_bitmap_store.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/portrayal/image_compare.h"
#include "tests/portrayal/symbol_fixture.h"
#include "ui/canvas/image.h"

namespace Tavrik {
namespace {

using testing::List;
using testing::MakePath;
using testing::Pen;
using testing::SamePixels;

class SharedSymbolBitmaps : public testing::SymbolFixture {
protected:
    void SetUp() override {
        SymbolFixture::SetUp();
        // A second scheme, whose red is another red.
        ASSERT_TRUE(library.GetColorTable().AddPalette(1, {{0, 0, 0, 255}, {200, 0, 0, 255}, {0, 200, 0, 255}}));
        bar = &AddPointSymbol("BAR", 10, 10, List(MakePath("ML\x01", {10, 10, 110, 10}, Pen("CHRED", 2))));
        renderer.ShareBitmapsThrough(&store);
    }

    static constexpr std::int32_t kBar = 0;
    Symbol* bar = nullptr;
    SymbolBitmapStore store;
};

TEST_F(SharedSymbolBitmaps, ARendererTakesACopyOfWhatAnotherRendered) {
    const CachedBitmap* first = renderer.DrawSymbol(kBar, 0, 0, 30);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->bitmap, nullptr);
    EXPECT_EQ(store.Size(), 1u);

    // Were the second renderer to render the symbol itself, the added stroke would show.
    bar->AddStroke(MakePath("ML\x01", {10, 10, 10, 110}, Pen("CHGRN", 2)));
    SymbolRenderer other;
    other.MatchSettings(renderer);
    const CachedBitmap* second = other.DrawSymbol(kBar, 0, 0, 30);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->bitmap, nullptr);
    EXPECT_EQ(second->box, first->box);
    EXPECT_TRUE(SamePixels(*second->bitmap, *first->bitmap));
    // Each renderer draws a bitmap of its own: none is drawn by two threads, nor the store's.
    EXPECT_NE(second->bitmap, first->bitmap);
    EXPECT_NE(second->bitmap, store.Find(other.BitmapSettings(), SymbolBitmapKind::kPointSymbol, 0x1E0000).bitmap);
    EXPECT_EQ(store.Size(), 1u);
}

// Whatever another renderer left, a renderer draws what it would draw alone.
TEST_F(SharedSymbolBitmaps, NoRendererTakesABitmapOfOtherSettings) {
    const struct {
        const char* what;
        std::function<void(SymbolRenderer&)> set;
    } cases[] = {
        {"symbol scale", [](SymbolRenderer& r) { r.SetSymbolScale(2.0f); }},
        {"pixel size", [](SymbolRenderer& r) { r.SetPixelSize(0.3f); }},
        {"palette", [](SymbolRenderer& r) { r.SelectPalette(1); }},
    };
    ASSERT_NE(renderer.DrawSymbol(kBar, 0, 0, 0), nullptr);
    for (const auto& change : cases) {
        SymbolRenderer alone;
        alone.MatchSettings(renderer);
        alone.ShareBitmapsThrough(nullptr);
        change.set(alone);
        SymbolRenderer sharing;
        sharing.MatchSettings(renderer);
        change.set(sharing);
        const CachedBitmap* expected = alone.DrawSymbol(kBar, 0, 0, 0);
        const CachedBitmap* actual = sharing.DrawSymbol(kBar, 0, 0, 0);
        ASSERT_NE(expected, nullptr) << change.what;
        ASSERT_NE(actual, nullptr) << change.what;
        EXPECT_EQ(actual->box, expected->box) << change.what;
        EXPECT_TRUE(SamePixels(*actual->bitmap, *expected->bitmap)) << change.what;
        // The store now holds the bitmaps of the new settings only.
        EXPECT_EQ(store.Size(), 1u) << change.what;
        EXPECT_EQ(store.Find(renderer.BitmapSettings(), SymbolBitmapKind::kPointSymbol, 0).bitmap, nullptr)
            << change.what;
    }
}

}  // namespace
}  // namespace Tavrik

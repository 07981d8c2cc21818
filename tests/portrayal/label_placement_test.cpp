// Placing label texts against the frame's label plane: the unshifted box, then one text height
// lower, then one higher; a text that fits none of them is dropped, as is one outside the view.
// Also the screen sizes from which areas and edges take labels, and where long texts wrap.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "portrayal/draw_lists/s57_draw_c.h"
#include "portrayal/frames/image_canvas.h"
#include "portrayal/frames/render_pass_state.h"
#include "portrayal/labels/text_style.h"
#include "portrayal/view/pixel_size.h"
#include "presentation/display_settings.h"
#include "presentation/instruction.h"
#include "presentation/instruction_text.h"
#include "tests/portrayal/symbol_fixture.h"

namespace Tavrik {
namespace {

// Sets the screen pixel size for one test and puts the previous one back.
class PixelSizeScope {
public:
    explicit PixelSizeScope(float millimetres) : previous_(g_pixelSizeMm) { g_pixelSizeMm = millimetres; }
    ~PixelSizeScope() { g_pixelSizeMm = previous_; }
    PixelSizeScope(const PixelSizeScope&) = delete;
    PixelSizeScope& operator=(const PixelSizeScope&) = delete;

private:
    float previous_;
};

IntRect BoundsOf(const std::vector<IntPoint>& points) {
    IntRect bounds{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const IntPoint& p : points) {
        bounds.minX = std::min(bounds.minX, p.x);
        bounds.minY = std::min(bounds.minY, p.y);
        bounds.maxX = std::max(bounds.maxX, p.x);
        bounds.maxY = std::max(bounds.maxY, p.y);
    }
    return bounds;
}

// Round a square of `side` pixels one and a half times: six sides, then the first side again.
std::vector<IntPoint> SquareWalk(std::int32_t side) {
    return {{0, 0}, {side, 0}, {side, side}, {0, side}, {0, 0}, {side, 0}, {side, side}, {0, side}};
}

TEST(LabelAnchors, AreaNeedsItsLargerSideAboveTheLabelExtent) {
    const PixelSizeScope pixels(0.2f);  // 15 mm of label extent are 75 pixels
    EXPECT_NEAR(LabelExtentPixels(), 75.0, 1e-3);
    const struct {
        IntRect bounds;
        bool labelled;
    } cases[] = {
        {{0, 0, 80, 20}, true},   // wide and low: one side suffices
        {{0, 0, 20, 80}, true},   // narrow and high
        {{0, 0, 70, 70}, false},  // larger in area, but neither side reaches the extent
        {{0, 0, 74, 74}, false},
        {{10, 10, 86, 11}, true},  // 76 pixels, just over the extent
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AreaTakesLabel(c.bounds), c.labelled)
            << c.bounds.maxX - c.bounds.minX << " x " << c.bounds.maxY - c.bounds.minY;
    }
}

TEST(LabelAnchors, EdgeNeedsAQuarterOfTheExtentAcrossAndTheWholeExtentAlong) {
    const PixelSizeScope pixels(0.2f);
    const struct {
        const char* name;
        std::vector<IntPoint> points;
        bool labelled;
    } cases[] = {
        {"straight 100", {{0, 0}, {100, 0}}, true},
        {"straight 74", {{0, 0}, {74, 0}}, false},
        {"straight 76", {{0, 0}, {76, 0}}, true},
        {"straight 60 at a slant", {{0, 0}, {36, 48}}, false},
        // 100 pixels long, but folded into a box of 15 x 15, under a quarter of the extent.
        {"100 folded into 15", [] { auto walk = SquareWalk(15); walk.back() = {5, 15}; return walk; }(), false},
        // 133 pixels folded into a box of 19 x 19, just over a quarter of the extent.
        {"133 folded into 19", SquareWalk(19), true},
    };
    for (const auto& c : cases) {
        const auto count = static_cast<std::int32_t>(c.points.size());
        EXPECT_EQ(EdgeTakesLabel(BoundsOf(c.points), c.points.data(), count), c.labelled) << c.name;
    }
}

class LabelPlacement : public testing::SymbolFixture {
protected:
    void SetUp() override {
        SymbolFixture::SetUp();
        ASSERT_TRUE(image.IsValid());
        image.GetCanvas().BeginDraw();
        style.Attach(&image.GetCanvas());
        previousStyle_ = g_textStyle;
        previousRenderer_ = g_symbolRenderer;
        g_textStyle = &style;
        g_symbolRenderer = &renderer;
        g_labelRect = IntRect{0, 0, 400, 400};
        g_labelPlane.Clear();
        text.color = 1;
    }
    void TearDown() override {
        image.GetCanvas().EndDraw();
        g_textStyle = previousStyle_;
        g_symbolRenderer = previousRenderer_;
        g_labelPlane.Clear();
    }

    ImageCanvas image{400};
    TextStyle style;
    InstTX text;

private:
    TextStyle* previousStyle_ = nullptr;
    SymbolRenderer* previousRenderer_ = nullptr;
};

TEST_F(LabelPlacement, ShiftsDownThenUpThenDrops) {
    ASSERT_TRUE(PlaceLabelText("Pier", 200, 200, text));
    ASSERT_TRUE(PlaceLabelText("Pier", 200, 200, text));
    ASSERT_TRUE(PlaceLabelText("Pier", 200, 200, text));
    EXPECT_FALSE(PlaceLabelText("Pier", 200, 200, text));
    ASSERT_EQ(g_labelPlane.Count(), 3);
    // The second box lies just below the first and the third just above it.
    g_labelPlane.Clear();
    ASSERT_TRUE(PlaceLabelText("Pier", 200, 200, text));
    Plane first = g_labelPlane;
    EXPECT_FALSE(first.IsFree(IntRect{200, 201, 202, 203}));
    ASSERT_TRUE(PlaceLabelText("Pier", 200, 200, text));
    ASSERT_TRUE(PlaceLabelText("Pier", 200, 200, text));
    // Far below and above the three boxes the plane is still free.
    EXPECT_TRUE(g_labelPlane.IsFree(IntRect{200, 300, 202, 302}));
    EXPECT_TRUE(g_labelPlane.IsFree(IntRect{200, 100, 202, 102}));
}

TEST_F(LabelPlacement, WrappedTextsBreakFromNineUnits) {
    const PixelSizeScope pixels(0.2f);
    const float previousWrap = g_displaySettings.wrapWidthMm;
    g_displaySettings.wrapWidthMm = 4.0f;  // 20 pixels: any text with a blank wraps there
    // The height of the ink the placed text leaves on a fresh image.
    auto inkHeight = [&](const std::string& label, bool wrap) {
        ImageCanvas fresh{400};
        EXPECT_TRUE(fresh.IsValid());
        fresh.GetCanvas().BeginDraw();
        style.Attach(&fresh.GetCanvas());
        g_labelPlane.Clear();
        text.wrap = wrap ? 1 : 0;
        EXPECT_TRUE(PlaceLabelText(label, 100, 100, text)) << label;
        fresh.GetCanvas().EndDraw();
        style.Attach(&image.GetCanvas());
        ImageLock lock;
        EXPECT_TRUE(lock.Lock(&fresh.GetImage()));
        PixelRect ink;
        EXPECT_TRUE(lock.FindContentBounds(Rgba{0, 0, 0, 0}, ink)) << label;
        return ink.bottom - ink.top;
    };
    const struct {
        std::string label;
        bool wrap;
        bool twoLines;
    } cases[] = {
        {"ABC EFGH", true, false},    // 8 units stay on one line although asked to wrap
        {"ABCD EFGH", true, true},    // 9 units wrap
        {"ABCD EFGH", false, false},  // not asked to wrap
        {"ABC D\xc3\x89" "FGH", true, true},  // units, not bytes: 9 units in 10 bytes
        {"AB D\xc3\x89" "FGH", true, false},  // 8 units in 9 bytes
    };
    for (const auto& c : cases) {
        const std::int32_t oneLine = inkHeight(c.label, false);
        const std::int32_t height = inkHeight(c.label, c.wrap);
        if (c.twoLines) {
            EXPECT_GT(height, oneLine * 3 / 2) << c.label;
        } else {
            EXPECT_EQ(height, oneLine) << c.label;
        }
    }
    g_displaySettings.wrapWidthMm = previousWrap;
}

// The style byte of a text instruction is 1 bold, 2 italic, 3 both. The S-52 text of a built-up
// area's name in the default source ('16120', weight 6) is bold and upright: the grammar reads no
// slant from CHARS, so only our own form makes italic texts.
TEST_F(LabelPlacement, TheStyleByteGivesBoldAndItalic) {
    const struct {
        const char* instruction;
        bool s52;  // else our own form
        bool bold;
        bool italic;
    } cases[] = {
        {"TX(OBJNAM,1,2,3,'16120',0,0,CHBLK,26)", true, true, false},
        {"TX(OBJNAM,3,2,2,'15110',1,0,CHBLK,26)", true, false, false},
        {"TX('Pier',10,1,2,1,2,0,0,0,0,CHBLK,CHBLK,26)", false, false, true},
        {"TX('Pier',10,1,2,1,3,0,0,0,0,CHBLK,CHBLK,26)", false, true, true},
    };
    for (const auto& c : cases) {
        InstList parsed;
        (c.s52 ? ParseSyminsInstructions : ParseInstructions)(c.instruction, parsed);
        ASSERT_EQ(parsed.size(), 1u) << c.instruction;
        g_labelPlane.Clear();
        ASSERT_TRUE(PlaceLabelText("Annapolis", 200, 200, static_cast<const InstTX&>(*parsed[0]))) << c.instruction;
        EXPECT_EQ(style.bold, c.bold) << c.instruction;
        EXPECT_EQ(style.italic, c.italic) << c.instruction;
    }
}

TEST_F(LabelPlacement, TextsOutsideTheViewAreNotPlaced) {
    EXPECT_FALSE(PlaceLabelText("Pier", 1000, 1000, text));
    EXPECT_EQ(g_labelPlane.Count(), 0);
}

}  // namespace
}  // namespace Tavrik

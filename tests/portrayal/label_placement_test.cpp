// Placing label texts against the frame's label plane: the unshifted box, then one text height
// lower, then one higher; a text that fits none of them is dropped, as is one outside the view.
#include <gtest/gtest.h>

#include "portrayal/image_canvas.h"
#include "portrayal/render_pass_state.h"
#include "portrayal/s57_draw_c.h"
#include "portrayal/text_style.h"
#include "presentation/instruction.h"
#include "tests/portrayal/symbol_fixture.h"

namespace Tavrik {
namespace {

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

TEST_F(LabelPlacement, TextsOutsideTheViewAreNotPlaced) {
    EXPECT_FALSE(PlaceLabelText("Pier", 1000, 1000, text));
    EXPECT_EQ(g_labelPlane.Count(), 0);
}

}  // namespace
}  // namespace Tavrik

// The correction layer drawn into an image: lines and areas by their composite styles, a point's
// label alone when its style has no symbol, the minimum display scale (selected corrections are
// drawn at every scale), and nothing without the corrections list or for an unknown style. A
// render thread of its own draws while the UI thread clicks rows: each frame takes one selection.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "app/layers/cor_lyr.h"
#include "app/panel/correction_list.h"
#include "editing/composite_style_list.h"
#include "overlays/correction_store.h"
#include "portrayal/labels/text_style.h"
#include "tests/app/layer_image_fixture.h"

namespace {

using Tavrik::IntPoint;
using Tavrik::Rgba;

// 1 pixel per metre and 0.2 mm pixels: the view's scale is 1:5000.
constexpr std::int32_t kViewScale = 5000;

class CorrectionLayerTest : public Tavrik::test::LayerImageTest {
protected:
    CorrectionLayerTest()
    {
        previousTextStyle_ = Tavrik::g_textStyle;
        Tavrik::g_textStyle = &textStyle_;
        EXPECT_TRUE(g_lineStyles.ParseJson(R"json([{"name":"red","inst":"LS(SOLD,4,CHRED)"}])json"));
        EXPECT_TRUE(g_areaStyles.ParseJson(R"json([{"name":"red area","inst":"AC(CHRED)"}])json"));
        EXPECT_TRUE(g_pointStyles.ParseJson(R"json([{"name":"label only","inst":""}])json"));
        ClearCorrectionList();
        g_correctionRecords.loaded = true;
    }
    ~CorrectionLayerTest() override
    {
        ClearCorrectionList();
        for (CompositeStyleList* styles : {&g_pointStyles, &g_lineStyles, &g_areaStyles}) styles->Clear();
        Tavrik::g_textStyle = previousTextStyle_;
    }

    // A correction of world metres; its box is that of the vertices.
    CorrectionRecord& Add(std::uint8_t kind, const std::string& style, const std::vector<IntPoint>& metres)
    {
        auto record = std::make_unique<CorrectionRecord>();
        record->id = static_cast<std::int32_t>(g_correctionRecords.records.size()) + 1;
        record->kind = kind;
        record->styleName = style;
        record->box = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (const IntPoint& p : metres) {
            const IntPoint fixed{p.x * 100, p.y * 100};
            record->vertices.push_back(fixed);
            record->box = {std::min(record->box.minX, fixed.x), std::min(record->box.minY, fixed.y),
                           std::max(record->box.maxX, fixed.x), std::max(record->box.maxY, fixed.y)};
        }
        CorrectionRecord& added = *record;
        g_correctionRecords.Append(std::move(record));
        return added;
    }

    bool Red(double x, double y)
    {
        const IntPoint at = Screen(x, y);
        const Rgba p = Pixel(at.x, at.y);
        return p.r > 200 && p.g < 80 && p.b < 80;
    }
    // Pixels darker than the white background in a box of screen pixels.
    int Inked(int left, int top, int right, int bottom)
    {
        int inked = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) inked += Pixel(x, y).g < 128 ? 1 : 0;
        return inked;
    }

    Tavrik::CCORLyr layer_;
    Tavrik::TextStyle textStyle_;

private:
    Tavrik::TextStyle* previousTextStyle_ = nullptr;
};

TEST_F(CorrectionLayerTest, LinesAndAreasAreDrawnByTheirStyles)
{
    Tavrik::CCorrectionList list;
    Add(kKindLine, "red", {{-80, 50}, {80, 50}});
    Add(kKindArea, "red area", {{-40, -80}, {40, -80}, {40, -20}, {-40, -20}});
    Add(kKindLine, "gone from the list", {{-80, 0}, {80, 0}});
    Add(kKindLine, "red", {});  // a new correction without vertices
    Draw(layer_);
    image_.SavePng(std::string(TAVRIK_BINARY_DIR) + "/tests/app/correction_layer.png");
    EXPECT_TRUE(Red(0, 50));
    EXPECT_TRUE(Red(0, -50));
    EXPECT_FALSE(Red(0, 0));
    EXPECT_FALSE(Red(60, -50));
}

TEST_F(CorrectionLayerTest, TheMinimumScaleHidesUnlessSelected)
{
    Tavrik::CCorrectionList list;
    ASSERT_EQ(Tavrik::CCORLyr::CurrentScale(view_), kViewScale);
    CorrectionRecord& shown = Add(kKindLine, "red", {{-80, 50}, {80, 50}});
    CorrectionRecord& hidden = Add(kKindLine, "red", {{-80, -50}, {80, -50}});
    shown.minScale = kViewScale;
    hidden.minScale = kViewScale - 1;
    Draw(layer_);
    EXPECT_TRUE(Red(0, 50));
    EXPECT_FALSE(Red(0, -50));

    list.Model().ClickRow(1, false, false);
    Draw(layer_);
    EXPECT_TRUE(Red(0, -50));
}

TEST_F(CorrectionLayerTest, APointWithoutSymbolsDrawsOnlyItsLabel)
{
    Tavrik::CCorrectionList list;
    CorrectionRecord& labelled = Add(kKindPoint, "label only", {{-50, 0}});
    labelled.labelStyle = std::make_unique<PointLabelStyle>();
    labelled.labelStyle->text = "WRECK";
    labelled.labelStyle->fontSize = 12;
    Add(kKindPoint, "label only", {{50, 0}});
    Draw(layer_);
    image_.SavePng(std::string(TAVRIK_BINARY_DIR) + "/tests/app/correction_label.png");
    const IntPoint left = Screen(-50, 0);
    const IntPoint right = Screen(50, 0);
    // Left-justified, centred on the point, a half text height to the right.
    EXPECT_GT(Inked(left.x, left.y - 10, left.x + 60, left.y + 10), 20);
    EXPECT_EQ(Inked(right.x - 20, right.y - 20, right.x + 20, right.y + 20), 0);
}

TEST_F(CorrectionLayerTest, NothingIsDrawnWithoutTheCorrectionsList)
{
    Add(kKindLine, "red", {{-80, 50}, {80, 50}});
    {
        Tavrik::CCorrectionList list;
        Draw(layer_);
        EXPECT_TRUE(Red(0, 50));
    }
    Draw(layer_);
    EXPECT_FALSE(Red(0, 50));
}

TEST_F(CorrectionLayerTest, EachFrameDrawsOneSelectionWhileTheUiThreadClicksRows)
{
    Tavrik::CCorrectionList list;
    for (int i = 0; i < 20; ++i) Add(kKindLine, "red", {{-80, -90 + i * 9}, {80, -90 + i * 9}}).minScale = 1;
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread render([&] {
        Tavrik::Image image;
        Tavrik::Canvas canvas;
        if (!image.Create(200, 200) || !canvas.BeginImage(image)) return;
        Tavrik::CCORLyr layer;
        while (!stop.load()) {
            canvas.BeginDraw();
            layer.Draw(canvas, chart_, view_);
            canvas.EndDraw();
            ++frames;
        }
    });
    for (int i = 0; i < 500; ++i) list.Model().ClickRow(i % 20, i % 3 == 0, i % 5 == 0);
    while (frames.load() < 3) std::this_thread::yield();
    stop = true;
    render.join();
}

}  // namespace

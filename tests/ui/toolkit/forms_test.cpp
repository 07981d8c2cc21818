// The generic forms: the confirmation form's layout, its three closing taps, one form at a time,
// the message wrapping, and the title bar's buttons.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/ui/canvas/pixel_canvas.h"
#include "tests/ui/toolkit/toolkit_fixture.h"
#include "ui/toolkit/confirm_form.h"
#include "ui/toolkit/pixel_size.h"

namespace Tavrik::testing {
namespace {

// A host of 400 × 300 px at 0.25 mm per pixel: the form is 240 × 140 px at (80, 65).
class ConfirmFormTest : public ToolkitTest {
protected:
    ConfirmForm* Show()
    {
        auto form = std::make_unique<ConfirmForm>();
        ConfirmForm* raw = form.get();
        raw->titleView->caption = u"删除";
        raw->messageView->text = u" 删除这条航线？";
        raw->onConfirm = [this, raw] {
            // The form is still up while its confirm callback runs.
            EXPECT_EQ(host.FindView(uiHost::kFirstModalId)->ChildAt(0), raw);
            log.push_back("confirm");
        };
        EXPECT_TRUE(host.ShowForm(std::move(form)));
        return raw;
    }

    std::vector<std::string> log;
};

TEST_F(ConfirmFormTest, ViewsArePlacedInMillimetres)
{
    ConfirmForm* form = Show();
    EXPECT_EQ(form->frame, (RectF{80, 65, 320, 205}));
    struct Expected {
        std::uint32_t id;
        RectF frame;  // in the form's own pack
    };
    const Expected expected[] = {
        {UI::FormTitle::kTitleId, {0, 0, 240, 32}},
        {UI::FormTitle::kCloseId, {208, 0, 240, 32}},
        {ConfirmForm::kMessageId, {8, 52, 232, 88}},
        {ConfirmForm::kCancelId, {174, 104, 218, 128}},
        {ConfirmForm::kConfirmId, {120, 104, 166, 128}},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.id);
        const uiView* view = form->nested.FindView(e.id);
        ASSERT_NE(view, nullptr);
        EXPECT_NEAR(view->frame.left, e.frame.left, 1e-3);
        EXPECT_NEAR(view->frame.top, e.frame.top, 1e-3);
        EXPECT_NEAR(view->frame.right, e.frame.right, 1e-3);
        EXPECT_NEAR(view->frame.bottom, e.frame.bottom, 1e-3);
    }
    EXPECT_EQ(form->nested.FindView(UI::FormTitle::kBackId), nullptr);
}

TEST_F(ConfirmFormTest, EachClosingTapRemovesTheFormAfterItsHandler)
{
    struct Case {
        const char* name;
        float x;
        float y;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"confirm", 223, 181, {"confirm"}},
        {"cancel", 276, 181, {}},
        {"close cross", 304, 81, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        Show();
        Run(600);
        Tap(c.x, c.y);
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(host.FindView(uiHost::kFirstModalId), nullptr);
        EXPECT_EQ(host.nextModalId, uiHost::kFirstModalId);
        EXPECT_EQ(host.tracked == nullptr || host.tracked->pack == &host, true);
        Run(600);  // the timer and the hover find no trace of the form
        host.OnMouseMove(c.x, c.y);
    }
}

TEST_F(ConfirmFormTest, SecondFormWhileOneIsShownIsRefused)
{
    Show();
    auto second = std::make_unique<ConfirmForm>();
    EXPECT_FALSE(host.ShowForm(std::move(second)));
    EXPECT_EQ(host.nextModalId, uiHost::kFirstModalId + 1);
    Tap(276, 181);
    EXPECT_EQ(host.nextModalId, uiHost::kFirstModalId);
    EXPECT_TRUE(host.root.children.empty());
}

TEST_F(ConfirmFormTest, TitleButtonsFollowTheFlags)
{
    UI::FormTitle* title = Show()->titleView;
    title->heightMm = 10;
    title->backVisible = true;
    title->closeVisible = false;
    bool back = false;
    title->onBack = [&back] { back = true; };
    title->BuildButtons();
    host.Layout();
    uiPack& nested = *title->pack;
    EXPECT_EQ(nested.FindView(UI::FormTitle::kCloseId), nullptr);
    const uiView* backButton = nested.FindView(UI::FormTitle::kBackId);
    ASSERT_NE(backButton, nullptr);
    EXPECT_FLOAT_EQ(backButton->frame.Width(), 32);  // 8 mm whatever the title's height
    title->closeVisible = true;
    title->BuildButtons();
    host.Layout();
    EXPECT_FLOAT_EQ(nested.FindView(UI::FormTitle::kCloseId)->frame.Width(), 40);  // the height: 10 mm
    Tap(80 + 16, 65 + 16);
    EXPECT_TRUE(back);
    title->onBack = nullptr;
}

// Message wrapping, on a canvas of its own.
class MessageWrapTest : public ::testing::Test {
protected:
    // Paints `text` in a message view `width` px wide and 40 px high; the ink's box.
    PixelRect Wrap(const std::u16string& text, float width)
    {
        PixelCanvas pixels(300, 200);
        UI::TextView view;
        view.text = text;
        view.frame = RectF{0, 0, width, 40};
        ConfirmForm::PaintMessage(view, &pixels.canvas);
        return pixels.Ink();
    }

    // The box of `text` in the message font, measured as the wrapping does.
    static RectF Measure(const std::u16string& text)
    {
        PixelCanvas pixels(10, 10);
        pixels.canvas.SetFont(UI::kFontFamily, 0.35f * 40, false, false);
        return pixels.canvas.MeasureText(0, 0, text);
    }
};

TEST_F(MessageWrapTest, BreaksBeforeTheUnitThatOverflows)
{
    const std::u16string text = u"确定取消确定";
    const float width = Measure(text).Width();
    const float lineHeight = Measure(text).Height();
    const PixelRect oneLine = Wrap(text, width);
    const PixelRect twoLines = Wrap(text, width - 1);
    EXPECT_LT(static_cast<float>(oneLine.bottom - oneLine.top), lineHeight);
    EXPECT_GT(static_cast<float>(twoLines.bottom - twoLines.top), lineHeight);
    // The second line holds only the last unit: it is no wider than one character.
    EXPECT_LE(twoLines.right - twoLines.left, oneLine.right - oneLine.left);
    EXPECT_EQ(Wrap(u"", 100), (PixelRect{}));
    const PixelRect single = Wrap(u"确", 100);
    EXPECT_GT(single.right, single.left);
}

TEST_F(MessageWrapTest, NarrowViewDrawsEveryUnitOnSomeLine)
{
    // Three units per line at most: nine units make three lines, none lost at the end.
    const std::u16string text = u"一二三四五六七八九";
    const RectF threeWide = Measure(u"一二三");
    const PixelRect ink = Wrap(text, threeWide.Width() + 0.5f);
    EXPECT_GT(static_cast<float>(ink.bottom - ink.top), threeWide.Height() * 2);
    EXPECT_LE(static_cast<float>(ink.right), threeWide.Width() + 2);
}

TEST(TextViewTest, CornerRadiusIsOneMillimetreAtConstruction)
{
    const float saved = g_pixelSizeMm;
    g_pixelSizeMm = 0.25f;
    UI::TextView view;
    EXPECT_FLOAT_EQ(view.cornerRadiusX, 4);
    EXPECT_FLOAT_EQ(view.cornerRadiusY, 4);
    g_pixelSizeMm = saved;
}

TEST(TextViewTest, ZeroColoursDrawOnlyTheText)
{
    PixelCanvas pixels(120, 40);
    UI::TextView view;
    view.frame = RectF{0, 0, 120, 40};
    ASSERT_TRUE(static_cast<bool>(view.OnPaint));
    view.OnPaint(view, &pixels.canvas);
    EXPECT_EQ(pixels.Ink(), (PixelRect{}));  // no text, no colours: nothing
    view.text = u"确定";
    view.textColor = Rgba{255, 255, 255, 255};
    view.OnPaint(view, &pixels.canvas);
    const PixelRect ink = pixels.Ink();
    EXPECT_GT(ink.left, 30);  // centred, away from the frame's edges
    EXPECT_LT(ink.right, 90);
    EXPECT_TRUE(pixels.Blank(1, 1));
}

}  // namespace
}  // namespace Tavrik::testing

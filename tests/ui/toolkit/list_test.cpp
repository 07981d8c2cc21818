// Lists over a counting model: packs only for the rows on screen, scrolling by code, wheel, drag
// and fling, and the scroll bar beside them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/ui/canvas/pixel_canvas.h"
#include "tests/ui/toolkit/counting_model.h"
#include "tests/ui/toolkit/toolkit_fixture.h"
#include "ui/toolkit/ui_scroll_bar.h"

namespace Tavrik::testing {
namespace {

// A vertical list of 20-pixel rows (5 mm) filling a host of 400 × `height` pixels, with a scroll
// bar of 4 mm along its right edge.
class ListTest : public ToolkitTest {
protected:
    static constexpr float kRowHeight = 20;

    void Build(std::int32_t rows, float height = 300)
    {
        host.root.frame = RectF{0, 0, 400, height};
        model = std::make_unique<CountingModel>(rows, kRowHeight);
        auto view = std::make_unique<uiList>();
        view->id = 10;
        view->SetX(uiRule::Relative(0, 0, 0)).SetWidth(uiRule::Relative(1, 1, 0, kUnitMm, -4));
        view->SetY(uiRule::Relative(0, 0, 0)).SetHeight(uiRule::Relative(1, 1, 0));
        view->indicatorColor = Rgba{100, 100, 100, 200};
        list = view.get();
        ASSERT_TRUE(host.root.Adopt(std::move(view)));
        auto barView = std::make_unique<uiScrollBar>(list);
        barView->id = 11;
        barView->SetX(uiRule::Relative(0, 1, 10)).SetWidth(uiRule::Relative(1, 1, 0));
        barView->SetY(uiRule::Relative(0, 0, 0)).SetHeight(uiRule::Relative(1, 1, 0));
        bar = barView.get();
        ASSERT_TRUE(host.root.Adopt(std::move(barView)));
        ASSERT_EQ(host.Layout(), 0u);
        list->SetModel(model.get());
    }

    ~ListTest() override { host.RemoveView(0, true); }  // the rows go back before the model goes

    // Every shown pack is the model's, for consecutive rows from `firstRow`, placed on screen.
    void ExpectRowsConsistent()
    {
        ASSERT_FALSE(list->rows.empty());
        for (std::size_t i = 0; i < list->rows.size(); ++i) {
            const uiPack* row = list->rows[i];
            const std::uint32_t index = list->firstRow + static_cast<std::uint32_t>(i);
            ASSERT_EQ(model->indexOf.at(row), index);
            EXPECT_NEAR(row->offset.y, list->rowOffsets[index] - list->position, 1e-3);
            EXPECT_EQ(row->host, &host);
        }
        EXPECT_LE(list->rowOffsets[list->firstRow], list->position);
        EXPECT_EQ(model->live, static_cast<std::int32_t>(list->rows.size()));
    }

    std::unique_ptr<CountingModel> model;
    uiList* list = nullptr;
    uiScrollBar* bar = nullptr;
};

TEST_F(ListTest, HundredThousandRowsScrollEndToEndWithPacksOnlyOnScreen)
{
    Build(100'000);
    EXPECT_FLOAT_EQ(list->contentLength, 2'000'000);
    EXPECT_EQ(list->rows.size(), 15u);  // 300 px of 20 px rows
    const float end = list->MaxPosition();
    // Steps of an odd length so that rows straddle both edges.
    for (float target = 0; target < end; target += 293.7f) {
        list->ScrollTo(target, false);
        ExpectRowsConsistent();
        if (HasFatalFailure()) {
            return;
        }
    }
    list->ScrollTo(end + 1000, false);
    EXPECT_FLOAT_EQ(list->position, end);
    ExpectRowsConsistent();
    EXPECT_EQ(list->firstRow + list->rows.size(), 100'000u);
    // Back to the start by the bar: a drag from the thumb to the top.
    bar->Update();
    const float thumbMiddle = (bar->thumbStart + bar->thumbEnd) / 2;
    host.OnLeftDown(395, thumbMiddle);
    for (float y = thumbMiddle; y > -50; y -= 25) {
        clocks.Advance(10);
        host.OnMouseMove(395, y);
    }
    host.OnLeftUp(395, -50);
    EXPECT_FLOAT_EQ(list->position, 0);
    ExpectRowsConsistent();
    EXPECT_LE(model->maxLive, 16);
    EXPECT_LE(model->Created(), 17u);
}

TEST_F(ListTest, TinyScrollsNeedForce)
{
    Build(100);
    list->ScrollTo(1e-7f, false);
    EXPECT_EQ(list->position, 0);
    list->ScrollTo(1e-7f, true);
    EXPECT_FLOAT_EQ(list->position, 1e-7f);
}

TEST_F(ListTest, OnlyACrossExtentChangeAsksForRowSizesAgain)
{
    Build(100);
    const std::int64_t calls = model->rowSizeCalls;
    host.root.frame = RectF{0, 0, 400, 200};
    ASSERT_EQ(host.Layout(), 0u);
    EXPECT_EQ(model->rowSizeCalls, calls);
    EXPECT_EQ(list->rows.size(), 10u);
    host.root.frame = RectF{0, 0, 300, 200};
    ASSERT_EQ(host.Layout(), 0u);
    EXPECT_EQ(model->rowSizeCalls, calls + 100);
    ExpectRowsConsistent();
}

TEST_F(ListTest, ShortContentNeitherScrollsNorTakesWheelOrDrag)
{
    Build(5);
    EXPECT_FALSE(list->HandlesWheel());
    EXPECT_EQ(list->DragDirections(), 0);
    host.OnWheel(100, 50, -120);
    host.OnLeftDown(100, 50);
    host.OnMouseMove(100, 10);
    host.OnLeftUp(100, 10);
    EXPECT_EQ(list->position, 0);
    bar->Update();
    EXPECT_GE(bar->thumbStart, bar->thumbEnd);  // no thumb
}

TEST_F(ListTest, WheelNotchStepsATenthThenGlides160Millimetres)
{
    // A viewport of 200 mm: 800 px.
    Build(1000, 800);
    host.OnWheel(100, 100, -120);
    EXPECT_FLOAT_EQ(list->position, 80);  // 20 mm at once
    ASSERT_NE(list->tween, nullptr);
    EXPECT_FLOAT_EQ(list->tween->to, 80 + 640);
    EXPECT_FLOAT_EQ(list->tween->duration, 1.6f);
    EXPECT_TRUE(list->IndicatorVisible());
    Run(800);
    EXPECT_GT(list->position, 80 + 500);  // ease-out: most of the way at half time
    Run(900);
    EXPECT_FLOAT_EQ(list->position, 720);
    EXPECT_EQ(list->tween, nullptr);
    // The indicator goes 500 ms after the movement ends.
    Run(400);
    EXPECT_EQ(list->indicatorShown, 1);
    host.redraw = 0;
    Run(200);
    EXPECT_EQ(list->indicatorShown, 0);
    EXPECT_EQ(host.redraw, 1);
    // Turned away from the user, back up; the glide stops at the top.
    host.OnWheel(100, 100, 120);
    EXPECT_FLOAT_EQ(list->position, 640);
    Run(2000);
    EXPECT_FLOAT_EQ(list->position, 0);
    ExpectRowsConsistent();
}

TEST_F(ListTest, FlingGlidesForEightHundredMillisecondsAtAtMostOneMillimetrePerMillisecond)
{
    struct Case {
        const char* name;
        float pixelsPerMs;  // pointer speed upwards
        int moves;          // 10 ms apart
        float travel;       // expected glide distance in pixels
    };
    // Ten equal moves 10 ms apart: the tracker divides the ten deltas by the 90 ms between the
    // first and the last. At 4 px per mm, 2 mm/ms is clamped to 1 mm/ms = 4 px/ms, 800 ms of it
    // = 3200 px; 0.5 mm/ms measures 2 × 10 / 9 px/ms and glides 800 ms of that; 0.05 mm/ms is
    // below the 0.1 mm/ms threshold once the move that crossed the drag threshold (a delta of
    // 3 mm in one sample) is more than 500 ms old.
    const Case cases[] = {
        {"2 mm/ms", 8, 10, 3200}, {"0.5 mm/ms", 2, 10, 2.0f * 10 / 9 * 800}, {"0.05 mm/ms", 0.2f, 60, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.RemoveView(0, true);
        Build(1000);
        list->ScrollTo(5000, false);
        host.OnLeftDown(100, 250);
        float y = 250;
        for (int i = 0; i < c.moves; ++i) {
            clocks.Advance(10);
            host.OnMouseMove(100, y -= c.pixelsPerMs * 10);
        }
        host.OnLeftUp(100, y);
        const float released = list->position;
        EXPECT_NEAR(released, 5000 + (250 - y), 1e-2);
        if (c.travel == 0) {
            EXPECT_EQ(list->tween, nullptr);
            continue;
        }
        ASSERT_NE(list->tween, nullptr);
        EXPECT_NEAR(list->tween->to, released + c.travel, 1e-2);
        Run(3000);
        EXPECT_NEAR(list->position, released + c.travel, 1e-2);
    }
}

TEST_F(ListTest, FlingStopsAtTheEnd)
{
    Build(200);  // 4000 px of content, 3700 px of travel
    list->ScrollTo(3500, false);
    host.OnLeftDown(100, 250);
    for (int i = 1; i <= 10; ++i) {
        clocks.Advance(10);
        host.OnMouseMove(100, 250 - 8.0f * static_cast<float>(i));
    }
    host.OnLeftUp(100, 170);
    Run(3000);
    EXPECT_FLOAT_EQ(list->position, list->MaxPosition());
    EXPECT_EQ(list->tween, nullptr);
}

TEST_F(ListTest, TouchingAGlidingListStopsItWithoutClickingARow)
{
    Build(1000);
    list->ScrollTo(100, false);
    host.OnWheel(100, 100, -120);
    Run(100);
    ASSERT_NE(list->tween, nullptr);
    Tap(100, 100, 20);
    const float stopped = list->position;
    EXPECT_EQ(list->tween, nullptr);
    EXPECT_TRUE(model->clicked.empty());
    Run(500);
    EXPECT_EQ(list->position, stopped);
    Tap(100, 110);  // a still list passes the tap to the row: (100 + 110 − position) / 20
    ASSERT_EQ(model->clicked.size(), 1u);
    EXPECT_EQ(model->clicked[0], static_cast<std::uint32_t>((110 + stopped) / kRowHeight));
}

TEST_F(ListTest, ScrollBarPagesByOneThumbAndStopsAtTheEdges)
{
    Build(30);  // 600 px of content in 300: a thumb of half the bar
    bar->Update();
    EXPECT_FLOAT_EQ(bar->thumbStart, 0);
    EXPECT_FLOAT_EQ(bar->thumbEnd, 150);
    Tap(395, 250);  // below the thumb
    EXPECT_FLOAT_EQ(list->position, 300);
    Run(600);
    Tap(395, 250);  // the thumb is already at the end
    EXPECT_FLOAT_EQ(list->position, 300);
    Run(600);
    Tap(395, 20);  // above it
    EXPECT_FLOAT_EQ(list->position, 0);
    // A drag that starts on the track outside the thumb does nothing.
    Run(600);
    host.OnLeftDown(395, 200);
    host.OnMouseMove(395, 260);
    host.OnLeftUp(395, 260);
    EXPECT_FLOAT_EQ(list->position, 0);
    // One that starts on the thumb's border moves it: 30 px of thumb is 60 px of list.
    host.OnLeftDown(395, 150);
    host.OnMouseMove(395, 170);
    host.OnMouseMove(395, 180);
    host.OnLeftUp(395, 180);
    EXPECT_FLOAT_EQ(list->position, 60);
}

TEST_F(ListTest, ScrollBarThumbKeepsThreeMillimetres)
{
    Build(16);  // 320 px of content in 300: the thumb would be 281 px; fine
    bar->Update();
    EXPECT_NEAR(bar->thumbEnd - bar->thumbStart, 300.0f * 300 / 320, 1e-3);
    host.RemoveView(0, true);
    Build(100'000);
    list->ScrollTo(list->MaxPosition(), false);
    bar->Update();
    EXPECT_FLOAT_EQ(bar->thumbEnd, 300);
    EXPECT_FLOAT_EQ(bar->thumbStart, 300 - 12);  // 3 mm at 4 px per mm
    // A tap inside a lengthened thumb scrolls to the thumb's start.
    Tap(395, 295);
    EXPECT_NEAR(list->position, 288.0f * 2'000'000 / 300, 1);
    host.RemoveView(0, true);
    Build(15);  // exactly the bar's length: no thumb
    bar->Update();
    EXPECT_EQ(bar->thumbStart, bar->thumbEnd);
}

TEST_F(ListTest, MarkedRowsAreStrokesAcrossTheBar)
{
    Build(100);  // 2000 px of content on a bar of 300 px from x = 384
    bar->SetMarkedRows({50, 500});  // row 50 starts at 1000 px: 150 px down; 500 is past the end
    PixelCanvas pixels(400, 300);
    host.Paint(&pixels.canvas);
    const auto bluish = [](Rgba c) { return c.b > c.r + 60; };
    EXPECT_TRUE(bluish(pixels.At(386, 150)));
    EXPECT_TRUE(bluish(pixels.At(386, 1)));  // drawn at the bar's start
    const Rgba track = pixels.At(386, 100);
    EXPECT_FALSE(bluish(track));
    EXPECT_GT(track.a, 200);
}

TEST_F(ListTest, MarkedRowsAreCopied)
{
    Build(100);
    std::set<std::uint32_t> marks{3, 50, 500};
    bar->SetMarkedRows(marks);
    marks.clear();
    EXPECT_EQ(bar->markedRows, (std::set<std::uint32_t>{3, 50, 500}));
    bar->SetMarkedRows(bar->markedRows);
    EXPECT_EQ(bar->markedRows.size(), 3u);
}

}  // namespace
}  // namespace Tavrik::testing

// The host's gestures, scripted against clocks that move only when the test says: taps, double
// taps, long presses, drag thresholds, drag velocity, hover and press looks, modal layers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/ui/toolkit/toolkit_fixture.h"
#include "ui/toolkit/ui_form.h"

namespace Tavrik::testing {
namespace {

class HostGestureTest : public ToolkitTest {
protected:
    // A view that logs its pointer handlers by name.
    uiView* AddLoggingView(float left, float top, float right, float bottom, const std::string& name)
    {
        uiView* view = AddBox(left, top, right, bottom);
        view->OnMouseDown = [this, name](uiView&, float, float) { log.push_back(name + " down"); };
        view->OnMouseUp = [this, name](uiView&, float, float) { log.push_back(name + " up"); };
        view->OnClick = [this, name](uiView&, float, float) { log.push_back(name + " click"); };
        view->OnDoubleClick = [this, name](uiView&, float, float) { log.push_back(name + " double"); };
        return view;
    }

    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(HostGestureTest, ClickNeedsPressAndReleaseOnTheSameView)
{
    AddLoggingView(0, 0, 100, 100, "a");
    AddLoggingView(200, 0, 300, 100, "b");
    ASSERT_EQ(host.Layout(), 0u);
    Tap(50, 50);
    EXPECT_EQ(log, (Log{"a down", "a up", "a click"}));
    log.clear();
    host.OnLeftDown(50, 50);
    host.OnMouseMove(250, 50);
    host.OnLeftUp(250, 50);
    EXPECT_EQ(log, (Log{"a down", "b up"}));
}

TEST_F(HostGestureTest, BeforeTheFirstButtonThereIsNoPointer)
{
    AddLoggingView(0, 0, 100, 100, "a");
    ASSERT_EQ(host.Layout(), 0u);
    uiPoint point;
    EXPECT_FALSE(host.CurrentPointer(point));
    host.OnMouseMove(50, 50);
    EXPECT_FALSE(host.CurrentPointer(point));
    EXPECT_EQ(host.tap.view, nullptr);
    EXPECT_EQ(host.dragRecogniser.armed, 0);
    EXPECT_EQ(host.pointerState, uiHost::kHover);  // hover needs no button
}

TEST_F(HostGestureTest, DoubleTapWithinTimeAndDistance)
{
    struct Case {
        std::string name;
        std::int64_t gapMs;  // from the first release to the second press
        float secondX;       // the first tap is at x = 100
        Log expected;
    };
    const std::vector<Case> cases = {
        {"quick, same place", 100, 100, {"a click", "a click", "a double"}},
        {"quick, 5.9 mm away", 100, 123.6f, {"a click", "a click", "a double"}},
        {"quick, 6.1 mm away", 100, 124.4f, {"a click", "a click"}},
        {"second tap after 520 ms", 420, 100, {"a click", "a click"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.RemoveView(0, true);
        log.clear();
        uiView* view = AddLoggingView(0, 0, 300, 200, "a");
        view->OnMouseDown = nullptr;
        view->OnMouseUp = nullptr;
        ASSERT_EQ(host.Layout(), 0u);
        Tap(100, 100, 50);
        Run(c.gapMs);
        Tap(c.secondX, 100, 50);
        EXPECT_EQ(log, c.expected);
        Run(600);
    }
}

// The chart window keeps the second press of a double click from the host (it is no tap): the
// release that follows still completes the double tap, and only the first click is a click.
TEST_F(HostGestureTest, ADoubleTapWithoutItsSecondPressIsOneClickAndADoubleClick)
{
    AddLoggingView(0, 0, 300, 200, "a");
    ASSERT_EQ(host.Layout(), 0u);
    Tap(100, 100);
    Run(100);
    host.OnLeftUp(100, 100);
    EXPECT_EQ(log, (Log{"a down", "a up", "a click", "a up", "a double"}));
}

TEST_F(HostGestureTest, LongPressFiresWhileHeldAndSwallowsTheClick)
{
    uiView* view = AddLoggingView(0, 0, 100, 100, "a");
    view->OnLongPress = [this](uiView&, float, float) { log.push_back("a long"); };
    ASSERT_EQ(host.Layout(), 0u);
    Tap(50, 50, 480);
    EXPECT_EQ(log, (Log{"a down", "a up", "a click"}));
    log.clear();
    Run(600);
    host.OnLeftDown(50, 50);
    Run(490);
    EXPECT_EQ(log, (Log{"a down"}));
    Run(20);
    EXPECT_EQ(log, (Log{"a down", "a long"}));
    host.OnLeftUp(50, 50);
    EXPECT_EQ(log, (Log{"a down", "a long", "a up"}));
}

// A view that accepts drags along y only, as a vertical list does.
class VerticalDragView : public uiView {
public:
    std::int32_t DragDirections() const override { return IsShown() && OnDrag ? kDragVertical : 0; }
};

TEST_F(HostGestureTest, DragStartsStrictlyBeyondThreeMillimetresOnAnAcceptedAxis)
{
    struct Case {
        std::string name;
        float dx;  // pixels, 4 per millimetre
        float dy;
        bool drags;
    };
    const std::vector<Case> cases = {
        {"2.9 mm along y", 0, 11.6f, false},
        {"3.1 mm along y", 0, 12.4f, true},
        {"3.1 mm along x on a vertical view", 12.4f, 0, false},
        {"3.1 mm along both", 12.4f, 12.4f, true},
        {"3.1 mm up", 0, -12.4f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.RemoveView(0, true);
        auto view = MakeBox<VerticalDragView>(0, 0, 400, 300);
        std::vector<std::uint32_t> phases;
        view->OnDrag = [&phases](uiView&, std::uint32_t phase, const uiDragData&) { phases.push_back(phase); };
        bool clicked = false;
        view->OnClick = [&clicked](uiView&, float, float) { clicked = true; };
        ASSERT_TRUE(host.root.Adopt(std::move(view)));
        ASSERT_EQ(host.Layout(), 0u);
        host.OnLeftDown(200, 150);
        clocks.Advance(10);
        host.OnMouseMove(200 + c.dx / 2, 150 + c.dy / 2);
        clocks.Advance(10);
        host.OnMouseMove(200 + c.dx, 150 + c.dy);
        EXPECT_EQ(host.pointerState == uiHost::kDragging, c.drags);
        clocks.Advance(10);
        host.OnLeftUp(200 + c.dx, 150 + c.dy);
        const std::vector<std::uint32_t> expected = c.drags ? std::vector<std::uint32_t>{0, 2}
                                                            : std::vector<std::uint32_t>{};
        EXPECT_EQ(phases, expected);
        EXPECT_EQ(clicked, !c.drags);  // a drag never ends in a click
        EXPECT_EQ(host.pointerState, uiHost::kHover);
        host.RemoveView(0, true);  // before the phase log goes
    }
}

TEST_F(HostGestureTest, DragVelocityIsMeasuredFromTheLastReversalAndHalfSecond)
{
    uiView* view = AddBox(0, 0, 400, 300);
    uiDragData last;
    std::vector<std::uint32_t> phases;
    view->OnDrag = [&](uiView&, std::uint32_t phase, const uiDragData& drag) {
        phases.push_back(phase);
        last = drag;
    };
    ASSERT_EQ(host.Layout(), 0u);
    // 20 px right every 10 ms, then back left at 10 px every 10 ms for 50 ms.
    host.OnLeftDown(100, 100);
    float x = 100;
    for (int i = 0; i < 5; ++i) {
        clocks.Advance(10);
        host.OnMouseMove(x += 20, 100);
    }
    for (int i = 0; i < 5; ++i) {
        clocks.Advance(10);
        host.OnMouseMove(x -= 10, 100);
    }
    host.OnLeftUp(x, 100);
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.back(), 2u);
    // Since the reversal: −50 px over the 40 ms between its first and last sample.
    EXPECT_FLOAT_EQ(last.tracker.velocityX, -50.0f / 40.0f);
    EXPECT_FLOAT_EQ(last.tracker.velocityY, 0);
    EXPECT_FLOAT_EQ(last.tracker.totalX, 50.0f);
    EXPECT_FLOAT_EQ(host.drag.tracker.velocityX, 0);  // cleared after the ending call

    // A pause of 500 ms before the release leaves no sample: velocity 0.
    host.OnLeftDown(100, 100);
    for (int i = 0; i < 5; ++i) {
        clocks.Advance(10);
        host.OnMouseMove(100 + 20.0f * static_cast<float>(i + 1), 100);
    }
    clocks.Advance(500);
    host.OnLeftUp(200, 100);
    EXPECT_FLOAT_EQ(last.tracker.velocityX, 0);
}

TEST_F(HostGestureTest, MovesInOneMillisecondCountOnceForVelocityAndTwiceForTotal)
{
    uiView* view = AddBox(0, 0, 400, 300);
    uiDragData last;
    view->OnDrag = [&last](uiView&, std::uint32_t, const uiDragData& drag) { last = drag; };
    ASSERT_EQ(host.Layout(), 0u);
    host.OnLeftDown(100, 100);
    clocks.Advance(10);
    host.OnMouseMove(120, 100);  // starts the drag: sample of 20 at t = 10
    clocks.Advance(10);
    host.OnMouseMove(130, 100);  // t = 20: +10
    host.OnMouseMove(150, 100);  // t = 20 again: +20 replaces it
    host.OnLeftUp(150, 100);
    EXPECT_FLOAT_EQ(last.tracker.totalX, 50);
    EXPECT_FLOAT_EQ(last.tracker.velocityX, (20.0f + 20.0f) / 10.0f);
}

TEST_F(HostGestureTest, PressLookAndItsRepaintAfter200Ms)
{
    uiView* view = AddLoggingView(0, 0, 100, 100, "a");
    ASSERT_EQ(host.Layout(), 0u);
    host.OnMouseMove(50, 50);
    EXPECT_EQ(uiView::PointerState(*view), uiHost::kHover);
    host.OnLeftDown(50, 50);
    EXPECT_EQ(uiView::PointerState(*view), uiHost::kPressed);
    EXPECT_TRUE(uiView::IsPointerDown(view));
    host.redraw = 0;
    Run(190);
    EXPECT_EQ(host.redraw, 0);
    Run(10);
    EXPECT_EQ(host.redraw, 1);
    host.redraw = 0;
    Run(300);
    EXPECT_EQ(host.redraw, 0);  // once per press
    host.OnMouseMove(300, 250);
    EXPECT_EQ(uiView::PointerState(*view), 0);
    host.OnMouseMove(50, 50);  // back over the held view: pressed again
    EXPECT_EQ(uiView::PointerState(*view), uiHost::kPressed);
    host.OnLeftUp(50, 50);
    EXPECT_EQ(uiView::PointerState(*view), uiHost::kHover);
    EXPECT_FALSE(uiView::IsPointerDown(view));
}

// A form of 100 × 50 px in the middle of the host, with one clickable view inside.
std::unique_ptr<uiForm> SmallForm(std::vector<std::string>& log, const std::string& name)
{
    auto form = ToolkitTest::MakeBox<uiForm>(150, 125, 250, 175);
    auto button = ToolkitTest::MakeBox(0, 0, 100, 50, 1);
    button->OnClick = [&log, name](uiView&, float, float) { log.push_back(name + " click"); };
    EXPECT_TRUE(form->nested.root.Adopt(std::move(button)));
    return form;
}

TEST_F(HostGestureTest, ModalLayersSwallowInputAndShadeOnlyTheTop)
{
    uiView* behind = AddLoggingView(0, 0, 400, 300, "behind");
    behind->OnDrag = [this](uiView&, std::uint32_t, const uiDragData&) { log.push_back("behind drag"); };
    ASSERT_EQ(host.Layout(), 0u);
    ASSERT_TRUE(host.ShowForm(SmallForm(log, "first")));
    ASSERT_TRUE(host.ShowForm(SmallForm(log, "second")));
    uiView* lower = host.FindView(0x20000);
    uiView* upper = host.FindView(0x20001);
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->frame, host.root.frame);
    EXPECT_FALSE(static_cast<bool>(lower->OnPaint));
    EXPECT_TRUE(static_cast<bool>(upper->OnPaint));

    Tap(20, 20);  // outside the forms
    host.OnLeftDown(20, 20);
    host.OnMouseMove(20, 120);
    host.OnLeftUp(20, 120);
    EXPECT_EQ(host.pointerState, uiHost::kHover);  // the layer takes the hover, no drag started
    Tap(200, 150);  // on the top form
    EXPECT_EQ(log, (Log{"second click"}));

    ASSERT_TRUE(host.CloseTopModal());
    EXPECT_EQ(host.FindView(0x20001), nullptr);
    EXPECT_TRUE(static_cast<bool>(lower->OnPaint));
    EXPECT_EQ(host.nextModalId, 0x20001u);
    Tap(200, 150);
    EXPECT_EQ(log, (Log{"second click", "first click"}));
    ASSERT_TRUE(host.CloseTopModal());
    EXPECT_FALSE(host.CloseTopModal());
    EXPECT_EQ(host.nextModalId, uiHost::kFirstModalId);
    log.clear();
    Tap(20, 20);
    EXPECT_EQ(log, (Log{"behind down", "behind up", "behind click"}));
}

TEST_F(HostGestureTest, FormWhoseIdIsShownIsRefusedAndFreed)
{
    auto first = SmallForm(log, "first");
    first->id = 1003;
    ASSERT_TRUE(host.ShowForm(std::move(first)));
    auto second = SmallForm(log, "second");
    second->id = 1003;
    EXPECT_FALSE(host.ShowForm(std::move(second)));  // freed: the leak checker would say otherwise
    EXPECT_EQ(host.nextModalId, 0x20001u);
    EXPECT_EQ(host.FindView(0x20001), nullptr);
    EXPECT_NE(host.FindView(0x20000), nullptr);
}

TEST_F(HostGestureTest, RemovingTheTrackedViewEndsItsGesture)
{
    uiView* view = AddBox(0, 0, 400, 300);
    std::vector<std::uint32_t> phases;
    view->OnDrag = [&phases](uiView&, std::uint32_t phase, const uiDragData&) { phases.push_back(phase); };
    ASSERT_EQ(host.Layout(), 0u);
    host.OnLeftDown(100, 100);
    host.OnMouseMove(100, 150);
    ASSERT_EQ(host.tracked, view);
    host.RemoveView(view->id, true);
    EXPECT_EQ(phases, (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(host.tracked, nullptr);
    EXPECT_EQ(host.pointerState, uiHost::kNone);
    host.OnMouseMove(100, 200);
    host.OnLeftUp(100, 200);
    EXPECT_EQ(phases.size(), 2u);
}

}  // namespace
}  // namespace Tavrik::testing

// Handlers that remove views while the toolkit walks them or runs them: the removal must not
// free what is still in use. Meant to run under AddressSanitizer, which reports any use after
// free; the assertions check that the tree is left consistent.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/ui/canvas/pixel_canvas.h"
#include "tests/ui/toolkit/counting_model.h"
#include "tests/ui/toolkit/toolkit_fixture.h"
#include "ui/toolkit/confirm_form.h"

namespace Tavrik::testing {
namespace {

using RemovalTest = ToolkitTest;

TEST_F(RemovalTest, TickHandlerRemovesItselfAndItsSiblings)
{
    std::vector<uiView*> views;
    for (int i = 0; i < 4; ++i) {
        views.push_back(AddBox(0, 0, 10, 10));
    }
    int ticks = 0;
    views[1]->OnTick = [&](uiView& self) {
        ++ticks;
        host.RemoveView(views[2]->id, true);
        host.RemoveView(self.id, true);
        host.RemoveView(views[0]->id, true);
        self.tickInterval = 0;  // the view is still alive until the tick returns
    };
    views[2]->OnTick = [&ticks](uiView&) { ticks += 100; };  // removed before its turn
    views[3]->OnTick = [&ticks](uiView&) { ticks += 10; };
    Run(10);
    EXPECT_EQ(ticks, 11);
    EXPECT_EQ(host.views.size(), 1u);
    EXPECT_EQ(host.root.children, (std::vector<uiView*>{views[3]}));
}

TEST_F(RemovalTest, PaintHandlerRemovesAGroupWithItsChildren)
{
    auto group = MakeBox<uiGroup>(0, 0, 100, 100);
    uiGroup* raw = group.get();
    ASSERT_TRUE(host.root.Adopt(std::move(group)));
    uiView* child = AddBox(10, 10, 20, 20, raw);
    int painted = 0;
    uiView* first = AddBox(0, 0, 10, 10);
    host.root.children = {first, raw};
    first->OnPaint = [&](uiView&, Canvas*) { host.RemoveView(raw->id, true); };
    child->OnPaint = [&painted](uiView&, Canvas*) { ++painted; };
    ASSERT_EQ(host.Layout(), 0u);
    PixelCanvas pixels(100, 100);
    host.Paint(&pixels.canvas);
    EXPECT_EQ(painted, 0);
    EXPECT_EQ(host.views.size(), 1u);
}

TEST_F(RemovalTest, ClickHandlerDeletesItsOwnView)
{
    uiView* view = AddBox(0, 0, 100, 100);
    auto captured = std::make_shared<int>(0);
    view->OnClick = [this, captured](uiView& self, float, float) {
        host.RemoveView(self.id, true);
        ++*captured;  // the handler's own state outlives the removal
        self.state = kViewNormal;
    };
    view->OnDoubleClick = [](uiView&, float, float) {};
    view->OnLongPress = [](uiView&, float, float) {};
    ASSERT_EQ(host.Layout(), 0u);
    Tap(50, 50);
    EXPECT_EQ(*captured, 1);
    EXPECT_TRUE(host.views.empty());
    Run(600);  // no recogniser still holds the view
    Tap(50, 50);
}

TEST_F(RemovalTest, DragHandlerRemovesItsView)
{
    uiView* view = AddBox(0, 0, 400, 300);
    int calls = 0;
    view->OnDrag = [&](uiView& self, std::uint32_t phase, const uiDragData&) {
        ++calls;
        if (phase == 1) {
            host.RemoveView(self.id, true);  // ends its own drag from inside the handler
        }
    };
    ASSERT_EQ(host.Layout(), 0u);
    host.OnLeftDown(100, 100);
    host.OnMouseMove(100, 150);
    host.OnMouseMove(100, 160);
    host.OnMouseMove(100, 170);
    host.OnLeftUp(100, 170);
    EXPECT_EQ(calls, 3);  // begin, move, and the end that the removal sends
    EXPECT_EQ(host.tracked, nullptr);
}

TEST_F(RemovalTest, LongPressClosesTheFormItIsIn)
{
    auto form = std::make_unique<ConfirmForm>();
    form->nested.FindView(ConfirmForm::kCancelId)->OnLongPress = [this](uiView&, float, float) {
        host.CloseTopModal();
    };
    ASSERT_TRUE(host.ShowForm(std::move(form)));
    host.OnLeftDown(276, 181);
    Run(600);
    EXPECT_EQ(host.FindView(uiHost::kFirstModalId), nullptr);
    host.OnLeftUp(276, 181);
}

TEST_F(RemovalTest, RowTickHandlerReloadsTheList)
{
    CountingModel model(100, 20);
    auto list = MakeBox<uiList>(0, 0, 400, 300, 10);
    uiList* raw = list.get();
    ASSERT_TRUE(host.root.Adopt(std::move(list)));
    ASSERT_EQ(host.Layout(), 0u);
    raw->SetModel(&model);
    ASSERT_FALSE(raw->rows.empty());
    int reloads = 0;
    uiView* cell = raw->rows[1]->FindView(1);
    cell->OnTick = [&](uiView&) {
        ++reloads;
        raw->ScrollTo(raw->position + 400, false);  // hands this row and the others back
    };
    Run(10);
    EXPECT_EQ(reloads, 1);
    cell->OnTick = nullptr;
    host.RemoveView(0, true);  // the rows go back before the model goes
    EXPECT_EQ(model.live, 0);
}

}  // namespace
}  // namespace Tavrik::testing

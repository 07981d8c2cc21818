// Packs and groups: the registry, adding and removing subtrees, states, painting, ticks and hit
// tests; forms as nested packs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/gui_application.h"
#include "tests/ui/toolkit/toolkit_fixture.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"
#include "ui/toolkit/ui_form.h"

namespace Tavrik::testing {
namespace {

using PackTest = ToolkitTest;

// Accepts whatever view it is given, so the hit is decided by frames and paint order alone.
const uiPredicate kAny = [](uiView&) { return true; };

TEST_F(PackTest, RootIsFoundButNeverRemoved)
{
    EXPECT_EQ(host.FindView(0), &host.root);
    EXPECT_EQ(host.FindView(12345), nullptr);
    AddBox(0, 0, 10, 10);
    AddBox(10, 0, 20, 10);
    // Removing id 0 succeeds but means emptying the tree: the registry and the root's children are
    // cleared while the root stays findable. The root is not counted in host.views, which is why
    // that can be empty here.
    EXPECT_TRUE(host.RemoveView(0, true));
    EXPECT_TRUE(host.views.empty());
    EXPECT_TRUE(host.root.children.empty());
    EXPECT_EQ(host.FindView(0), &host.root);
    EXPECT_FALSE(host.RemoveView(999, true));
}

TEST_F(PackTest, NewViewIsNotShownEvenWithHandlers)
{
    uiView view;
    view.OnClick = [](uiView&, float, float) {};
    EXPECT_FALSE(view.IsShown());
    // Having a click handler is not enough; a view that belongs to no pack does not take clicks.
    EXPECT_FALSE(view.HandlesClick());
    EXPECT_EQ(view.DragDirections(), 0);
}

TEST_F(PackTest, FillDefaultHandlersLeavesSetAndNonPointerHandlersAlone)
{
    uiView* view = AddBox(0, 0, 50, 50);
    bool clicked = false;
    view->OnClick = [&clicked](uiView&, float, float) { clicked = true; };
    view->FillDefaultHandlers();
    EXPECT_FALSE(view->OnClick.IsNoOp());
    // Pointer handlers that were empty are filled with ones that do nothing, while the click
    // handler set above is kept. Paint, tick, layout and measure handlers stay empty.
    EXPECT_TRUE(view->OnDrag.IsNoOp());
    EXPECT_TRUE(static_cast<bool>(view->OnWheel));
    EXPECT_FALSE(static_cast<bool>(view->OnPaint));
    EXPECT_FALSE(static_cast<bool>(view->OnTick));
    EXPECT_FALSE(static_cast<bool>(view->OnLayout));
    EXPECT_FALSE(static_cast<bool>(view->OnMeasureWidth));
    host.Layout();
    // A handler that does nothing still counts as a drag handler, so the filled view claims drags
    // in both directions.
    EXPECT_EQ(view->DragDirections(), kDragBoth);
}

TEST_F(PackTest, AddChildRefusesTakenIdsAndLeavesTheGroupUnchanged)
{
    auto first = MakeBox(0, 0, 10, 10, 5);
    ASSERT_TRUE(host.root.Adopt(std::move(first)));
    // Id 5 belongs to the box added above and id 0 to the root.
    for (const std::uint32_t id : {5u, 0u}) {
        uiView view;
        view.id = id;
        EXPECT_FALSE(host.root.AddChild(&view)) << id;
        // The refused view lives on the stack, so the group must keep no link to it once this
        // scope ends.
        EXPECT_EQ(view.pack, nullptr);
    }
    EXPECT_EQ(host.root.children.size(), 1u);
    EXPECT_FALSE(host.root.AddChild(nullptr));
    uiView* attached = host.FindView(5);
    // A view that is already in the pack cannot be added a second time.
    EXPECT_FALSE(host.root.AddChild(attached));
}

// A group holding `count` children without ids.
std::unique_ptr<uiGroup> GroupOfIdless(int count, std::vector<uiView*>& children)
{
    auto group = std::make_unique<uiGroup>();
    for (int i = 0; i < count; ++i) {
        uiView* child = new uiView;
        // The links are set directly instead of through AddChild, so the children keep no id until
        // the whole group is added to a pack.
        group->children.push_back(child);
        child->parent = group.get();
        children.push_back(child);
    }
    return group;
}

TEST_F(PackTest, IdlessDescendantsEachGetAFreeId)
{
    std::vector<uiView*> children;
    ASSERT_TRUE(host.root.Adopt(GroupOfIdless(3, children)));
    // A second subtree with id-less descendants is accepted too.
    ASSERT_TRUE(host.root.Adopt(GroupOfIdless(2, children)));
    // Collecting the ids in a set exposes duplicates across both subtrees, since a repeated id
    // would make it smaller than the list of children.
    std::set<std::uint32_t> ids;
    for (uiView* child : children) {
        EXPECT_NE(child->id, kNoViewId);
        EXPECT_GE(child->id, 1u);
        EXPECT_LE(child->id, 65535u);
        EXPECT_EQ(host.FindView(child->id), child);
        ids.insert(child->id);
    }
    EXPECT_EQ(ids.size(), children.size());
    EXPECT_EQ(host.views.size(), 7u);  // two groups and five children, all freed by the pack
}

TEST_F(PackTest, SubtreeWithTwoViewsUnderOneIdIsRefused)
{
    std::vector<uiView*> children;
    auto group = GroupOfIdless(2, children);
    children[0]->id = 40;
    children[1]->id = 40;
    uiGroup* raw = group.get();
    EXPECT_FALSE(host.root.AddChild(raw));
    // The refusal covers the whole subtree: neither the group nor the first child with id 40 stays
    // registered.
    EXPECT_TRUE(host.views.empty());
    for (uiView* child : children) {
        // No pack took these children, so the test frees them itself, while the unique_ptr still
        // owns the group.
        delete child;
    }
}

TEST_F(PackTest, RemovedGroupKeepsItsInnerLinksAndCanBeAddedAgain)
{
    std::vector<uiView*> children;
    auto group = GroupOfIdless(2, children);
    uiGroup* raw = group.get();
    ASSERT_TRUE(host.root.Adopt(std::move(group)));
    std::vector<std::string> detached;
    children[0]->OnDetach = [&detached](uiView&) { detached.push_back("child"); };
    raw->OnDetach = [&detached](uiView&) { detached.push_back("group"); };
    // With false the subtree is taken out but not deleted, so raw and its children stay valid for
    // the checks below and for adding them again.
    ASSERT_TRUE(host.RemoveView(raw->id, false));
    // Detach handlers run from the parent down to its children.
    EXPECT_EQ(detached, (std::vector<std::string>{"group", "child"}));
    EXPECT_TRUE(host.views.empty());
    EXPECT_EQ(raw->pack, nullptr);
    EXPECT_EQ(children[0]->pack, nullptr);
    EXPECT_EQ(children[0]->parent, raw);
    EXPECT_TRUE(host.root.AddChild(raw));
    EXPECT_EQ(host.views.size(), 3u);
    EXPECT_TRUE(host.RemoveView(0, true));  // while the detach log still exists
    // Two handlers ran in each of the two removals.
    EXPECT_EQ(detached.size(), 4u);
}

TEST_F(PackTest, StatesControlPaintingButNotTheChildren)
{
    EnsureGuiApplication();
    auto group = MakeBox<uiGroup>(0, 0, 100, 100);
    uiGroup* raw = group.get();
    ASSERT_TRUE(host.root.Adopt(std::move(group)));
    uiView* child = AddBox(10, 10, 20, 20, raw);
    std::vector<std::string> painted;
    raw->OnPaint = [&painted](uiView&, Canvas*) { painted.push_back("group"); };
    child->OnPaint = [&painted](uiView&, Canvas*) { painted.push_back("child"); };
    ASSERT_EQ(host.Layout(), 0u);
    Image image;
    ASSERT_TRUE(image.Create(100, 100));
    Canvas canvas;
    ASSERT_TRUE(canvas.BeginImage(image));
    for (const std::int32_t state : {kViewNormal, kViewInert, kViewHidden}) {
        painted.clear();
        raw->state = state;
        host.Paint(&canvas);
        // The state affects only the group's own paint handler; the child is painted in all three
        // states, even under a hidden group.
        const std::vector<std::string> expected =
            state == kViewNormal ? std::vector<std::string>{"group", "child"} : std::vector<std::string>{"child"};
        EXPECT_EQ(painted, expected) << state;
    }
    // visible 0 does not stop painting.
    raw->state = kViewNormal;
    raw->visible = 0;
    painted.clear();
    host.Paint(&canvas);
    EXPECT_EQ(painted.size(), 2u);
    // Whatever canvas states painting saved have been restored by the end.
    EXPECT_EQ(canvas.SavedStates(), 0u);
}

TEST_F(PackTest, TickIntervalsAndStates)
{
    uiView* every = AddBox(0, 0, 10, 10);
    uiView* twenty = AddBox(0, 0, 10, 10);
    uiView* inert = AddBox(0, 0, 10, 10);
    uiView* hidden = AddBox(0, 0, 10, 10);
    int counts[4] = {};
    every->OnTick = [&counts](uiView&) { ++counts[0]; };
    twenty->OnTick = [&counts](uiView&) { ++counts[1]; };
    // Ticks come every 10 ms here, so an interval of 20 lets every second one through: 5 calls in
    // 100 ms against 10 for the default.
    twenty->tickInterval = 20;
    inert->OnTick = [&counts](uiView&) { ++counts[2]; };
    inert->state = kViewInert;
    hidden->OnTick = [&counts](uiView&) { ++counts[3]; };
    hidden->state = kViewHidden;
    Run(100);
    EXPECT_EQ(counts[0], 10);
    EXPECT_EQ(counts[1], 5);
    // An inert view keeps ticking at the full rate, while a hidden one gets no ticks.
    EXPECT_EQ(counts[2], 10);
    EXPECT_EQ(counts[3], 0);
    // Unlike painting, ticking does stop when visible is 0.
    every->visible = 0;
    Run(10);
    EXPECT_EQ(counts[0], 10);
}

TEST_F(PackTest, HitTestsFollowPaintOrderAndIncludeEdges)
{
    uiView* below = AddBox(0, 0, 100, 100);
    uiView* above = AddBox(50, 50, 150, 150);
    ASSERT_EQ(host.Layout(), 0u);
    // The two boxes overlap between 50 and 100, and the one added later is painted on top, so it
    // wins.
    EXPECT_EQ(host.HitTest(75, 75, kAny), above);
    EXPECT_EQ(host.HitTest(100, 100, kAny), above);
    EXPECT_EQ(host.HitTest(25, 25, kAny), below);
    // At y 40 the point is above the upper box, which starts at 50, so only the right edge of the
    // lower one can answer.
    EXPECT_EQ(host.HitTest(100, 40, kAny), below);  // on the right edge
    // A group whose children all refuse answers itself.
    const uiPredicate onlyRoot = [this](uiView& view) { return &view == &host.root; };
    EXPECT_EQ(host.HitTest(75, 75, onlyRoot), &host.root);
    // An empty container that answers none lets an earlier sibling be hit.
    auto empty = MakeBox<uiGroup>(0, 0, 200, 200);
    ASSERT_TRUE(host.root.Adopt(std::move(empty)));
    ASSERT_EQ(host.Layout(), 0u);
    // Groups do not have kind 0, so the empty group lying on top refuses and the search goes on to
    // the box beneath it.
    const uiPredicate plain = [](uiView& view) { return view.Kind() == 0; };
    EXPECT_EQ(host.HitTest(25, 25, plain), below);
    // The pack's offset moves the whole tree.
    host.offset = PointF{1000, 0};
    // The offset is taken off the point first: 1025 becomes 25, inside the lower box. Without the
    // shift, 25 becomes -975 and misses the tree.
    EXPECT_EQ(host.HitTest(1025, 25, plain), below);
    EXPECT_EQ(host.HitTest(25, 25, plain), nullptr);
}

TEST_F(PackTest, FormsHaveTheirOwnIdsAndHitNothingWhenHidden)
{
    auto outer = MakeBox(0, 0, 10, 10, 16);
    ASSERT_TRUE(host.root.Adopt(std::move(outer)));
    auto form = MakeBox<uiForm>(100, 100, 300, 200, 50);
    uiForm* raw = form.get();
    auto inner = MakeBox(10, 10, 60, 40, 16);  // the same id as a view outside
    uiView* rawInner = inner.get();
    // The form's nested pack has its own registry, so id 16 is free there although the host
    // already uses it.
    ASSERT_TRUE(raw->nested.root.Adopt(std::move(inner)));
    ASSERT_TRUE(host.root.Adopt(std::move(form)));
    ASSERT_EQ(host.Layout(), 0u);
    EXPECT_EQ(raw->nested.host, &host);
    // The frame is relative to the form, not to the host's root.
    EXPECT_EQ(rawInner->frame, (RectF{10, 10, 60, 40}));
    const uiPredicate shownLeaf = [](uiView& view) { return view.Kind() == 0 && view.IsShown(); };
    // With the form at 100, 100 the inner box covers 110 to 160 by 110 to 140 on the host, so this
    // point falls inside it. The next point misses the box but is still within the form, which
    // answers itself.
    EXPECT_EQ(host.HitTest(120, 120, shownLeaf), rawInner);
    EXPECT_EQ(host.HitTest(250, 180, shownLeaf), raw);
    host.SetViewState(50, kViewHidden);
    // Hiding the form also hides what is nested in it, though the inner view's own state was not
    // changed.
    EXPECT_EQ(host.HitTest(120, 120, shownLeaf), nullptr);
    EXPECT_EQ(host.HitTest(250, 180, shownLeaf), nullptr);
}

}  // namespace
}  // namespace Tavrik::testing

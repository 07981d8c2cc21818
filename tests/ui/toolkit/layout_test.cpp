// The layout pass: rule kinds, arrangements, measured sizes and the failures that name a view.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/ui/toolkit/toolkit_fixture.h"

namespace Tavrik::testing {
namespace {

using LayoutTest = ToolkitTest;

// The two anchors are the root's near and far edges, so the size is factor times the root's
// extent, then held between the bounds. With 0.1 of 400 px the span is 40 px, and a minimum of 25
// mm at 4 px per mm lifts it to 100. A maximum left at 0 sets no limit: Span(0.5f) still gives
// 200.
uiRule Span(float factor, std::int32_t minUnit = kUnitPixels, float minimum = 0, std::int32_t maxUnit = kUnitPixels,
            float maximum = 0)
{
    uiRule rule;
    rule.kind = uiRule::kSpan;
    rule.first = uiAnchor{0, 0, nullptr};
    rule.second = uiAnchor{1, 0, nullptr};
    rule.factor = factor;
    rule.minimumUnit = minUnit;
    rule.minimum = minimum;
    rule.maximumUnit = maxUnit;
    rule.maximum = maximum;
    return rule;
}

// Pins the point at selfFraction of the view to the point lying factor of the way across the root,
// plus the offset. Between(0.5f, 0.25f, kUnitMm, 1) puts the centre at 100 + 4 = 104 px, so a 20
// px wide view runs from 94 to 114.
uiRule Between(float selfFraction, float factor, std::int32_t unit, float offset)
{
    uiRule rule;
    rule.kind = uiRule::kInterpolated;
    rule.selfFraction = selfFraction;
    rule.first = uiAnchor{0, 0, nullptr};
    rule.second = uiAnchor{1, 0, nullptr};
    rule.factor = factor;
    rule.unit = unit;
    rule.offset = offset;
    return rule;
}

// The horizontal rules of one view in a root 400 px wide at 0.25 mm per pixel.
struct HorizontalCase {
    std::string name;
    // The pair goes to SetX and SetWidth in this order, yet either may hold a size or a position;
    // together they must fix both edges.
    uiRule first;
    uiRule second;
    float left;
    float right;
};

TEST_F(LayoutTest, HorizontalRulesGiveTheExpectedEdges)
{
    // Relative takes the view's own fraction, the anchor's fraction and the anchor's id, where 0
    // is the root. Relative(0.5f, 0.5f, 0) therefore centres a 50 px view on 200, which gives 175
    // to 225.
    const std::vector<HorizontalCase> cases = {
        // Right edge 5 mm inside the root's right edge, 20 mm wide: 20 px and 80 px to the left.
        {"right edge with a millimetre offset", uiRule::Relative(1, 1, 0, kUnitMm, -5), uiRule::Fixed(kUnitMm, 20),
         300, 380},
        {"two positions cover the root", uiRule::Relative(0, 0, 0), uiRule::Relative(1, 1, 0), 0, 400},
        {"size first, position second", uiRule::Fixed(kUnitPixels, 50), uiRule::Relative(0.5f, 0.5f, 0), 175, 225},
        {"span of half the root", uiRule::Relative(0, 0, 0), Span(0.5f), 0, 200},
        {"span held up by its minimum", uiRule::Relative(0, 0, 0), Span(0.1f, kUnitMm, 25), 0, 100},
        {"span held down by its maximum", uiRule::Relative(0, 0, 0), Span(1, kUnitPixels, 0, kUnitMm, 10), 0, 40},
        {"interpolated centre a quarter in, plus 1 mm", Between(0.5f, 0.25f, kUnitMm, 1),
         uiRule::Fixed(kUnitPixels, 20), 94, 114},
        {"pixel offset from the left", uiRule::Relative(0, 0, 0, kUnitPixels, 12.5f), uiRule::Fixed(kUnitMm, 1), 12.5f,
         16.5f},
    };
    for (const HorizontalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each case keeps views from earlier cases out of the pass, so a nonzero
        // result can only come from this one.
        uiHost fresh;
        fresh.scale = kScale;
        fresh.root.frame = RectF{0, 0, 400, 300};
        auto view = std::make_unique<uiView>();
        view->SetX(c.first).SetWidth(c.second);
        view->SetY(uiRule::Relative(0, 0, 0)).SetHeight(uiRule::Fixed(kUnitPixels, 10));
        // Adopt takes over the unique_ptr, so the plain pointer is kept to read the frame
        // afterwards.
        uiView* raw = view.get();
        ASSERT_TRUE(fresh.root.Adopt(std::move(view)));
        // Layout returns 0 when it placed the whole tree, and otherwise the id of a view it could
        // not place.
        EXPECT_EQ(fresh.Layout(), 0u);
        EXPECT_FLOAT_EQ(raw->frame.left, c.left);
        EXPECT_FLOAT_EQ(raw->frame.right, c.right);
        EXPECT_FLOAT_EQ(raw->frame.top, 0);
        EXPECT_FLOAT_EQ(raw->frame.bottom, 10);
    }
}

TEST_F(LayoutTest, ViewsAnchorOnViewsPlacedInTheSamePassOrLater)
{
    // b is added first but anchors on a, which is placed after it in the first pass.
    auto b = std::make_unique<uiView>();
    b->id = 20;
    b->SetX(uiRule::Relative(0, 1, 10, kUnitMm, 2)).SetWidth(uiRule::Fixed(kUnitMm, 10));
    b->SetY(uiRule::Relative(0.5f, 0.5f, 10)).SetHeight(uiRule::Fixed(kUnitMm, 4));
    uiView* rawB = b.get();
    ASSERT_TRUE(host.root.Adopt(std::move(b)));
    auto boxA = MakeBox(10, 20, 110, 60, 10);
    uiView* a = boxA.get();
    ASSERT_TRUE(host.root.Adopt(std::move(boxA)));
    a->state = kViewInert;  // inert views are still placed and can be anchored on
    EXPECT_EQ(host.Layout(), 0u);
    // The left edge is a's right edge plus 2 mm, 110 + 8 = 118, and 10 mm of width ends it at 158.
    // Vertically the centre sits on a's centre at 40, and 4 mm of height is 16 px, hence 32 to 48.
    EXPECT_EQ(rawB->frame, (RectF{118, 32, 158, 48}));
}

TEST_F(LayoutTest, ColumnsSkipHiddenChildren)
{
    auto group = std::make_unique<uiGroup>();
    group->arrangement = uiGroup::kColumns;
    group->SetX(uiRule::Relative(0, 0, 0, kUnitPixels, 50)).SetWidth(uiRule::Fixed(kUnitPixels, 300));
    group->SetY(uiRule::Relative(0, 0, 0)).SetHeight(uiRule::Fixed(kUnitPixels, 40));
    std::vector<uiView*> children;
    for (int i = 0; i < 3; ++i) {
        // The children get no rules of their own, because the group's arrangement sets their
        // frames.
        children.push_back(new uiView);
        group->children.push_back(children.back());
        children.back()->parent = group.get();
    }
    children[1]->state = kViewHidden;
    int hiddenLayouts = 0;
    children[1]->OnLayout = [&hiddenLayouts](uiView&) { ++hiddenLayouts; };
    ASSERT_TRUE(host.root.Adopt(std::move(group)));
    EXPECT_EQ(host.Layout(), 0u);
    // The group spans 50 to 350, and its 300 px are shared by the two children that are not
    // hidden, 150 each.
    EXPECT_EQ(children[0]->frame, (RectF{50, 0, 200, 40}));
    EXPECT_EQ(children[1]->frame, (RectF{}));
    EXPECT_EQ(children[2]->frame, (RectF{200, 0, 350, 40}));
    // The hidden child takes no column, but its layout handler still runs once.
    EXPECT_EQ(hiddenLayouts, 1);
}

TEST_F(LayoutTest, RowsDivideTheHeight)
{
    auto group = std::make_unique<uiGroup>();
    group->arrangement = uiGroup::kRows;
    group->SetX(uiRule::Relative(0, 0, 0)).SetWidth(uiRule::Relative(1, 1, 0));
    group->SetY(uiRule::Relative(0, 0, 0)).SetHeight(uiRule::Relative(1, 1, 0));
    uiView* first = new uiView;
    uiView* second = new uiView;
    for (uiView* child : {first, second}) {
        group->children.push_back(child);
        child->parent = group.get();
    }
    ASSERT_TRUE(host.root.Adopt(std::move(group)));
    EXPECT_EQ(host.Layout(), 0u);
    // The rows share the group's 300 px of height equally and take its full width.
    EXPECT_EQ(first->frame, (RectF{0, 0, 400, 150}));
    EXPECT_EQ(second->frame, (RectF{0, 150, 400, 300}));
}

TEST_F(LayoutTest, MeasureHandlerRefusingOnceCostsOnePass)
{
    uiView* view = AddBox(0, 0, 10, 10);
    // Replaces only the width rule of the box, so its left edge stays at 0 and the measured width
    // becomes the right edge.
    view->widthRule = std::make_unique<uiRule>(uiRule::Measured());
    int calls = 0;
    view->OnMeasureWidth = [&calls](uiView&, const uiIdSet& done, const uiIdSet&, const uiIdSet&, float& width) {
        EXPECT_EQ(done.count(0), 1u);  // the root is always placed
        width = 42;
        // False on the first call puts the view off to another pass; true on the second accepts
        // the width.
        return ++calls >= 2;
    };
    int layouts = 0;
    view->OnLayout = [&layouts](uiView&) { ++layouts; };
    EXPECT_EQ(host.Layout(), 0u);
    EXPECT_EQ(calls, 2);
    // The layout handler runs once the view is placed, not on the pass where the measurement was
    // refused.
    EXPECT_EQ(layouts, 1);
    EXPECT_FLOAT_EQ(view->frame.right, 42);
}

TEST_F(LayoutTest, HiddenViewsGetAnEmptyFrameButStillNeedRules)
{
    uiView* view = AddBox(10, 10, 20, 20);
    host.SetViewState(view->id, kViewHidden);
    // A frame that is not empty beforehand shows that the layout pass itself clears it.
    view->frame = RectF{1, 2, 3, 4};
    EXPECT_EQ(host.Layout(), 0u);
    EXPECT_EQ(view->frame, (RectF{}));
    view->heightRule.reset();
    EXPECT_EQ(host.Layout(), view->id);
}

TEST_F(LayoutTest, UnplaceableViewsAreNamed)
{
    struct FailureCase {
        std::string name;
        uiRule x;
        uiRule width;
    };
    uiRule unknown = uiRule::Fixed(kUnitPixels, 1);
    // Only the kind is spoiled; the rest is a valid fixed size, so the failure can come from
    // nothing else.
    unknown.kind = 9;
    // Two rules must settle two edges. Both positions in the second case pin the left edge, one to
    // 0 and one to the root's right edge, so the width stays unknown.
    const std::vector<FailureCase> cases = {
        {"two sizes", uiRule::Fixed(kUnitPixels, 1), uiRule::Fixed(kUnitPixels, 2)},
        {"two positions placing the same point", uiRule::Relative(0, 0, 0), uiRule::Relative(0, 1, 0)},
        {"unknown kind", uiRule::Relative(0, 0, 0), unknown},
        {"anchor naming no view", uiRule::Relative(0, 0, 4242), uiRule::Fixed(kUnitPixels, 2)},
        {"anchored on itself", uiRule::Relative(0, 1, 77), uiRule::Fixed(kUnitPixels, 2)},
        {"measured without a handler", uiRule::Relative(0, 0, 0), uiRule::Measured()},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        uiHost fresh;
        auto view = std::make_unique<uiView>();
        // The id matches the anchor of the case that is anchored on itself.
        view->id = 77;
        view->SetX(c.x).SetWidth(c.width);
        view->SetY(uiRule::Relative(0, 0, 0)).SetHeight(uiRule::Fixed(kUnitPixels, 10));
        ASSERT_TRUE(fresh.root.Adopt(std::move(view)));
        EXPECT_EQ(fresh.Layout(), 77u);
    }
}

TEST_F(LayoutTest, MissingRuleOrUnknownArrangementStopsAtOnce)
{
    uiView* view = AddBox(0, 0, 10, 10);
    view->yRule.reset();
    EXPECT_EQ(host.Layout(), view->id);
    // Restoring the rule leaves the root's arrangement as the only cause of the next failure.
    view->SetY(uiRule::Relative(0, 0, 0));
    host.root.arrangement = 7;
    // The id reported is that of the child which could not be arranged, not that of the group with
    // the unknown arrangement.
    EXPECT_EQ(host.Layout(), view->id);
}

}  // namespace
}  // namespace Tavrik::testing

// The map view without a render thread: chart ids, layer lists that refuse changes while the view
// is attached, and view operations that mark the view for redrawing.
#include "portrayal/view/chart.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/mercator_projection.h"
#include "portrayal/frames/render_state.h"
#include "portrayal/view/render_thread.h"

namespace Tavrik {
namespace {

// Carries nothing but a number, so the order of a list can be compared as a plain vector of ints.
class NamedLayer : public TrackingLayer {
public:
    explicit NamedLayer(int name) : name(name) {}
    int name;
};

std::vector<int> Names(const LayerList& list) {
    std::vector<int> names;
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        // The unchecked cast holds only because the lists passed here are filled with NamedLayer
        // alone; a layer of another type would make it undefined behaviour.
        names.push_back(static_cast<NamedLayer&>(*list.At(i)).name);
    }
    return names;
}

TEST(ChartList, IdsStartAt10001AndAreNeverGivenTwice) {
    ASSERT_FALSE(RenderThread::IsRunning());
    // The list is global and its last id outlives a test, so the absolute value 10001 can be
    // expected only if nothing was attached earlier in this process.
    const std::int32_t before = GetChartList().lastId;
    Chart first;
    Chart second;
    EXPECT_EQ(first.id, 0);
    first.AttachToRenderer(true);
    second.AttachToRenderer(true);
    if (before == ChartList::kFirstId - 1) {
        EXPECT_EQ(first.id, 10001);
    }
    EXPECT_EQ(second.id, first.id + 1);
    EXPECT_EQ(GetChartList().first, &first);
    EXPECT_EQ(GetChartList().last, &second);
    EXPECT_EQ(GetChartList().count, 2);
    EXPECT_NE(first.renderState, nullptr);

    first.AttachToRenderer(false);
    EXPECT_EQ(first.id, 0);
    EXPECT_EQ(first.renderState, nullptr);
    EXPECT_EQ(GetChartList().first, &second);
    // Attaching again gives a fresh id and a place at the tail: with ids 10001 and 10002 handed
    // out, this one becomes 10003, not 10001 again.
    first.AttachToRenderer(true);
    EXPECT_EQ(first.id, second.id + 1);
    EXPECT_EQ(GetChartList().last, &first);
    second.AttachToRenderer(false);
    first.AttachToRenderer(false);
    EXPECT_EQ(GetChartList().count, 0);
    EXPECT_EQ(GetChartList().first, nullptr);
}

TEST(LayerList, InsertsAtTheEndsAndRefusesChangesWhileAttached) {
    Chart chart;
    LayerList& layers = chart.renderLayers;
    layers.Add(std::make_shared<NamedLayer>(1));
    // A negative index is clamped to the front, so 0 lands before 1.
    layers.Insert(-5, std::make_shared<NamedLayer>(0));
    layers.Insert(layers.Count(), std::make_shared<NamedLayer>(3));
    // The list is 0, 1, 3 at this point; index 2 puts the new layer before 3.
    layers.Insert(2, std::make_shared<NamedLayer>(2));
    layers.Add(nullptr);
    EXPECT_EQ(Names(layers), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(layers.Remove(-1));
    // Four layers make 0 to 3 the valid indices, so 4 is the first one past the end.
    EXPECT_FALSE(layers.Remove(4));

    chart.AttachToRenderer(true);
    // The refusal of Add and Insert is seen in the unchanged names below; Remove also reports it
    // by returning false.
    layers.Add(std::make_shared<NamedLayer>(9));
    layers.Insert(0, std::make_shared<NamedLayer>(9));
    EXPECT_FALSE(layers.Remove(0));
    EXPECT_EQ(Names(layers), (std::vector<int>{0, 1, 2, 3}));
    chart.AttachToRenderer(false);

    // A tool removes its layer by the index it remembered, after another tool appended one.
    const std::int32_t toolIndex = layers.Count();
    layers.Insert(toolIndex, std::make_shared<NamedLayer>(10));
    layers.Insert(layers.Count(), std::make_shared<NamedLayer>(11));
    // The index is 4 and layer 11 sits at 5, so removing 4 takes layer 10 and 11 moves down.
    EXPECT_TRUE(layers.Remove(toolIndex));
    EXPECT_EQ(Names(layers), (std::vector<int>{0, 1, 2, 3, 11}));

    LayerList orphan(nullptr);
    orphan.Add(std::make_shared<NamedLayer>(1));
    EXPECT_EQ(orphan.Count(), 0);
}

// Tools put their layers over the permanent ones and take them away in any order; removal by
// identity takes exactly the tool's own layer, whichever others came and went meanwhile.
TEST(LayerList, ToolLayersRemovedInEveryOrderLeaveThePermanentLayers) {
    // Must start sorted: std::next_permutation returns false after the last ordering, so only an
    // ascending start visits all six.
    std::vector<int> order{10, 11, 12};
    do {
        Chart chart;
        LayerList& layers = chart.renderLayers;
        layers.Add(std::make_shared<NamedLayer>(0));
        layers.Add(std::make_shared<NamedLayer>(1));
        // Shared ownership keeps each layer alive after its removal, so the pointer passed in the
        // repeated removal below still refers to an existing object.
        std::vector<std::shared_ptr<NamedLayer>> tools;
        for (int name : {10, 11, 12}) {
            tools.push_back(std::make_shared<NamedLayer>(name));
            layers.Add(tools.back());
        }
        std::vector<int> expected{0, 1, 10, 11, 12};
        for (int name : order) {
            EXPECT_TRUE(layers.Remove(tools[static_cast<std::size_t>(name - 10)].get()));
            std::erase(expected, name);
            EXPECT_EQ(Names(layers), expected);
        }
        EXPECT_FALSE(layers.Remove(tools[0].get()));
        // The cast selects removal by pointer rather than by index.
        EXPECT_FALSE(layers.Remove(static_cast<const TrackingLayer*>(nullptr)));
        EXPECT_EQ(Names(layers), (std::vector<int>{0, 1}));
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(ChartOperations, MarkAnAttachedViewAndLeaveADetachedOneAlone) {
    Chart chart;
    chart.transform.width = 800;
    chart.transform.height = 600;
    chart.dirty = false;
    chart.Invalidate(true);  // detached: nothing at all
    EXPECT_FALSE(chart.dirty);
    EXPECT_FALSE(chart.frameReady);

    chart.AttachToRenderer(true);
    // Attaching alone marks the view dirty but leaves frameReady unset; the refused scale below
    // sets both.
    EXPECT_TRUE(chart.dirty);
    EXPECT_FALSE(chart.frameReady);
    chart.dirty = false;
    const ViewTransform before = chart.transform;
    chart.SetScale(1e9);  // refused, yet redrawn
    EXPECT_TRUE(chart.transform.SameAs(before));
    EXPECT_TRUE(chart.dirty);
    EXPECT_TRUE(chart.frameReady);

    chart.SetScale(50000);
    const double scale = chart.transform.DisplayScale(MercatorProjection::DefaultInstance(), 0.2f);
    // The tolerance is relative: anything from 49950 to 50050 passes.
    EXPECT_NEAR(scale / 50000, 1.0, 1e-3);
    chart.PanBy(30, -20);
    chart.ZoomAt(2, 100, 100);
    chart.ShowWholeWorld();
    // The whole world must fit the shorter side of the 800 by 600 view.
    EXPECT_LE(chart.transform.WorldWidthPixels(), 600u);
    chart.AttachToRenderer(false);
}

}  // namespace
}  // namespace Tavrik

// The edited geometry: AddVertex by mode (append, insert with the route's default leg), the
// point rule, the preview that follows the mouse, and Reset.
#include <gtest/gtest.h>

#include <vector>

#include "editing/geometry_edit_state.h"

namespace {

// Sets the fields directly, with no row selected and legs left null, so a test that needs either
// adds it itself.
GeometryEditState Editing(std::int32_t mode, std::vector<WorldPoint> vertices, std::uint8_t kind = 2)
{
    GeometryEditState state;
    state.active = true;
    state.kind = kind;
    state.mode = mode;
    state.vertices = std::move(vertices);
    return state;
}

TEST(GeometryEditState, StartsIdleWithSnappingOn)
{
    const GeometryEditState state;
    EXPECT_FALSE(state.active);
    EXPECT_EQ(state.kind, kEditKindNone);
    EXPECT_EQ(state.mode, kEditModeIdle);
    // Null legs mark a record that is not a route. Reset leaves an empty array instead, so the two
    // states differ.
    EXPECT_TRUE(state.legs.is_null());
    EXPECT_TRUE(state.snapEnabled);
    EXPECT_FALSE(state.snapToDepth);
    EXPECT_EQ(state.snapTolerance, 0);
    // -1 stands for no vertex, since 0 is the index of the first one.
    EXPECT_EQ(state.currentVertex, -1);
}

TEST(GeometryEditState, AddVertexFollowsTheMode)
{
    const WorldPoint a{1, 2}, b{3, 4}, p{9, 9};
    // Each case owns its state, so an added vertex cannot reach the next case.
    struct Case {
        const char* what;
        GeometryEditState state;
        std::vector<std::int32_t> selected;
        bool added;
        std::int32_t index;
        std::vector<WorldPoint> after;
    };
    Case cases[] = {
        {"not active", GeometryEditState{}, {}, false, -1, {}},
        {"idle", Editing(kEditModeIdle, {a}), {}, false, -1, {a}},
        {"moving", Editing(kEditModeMoving, {a}), {0}, false, -1, {a}},
        {"append", Editing(kEditModeAppend, {a, b}), {}, true, 2, {a, b, p}},
        {"append to nothing", Editing(kEditModeAppend, {}), {}, true, 0, {p}},
        {"insert without a row", Editing(kEditModeInsert, {a, b}), {}, false, -1, {a, b}},
        {"insert with two rows", Editing(kEditModeInsert, {a, b}), {0, 1}, false, -1, {a, b}},
        {"insert past the end", Editing(kEditModeInsert, {a, b}), {2}, false, -1, {a, b}},
        {"insert before row 0", Editing(kEditModeInsert, {a, b}), {0}, true, 0, {p, a, b}},
        {"insert before row 1", Editing(kEditModeInsert, {a, b}), {1}, true, 1, {a, p, b}},
        {"first vertex of a point", Editing(kEditModeAppend, {}, kEditKindPoint), {}, true, 0, {p}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.state.selectedRows.insert(c.selected.begin(), c.selected.end());
        // 77 is an index no case expects, so the check below shows that AddVertex writes -1 when
        // it refuses rather than leaving the caller's value.
        std::int32_t index = 77;
        // Insert needs exactly one selected row that exists: with {a, b}, row 1 gives {a, p, b}
        // and index 1, while row 2 is refused instead of being treated as an append.
        EXPECT_EQ(c.state.AddVertex(p, index), c.added);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(c.state.vertices, c.after);
    }
}

TEST(GeometryEditState, APointTakesOneVertexOnly)
{
    GeometryEditState state = Editing(kEditModeAppend, {{5, 5}}, kEditKindPoint);
    std::int32_t index = 0;
    EXPECT_FALSE(state.AddVertex({6, 6}, index));
    EXPECT_EQ(index, -1);
    // The refused second vertex also ends the append mode, so the call changes the state even
    // though it returns false.
    EXPECT_EQ(state.mode, kEditModeIdle);
    EXPECT_EQ(state.vertices.size(), 1u);
}

TEST(GeometryEditState, InsertIntoARouteAddsTheDefaultLeg)
{
    GeometryEditState state = Editing(kEditModeInsert, {{0, 0}, {1, 1}});
    state.legs = nlohmann::json::parse(R"([{"maxv":12,"xte":50,"tgname":"A"},{"maxv":8,"xte":20}])");
    state.selectedRows = {1};
    std::int32_t index = 0;
    ASSERT_TRUE(state.AddVertex({0.5, 0.5}, index));
    // The new leg takes the index of the new vertex, 1, and the leg with maxv 8 moves to 2.
    // nlohmann::json sorts object keys, so "tgname" is printed before "xte" although it was parsed
    // after it.
    EXPECT_EQ(state.legs.dump(), R"([{"maxv":12,"tgname":"A","xte":50},{"maxv":0,"xte":0},{"maxv":8,"xte":20}])");
    EXPECT_EQ(state.legs[1].begin().key(), "maxv");  // two integer members, "maxv" first
    // The zeros must be integers, as a floating-point zero would be written as 0.0.
    EXPECT_TRUE(state.legs[1]["maxv"].is_number_integer());
    state.mode = kEditModeAppend;
    // Row 1 is still selected here, and append mode ignores it.
    ASSERT_TRUE(state.AddVertex({2, 2}, index));
    EXPECT_EQ(state.legs.size(), 3u);  // appending leaves the legs alone
    // Legs of a record that is not a route stay null.
    GeometryEditState line = Editing(kEditModeInsert, {{0, 0}});
    line.selectedRows = {0};
    ASSERT_TRUE(line.AddVertex({1, 1}, index));
    EXPECT_TRUE(line.legs.is_null());
}

TEST(GeometryEditState, PreviewPutsTheCursorWhereAClickWould)
{
    const WorldPoint a{1, 2}, b{3, 4}, c{7, 7};
    GeometryEditState state = Editing(kEditModeAppend, {a, b});
    // Starts with a stale point to show that BuildPreview replaces the contents of out instead of
    // adding to them.
    std::vector<WorldPoint> out{{0, 0}};
    // The result is the cursor's index in out, here 2 after a and b. The state's own vertices stay
    // as they are, which the later calls rely on.
    EXPECT_EQ(state.BuildPreview(c, out), 2);
    EXPECT_EQ(out, (std::vector<WorldPoint>{a, b, c}));
    state.mode = kEditModeInsert;
    state.selectedRows = {0};
    EXPECT_EQ(state.BuildPreview(c, out), 0);
    EXPECT_EQ(out, (std::vector<WorldPoint>{c, a, b}));
    state.selectedRows = {0, 1};
    // When a click would add nothing, the result is -1 and out holds just the existing vertices.
    EXPECT_EQ(state.BuildPreview(c, out), -1);
    EXPECT_EQ(out, (std::vector<WorldPoint>{a, b}));
    for (std::int32_t mode : {kEditModeIdle, kEditModeMoving}) {
        state.mode = mode;
        EXPECT_EQ(state.BuildPreview(c, out), -1);
        EXPECT_EQ(out, (std::vector<WorldPoint>{a, b}));
    }
    // An inactive edit empties out, although the state still holds a and b.
    state.active = false;
    EXPECT_EQ(state.BuildPreview(c, out), -1);
    EXPECT_TRUE(out.empty());
}

TEST(GeometryEditState, ResetEndsTheEditAndKeepsTheSnapSettings)
{
    GeometryEditState state = Editing(kEditModeAppend, {{1, 1}});
    // The inner braces make one object, because each of their elements is a pair that starts with
    // a string; array() then wraps it as a single leg.
    state.legs = nlohmann::json::array({{{"maxv", 1}, {"xte", 2}}});
    state.selectedRows = {0};
    state.recordId = 12;
    state.currentVertex = 0;
    state.snapEnabled = false;
    state.snapToDepth = true;
    state.snapTolerance = 250;
    state.cursor.snapped = true;
    // operator[] creates the entry with a default value, which is enough to see Reset remove it.
    state.snapIndex["US4MD81M"];
    state.Reset();
    EXPECT_TRUE(state.vertices.empty());
    EXPECT_TRUE(state.selectedRows.empty());
    EXPECT_TRUE(state.legs.is_array());
    EXPECT_TRUE(state.legs.empty());
    EXPECT_EQ(state.mode, kEditModeIdle);
    EXPECT_EQ(state.kind, kEditKindNone);
    EXPECT_FALSE(state.active);
    EXPECT_EQ(state.recordId, 0);
    EXPECT_EQ(state.currentVertex, -1);
    EXPECT_TRUE(state.snapIndex.empty());
    EXPECT_FALSE(state.snapEnabled);
    EXPECT_TRUE(state.snapToDepth);
    EXPECT_EQ(state.snapTolerance, 250);
    // The cursor outlives the edit along with the three snap settings, so Reset cannot be replaced
    // by assigning a new state.
    EXPECT_TRUE(state.cursor.snapped);
    std::int32_t index = 0;
    // Reset leaves the state inactive and idle, so a vertex is refused until active and mode are
    // set again.
    EXPECT_FALSE(state.AddVertex({2, 2}, index));
}

}  // namespace

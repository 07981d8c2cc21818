// The route editor's way-point edits keep one leg per way point, each with its own way point.
#include "overlays/route_waypoint_edit.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// The positions all differ, so a way point that ends up in the wrong place is noticed.
const std::vector<Tavrik::IntPoint> kThree{{0, 0}, {100, 100}, {200, 200}};

// Legs get maxv 1, 2, 3 in the order of their names, so a leg can be recognised by its number as
// well as its name.
json NamedLegs(std::initializer_list<const char*> names)
{
    json legs = json::array();
    double speed = 1;
    // The nested braces become one JSON object, since each element is a pair that starts with a
    // string.
    for (const char* name : names) legs.push_back({{"maxv", speed++}, {"xte", 5}, {"tgname", name}});
    return legs;
}

TEST(RouteWaypointEditTest, DeletingKeepsEachRemainingWayPointsOwnLeg)
{
    // Index 1 removes the middle way point. C moves from index 2 to 1 and must bring its own maxv
    // of 3 along.
    const RouteEdit edit = DeleteWayPoints(kThree, NamedLegs({"A", "B", "C"}), {1});
    ASSERT_EQ(edit.vertices, (std::vector<Tavrik::IntPoint>{{0, 0}, {200, 200}}));
    ASSERT_EQ(edit.legs.size(), 2u);
    EXPECT_EQ(edit.legs[0]["tgname"], "A");
    EXPECT_EQ(edit.legs[1]["tgname"], "C");
    EXPECT_EQ(edit.legs[1]["maxv"], 3.0);

    // Null legs are filled with defaults, one for each of the two way points left. This default
    // has no tgname, unlike the one the route store writes.
    const RouteEdit fromNull = DeleteWayPoints(kThree, nullptr, {0});
    EXPECT_EQ(fromNull.legs, json::parse(R"([{"maxv":0,"xte":0},{"maxv":0,"xte":0}])"));
}

TEST(RouteWaypointEditTest, InsertedWayPointsBringTheirLegsToTheirPlace)
{
    const std::vector<Tavrik::IntPoint> imported{{7, 7}, {8, 8}};
    const json importedLegs = NamedLegs({"X", "Y"});
    struct Case {
        int before;
        std::vector<std::string> names;
    };
    // A position inside the route inserts ahead of that way point; -1 and 9 lie outside it and
    // append.
    for (const Case& c : {Case{1, {"A", "X", "Y", "B", "C"}}, Case{0, {"X", "Y", "A", "B", "C"}},
                          Case{-1, {"A", "B", "C", "X", "Y"}}, Case{9, {"A", "B", "C", "X", "Y"}}}) {
        const RouteEdit edit = InsertWayPoints(kThree, NamedLegs({"A", "B", "C"}), c.before, imported, importedLegs);
        ASSERT_EQ(edit.vertices.size(), 5u);
        ASSERT_EQ(edit.legs.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(edit.legs[i]["tgname"], c.names[i]) << c.before << " " << i;
        // Repeats that rule for the expected index: out-of-range positions map to 3, the end of
        // the old route.
        const std::size_t at = c.before < 0 || c.before > 3 ? 3 : static_cast<std::size_t>(c.before);
        EXPECT_EQ(edit.vertices[at], imported[0]);
    }
    // A route with a short leg array and points imported without legs: defaults fill in, in place.
    const RouteEdit sparse = InsertWayPoints(kThree, NamedLegs({"A"}), 1, imported, nullptr);
    ASSERT_EQ(sparse.legs.size(), 5u);
    EXPECT_EQ(sparse.legs[0]["tgname"], "A");
    // Index 1 belongs to the first imported point. The short array has to be padded before the
    // insert, or A's missing neighbours would shift the imported legs.
    EXPECT_EQ(sparse.legs[1], json::parse(R"({"maxv":0,"xte":0})"));
}

TEST(RouteWaypointEditTest, ModifyingKeepsTheTurningPointNameInUtf8)
{
    const std::string name = "长江口 Ⅱ号浮";
    // The route has no legs at all, so the array must first grow to three before index 2 can be
    // set.
    const RouteEdit edit = ModifyWayPoint(kThree, nullptr, 2, {5, 6}, LegFields{12.5, 30, name});
    ASSERT_EQ(edit.legs.size(), 3u);
    EXPECT_EQ(edit.vertices[2], (Tavrik::IntPoint{5, 6}));
    const LegFields shown = ReadLeg(edit.legs, 2);
    EXPECT_EQ(shown.turnName, name);
    EXPECT_DOUBLE_EQ(shown.maxSpeed, 12.5);
    EXPECT_DOUBLE_EQ(shown.crossTrack, 30);
}

TEST(RouteWaypointEditTest, UnusableLegValuesShowAsZero)
{
    // Text in a number field reads as 0, but true converts to 1. A number is not accepted as a
    // name.
    const json legs = json::parse(R"([{"maxv":"fast","xte":true,"tgname":7}, 3])");
    const LegFields odd = ReadLeg(legs, 0);
    EXPECT_EQ(odd.maxSpeed, 0);
    EXPECT_EQ(odd.crossTrack, 1);
    EXPECT_EQ(odd.turnName, "");
    // The second element is no object, and index 9 lies past the end; both read as zeros without
    // an exception.
    EXPECT_EQ(ReadLeg(legs, 1).maxSpeed, 0);
    EXPECT_EQ(ReadLeg(legs, 9).crossTrack, 0);
}

}  // namespace

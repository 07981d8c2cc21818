// Way-point edits that carry each way point's leg with it.
#include "overlays/route_waypoint_edit.h"

#include "overlays/route_legs.h"

namespace {

// A number of a leg: JSON numbers as they are, booleans as 0 or 1, anything else 0.
double LegNumber(const nlohmann::json& leg, const char* key)
{
    // LegAt gives null for a way point without a leg, which ends here as 0.
    if (!leg.is_object()) return 0;
    const auto it = leg.find(key);
    if (it == leg.end()) return 0;
    // A number written as a string, such as "12", is not converted and counts as 0.
    if (it->is_number()) return it->get<double>();
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    return 0;
}

nlohmann::json LegAt(const nlohmann::json& legs, std::size_t index)
{
    // Null stands for a missing leg, so callers need no range check of their own.
    return legs.is_array() && index < legs.size() ? legs[index] : nlohmann::json(nullptr);
}

// The leg a kept way point takes along: its numbers (0 where missing) and its name, if any.
nlohmann::json KeptLeg(const nlohmann::json& leg)
{
    nlohmann::json kept{{"maxv", 0}, {"xte", 0}};
    if (leg.is_object()) {
        // Values are copied as they are, whatever their type; keys other than these two and
        // "tgname" are left behind.
        for (const char* key : {"maxv", "xte"})
            if (leg.contains(key)) kept[key] = leg[key];
        if (leg.contains("tgname")) kept["tgname"] = leg["tgname"];
    }
    return kept;
}

}  // namespace

LegFields ReadLeg(const nlohmann::json& legs, std::size_t index)
{
    const nlohmann::json leg = LegAt(legs, index);
    LegFields fields{LegNumber(leg, "maxv"), LegNumber(leg, "xte"), {}};
    // The type is checked first because get throws on a value that is not a string.
    if (leg.is_object() && leg.contains("tgname") && leg["tgname"].is_string())
        fields.turnName = leg["tgname"].get<std::string>();
    return fields;
}

RouteEdit DeleteWayPoints(const std::vector<Tavrik::IntPoint>& vertices, const nlohmann::json& legs,
                          const std::set<int>& selected)
{
    RouteEdit edit{{}, nlohmann::json::array()};
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        // Selected numbers refer to the original list, so nothing shifts while deleting: with 4
        // way points and {1, 2} selected, 0 and 3 remain with legs 0 and 3.
        if (selected.contains(static_cast<int>(i))) continue;
        edit.vertices.push_back(vertices[i]);
        // A leg is added even where the original has none, which keeps both lists equally long.
        edit.legs.push_back(KeptLeg(LegAt(legs, i)));
    }
    return edit;
}

RouteEdit ModifyWayPoint(const std::vector<Tavrik::IntPoint>& vertices, const nlohmann::json& legs, std::size_t index,
                         Tavrik::IntPoint position, const LegFields& fields)
{
    RouteEdit edit{vertices, legs};
    // Done before the range check, so an index past the end still returns one leg per way point,
    // and before legs[index] is written, which needs that element to exist.
    FitLegs(edit.legs, vertices.size());
    if (index >= vertices.size()) return edit;
    edit.vertices[index] = position;
    // The leg is replaced whole: other keys it held go, and "tgname" is written even when empty.
    edit.legs[index] = {{"maxv", fields.maxSpeed}, {"xte", fields.crossTrack}, {"tgname", fields.turnName}};
    return edit;
}

RouteEdit InsertWayPoints(const std::vector<Tavrik::IntPoint>& vertices, const nlohmann::json& legs, int before,
                          const std::vector<Tavrik::IntPoint>& imported, const nlohmann::json& importedLegs)
{
    nlohmann::json oldLegs = legs;
    // Without this, a short old array would let imported legs slide onto old way points.
    FitLegs(oldLegs, vertices.size());
    nlohmann::json newLegs = importedLegs;
    FitLegs(newLegs, imported.size());
    // With 4 way points, 0 puts the imported ones first, 2 between the second and third, and -1 or
    // 7 both become 4, the end.
    const std::size_t at =
        before < 0 || static_cast<std::size_t>(before) > vertices.size() ? vertices.size() : static_cast<std::size_t>(before);

    RouteEdit edit{{}, nlohmann::json::array()};
    edit.vertices.reserve(vertices.size() + imported.size());
    edit.vertices.insert(edit.vertices.end(), vertices.begin(), vertices.begin() + static_cast<std::ptrdiff_t>(at));
    edit.vertices.insert(edit.vertices.end(), imported.begin(), imported.end());
    edit.vertices.insert(edit.vertices.end(), vertices.begin() + static_cast<std::ptrdiff_t>(at), vertices.end());
    // Legs are split at the same place as the way points: 4 old and 2 imported at 1 give old 0,
    // imported 0 and 1, then old 1 to 3.
    for (std::size_t i = 0; i < at; ++i) edit.legs.push_back(oldLegs[i]);
    for (const auto& leg : newLegs) edit.legs.push_back(leg);
    for (std::size_t i = at; i < vertices.size(); ++i) edit.legs.push_back(oldLegs[i]);
    return edit;
}

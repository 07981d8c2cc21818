// The route editor's changes to a route's way points and legs, made on copies so that a failed
// save leaves the editor as it was. Every result holds exactly one leg per way point, and each
// way point keeps its own leg however the list around it changes.
#pragma once

#include "core/int_geometry.h"

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

// The leg of one way point as the editor shows it: 0 for a missing or unusable number, an empty
// name when there is none. The name is UTF-8 as stored.
struct LegFields {
    double maxSpeed = 0;
    double crossTrack = 0;
    std::string turnName;
};

// The leg of way point index; legs may be null or shorter than the way points.
LegFields ReadLeg(const nlohmann::json& legs, std::size_t index);

struct RouteEdit {
    std::vector<Tavrik::IntPoint> vertices;
    nlohmann::json legs;
};

// The way points not selected, in order, each with its own leg ("maxv" and "xte", 0 where
// missing, and its "tgname" when it has one).
RouteEdit DeleteWayPoints(const std::vector<Tavrik::IntPoint>& vertices, const nlohmann::json& legs,
                          const std::set<int>& selected);

// Way point index moved to position with the leg made of fields; the others keep theirs.
RouteEdit ModifyWayPoint(const std::vector<Tavrik::IntPoint>& vertices, const nlohmann::json& legs, std::size_t index,
                         Tavrik::IntPoint position, const LegFields& fields);

// The imported way points with their legs inserted before way point before (appended when before
// is negative or past the end). Imported points without a leg get the default leg.
RouteEdit InsertWayPoints(const std::vector<Tavrik::IntPoint>& vertices, const nlohmann::json& legs, int before,
                          const std::vector<Tavrik::IntPoint>& imported, const nlohmann::json& importedLegs);

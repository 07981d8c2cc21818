// The records of the three overlay stores as the global lists hold them. Geometry is in int32
// hundredths of Web-Mercator metres, times are seconds since 1970.
#pragma once

#include "core/int_geometry.h"
#include "overlays/point_label_style.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Geometry kinds of corrections and notices (column PRIM); a record not yet filled has none.
inline constexpr std::uint8_t kKindPoint = 1;
inline constexpr std::uint8_t kKindLine = 2;
inline constexpr std::uint8_t kKindArea = 3;
inline constexpr std::uint8_t kKindNone = 255;

// One correction, or one group header row of the corrections list (in memory only, negative id).
struct CorrectionRecord {
    std::int32_t id = 0;
    std::int32_t orderNumber = 0;
    std::uint8_t kind = kKindNone;
    std::string styleName;  // composite style name; a header row's group name
    std::int64_t lastModified = 0;
    Tavrik::IntRect box;
    std::vector<Tavrik::IntPoint> vertices;
    std::unique_ptr<PointLabelStyle> labelStyle;  // points with a label only
    std::int32_t minScale = 0;                    // minimum display scale denominator; 0 none
    std::string group;                            // empty: ungrouped
    bool isGroupHeader = false;
};

// One notice.
struct AnnounceRecord {
    std::int32_t id = 0;
    std::int32_t orderNumber = 0;
    std::string name;
    std::int64_t lastModified = 0;
    Tavrik::IntRect bounds;
    std::vector<Tavrik::IntPoint> reservedPoints;  // always empty
    std::uint8_t kind = kKindNone;
    std::vector<Tavrik::IntPoint> vertices;
    std::string content;
};

// One route: its way points and, parallel to them, its legs (route_legs.h).
struct RouteRecord {
    std::int32_t id = 0;
    std::int32_t orderNumber = 0;
    std::string name;
    std::int64_t lastModified = 0;
    Tavrik::IntRect box;
    std::vector<Tavrik::IntPoint> vertices;
    nlohmann::json legs;
};

// The paths of a GPX file as the imports take them in: the routes ("rte"), the segments of each
// track ("trkseg" in "trk"), or the way points directly under "gpx" as one list. The reader runs
// the GPX parser but keeps only what an import keeps: each point is converted when its element
// ends (its position in world metres and, where legs are read, its leg) and its nodes are
// dropped at once; a path stops taking points past the import's point limit; every text is held
// to the text limit; and whatever else a path or point holds (times, elevations, symbols, links,
// extensions) is skipped without being built, only counted. What it holds thus grows with what
// the import keeps, never with the file: a track of two million points is read in the memory of
// fifty thousand.
#pragma once

#include "overlays/gpx/parser.h"
#include "overlays/gpx_import_limits.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// A point in world coordinates (Web-Mercator metres), x then y.
using WorldPointList = std::vector<std::pair<double, double>>;

// One route, track segment or list of way points as read.
struct GpxPath {
    // A route's own name; empty when it has none (a track's name stands in GpxTrackPaths).
    std::string name;
    // The points whose coordinates are numbers on the earth, in document order.
    WorldPointList points;
    // One leg per kept point when legs are read: its "desc" when that holds a leg (the default leg
    // otherwise), with the point's "name" as the turning-point name where the leg has none and
    // the name is not a copy of the leg's JSON.
    nlohmann::json legs = nlohmann::json::array();
    // Every point element of the path, kept or not.
    std::size_t pointElements = 0;
    std::size_t notNumbers = 0;   // "lat" or "lon" no decimal number
    std::size_t outOfRange = 0;   // beyond ±90° or ±180°
    // Points whose "desc" holds no leg but a description for people (other than the point's
    // name), when legs are read: the description has no place in a route.
    std::size_t descsNotLegs = 0;
    // Past the point limit, or a point's coordinate, name or "desc" past the text limit: the
    // points read are dropped and the import refuses the path whole.
    bool tooLarge = false;
    // Children of the path and of its points read that no route keeps: times, elevations,
    // symbols, comments, links, extensions and the like.
    std::size_t otherDetails = 0;
};

struct GpxTrackPaths {
    std::string name;
    std::vector<GpxPath> segments;
    // Children of the track itself that no route keeps (those of its segments count there).
    std::size_t otherDetails = 0;
};

// Which paths a reader takes; the others are skipped, only counted.
enum class GpxPathKinds {
    kRoutesAndTracks,  // the route import
    kWayPoints,        // the vertex-list imports
};

class GpxPathReader : public gpx::Parser {
public:
    // `maxPoints` bounds each path's point elements; `readLegs` says whether points get legs.
    GpxPathReader(GpxPathKinds kinds, std::size_t maxPoints, bool readLegs);

    void OnStartElement(const std::string& name) override;
    void OnAttribute(const std::string& name) override;
    void OnEndElement() override;
    void OnText(const std::string& text) override;

    std::vector<GpxPath> routes;
    std::vector<GpxTrackPaths> tracks;
    GpxPath wayPoints;
    // The elements under "gpx", counted whether taken or not.
    std::size_t routeElements = 0;
    std::size_t trackElements = 0;
    std::size_t wayPointElements = 0;

private:
    // Whether an element or attribute of that name under the current node is to be built; one
    // that is not is skipped whole.
    bool Builds(const std::string& name, std::int32_t kind);
    // The path a point under `parent` belongs to, or null when none is being read there.
    GpxPath* PathOf(const gpx::Node& parent);
    // A point element starting: counted, and built while its path stays within the limit.
    bool StartsPoint(GpxPath* path);
    void TakePoint(const gpx::WPT& point, GpxPath& path, bool barForm) const;
    // Drops `node` from its parent and deletes it with what was made since `mark`.
    void Drop(gpx::Node& node, std::size_t mark);

    const GpxPathKinds kinds_;
    const std::size_t maxPoints_;
    const bool readLegs_;
    // Depth inside an element being skipped; 0 when none is.
    int skipDepth_ = 0;
    // The registry's size when the element of each level began, for Drop.
    std::size_t pathMark_ = 0;
    std::size_t segmentMark_ = 0;
    std::size_t pointMark_ = 0;
};

// The problem of a read that failed or found no "gpx" element: expat's text with
// "，位置：第<line>行，第<column>列".
std::string ReadErrorPosition(const gpx::Parser& parser);

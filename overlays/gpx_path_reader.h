// The paths of a GPX file as the imports take them in: the routes ("rte"), the segments of each
// track ("trkseg" in "trk"), or the way points directly under "gpx" as one list. The reader runs
// the GPX parser with the report that prints on the standard error stream, so every element is
// built and reported as the parser builds it (unknown ones among them), but each point is
// converted when its element ends (its position in world metres and, where legs are read, its
// leg) and its nodes are dropped at once, and so are each segment and path when they end; a path
// stops taking points past the import's point limit; every text is held to the text limit. What
// it holds thus grows with what the import keeps, never with the points: a track of two million
// points is read in the memory of fifty thousand.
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
    // The position of every point on the earth, in document order.
    WorldPointList points;
    // The legs, when legs are read: for the way points of the vertex-list import one per point,
    // its "desc" or the default leg; for the routes and track segments one per point up to the
    // last point whose "desc" is not empty (null when none has one), a point before it without a
    // "desc" taking the default leg, so that every leg stays with its own point.
    nlohmann::json legs;
    // Every point element of the path.
    std::size_t pointElements = 0;
    // Points left out, with their legs, for a "lat" or "lon" that is no number or lies beyond
    // ±90° or ±180°.
    std::size_t pointsOffEarth = 0;
    // Past the point limit, or a point's coordinate or "desc" past the text limit: the points
    // read are dropped and the import refuses the path whole.
    bool tooLarge = false;
};

struct GpxTrackPaths {
    std::string name;
    std::vector<GpxPath> segments;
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
    void OnEndElement() override;

    std::vector<GpxPath> routes;
    std::vector<GpxTrackPaths> tracks;
    GpxPath wayPoints;
    // The elements under "gpx", counted whether taken or not.
    std::size_t routeElements = 0;
    std::size_t trackElements = 0;
    std::size_t wayPointElements = 0;

private:
    // Counts and marks the paths and points that an element of that name under the current
    // node starts.
    void NoteStart(const std::string& name);
    // The path a point under `parent` belongs to, or null when none is being read there.
    GpxPath* PathOf(const gpx::Node& parent);
    // A point element starting: marked for Drop, and counted in its path (null when its path is
    // not read), which stops taking points past the limit.
    void StartsPoint(GpxPath* path);
    void TakePoint(const gpx::WPT& point, GpxPath& path, bool barForm) const;
    // Drops `node` from its parent and deletes it with what was made since `mark`.
    void Drop(gpx::Node& node, std::size_t mark);

    const GpxPathKinds kinds_;
    const std::size_t maxPoints_;
    const bool readLegs_;
    // The registry's size when the element of each level began, for Drop.
    std::size_t pathMark_ = 0;
    std::size_t segmentMark_ = 0;
    std::size_t pointMark_ = 0;
};

// Why a read failed or found no "gpx" element: expat's text with "，位置：第<line>行，第<column>列",
// or, for a well-formed document without a "gpx" element, that the file holds no GPX.
std::string ReadFailureText(const gpx::Parser& parser);

// The paths of a GPX file as the imports take them in: the routes ("rte") and the segments of
// each track ("trkseg" in "trk"), handed over one by one as each ends, or the way points directly
// under "gpx" as one list. The reader runs the GPX parser with the report that prints on the
// standard error stream, so every element is built and reported as the parser builds it (unknown
// ones among them), but each point is converted when its element ends (its position in world
// metres and, where legs are read, its leg) and its nodes are dropped at once, and so are each
// segment and path when they end; a path stops taking points past the import's point limit;
// every text is held to the text limit. What it holds thus grows with one path, never with the
// file: a file of thousands of routes is read in the memory of its largest, and a track of two
// million points in the memory of fifty thousand.
#pragma once

#include "overlays/gpx/parser.h"
#include "overlays/gpx_import_limits.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A point in world coordinates (Web-Mercator metres), x then y.
using WorldPointList = std::vector<std::pair<double, double>>;

// One route, track segment or list of way points as read.
struct GpxPath {
    // A route's own name, or the name of a segment's track; empty when it has none.
    std::string name;
    // A track segment's number in its track, from 1; 0 for a route and for the way points.
    std::size_t segment = 0;
    // The position of every point on the earth, in document order.
    WorldPointList points;
    // The legs, when legs are read: for the way points of the vertex-list import one per point,
    // its "desc" or the default leg; for the routes and track segments one per point up to the
    // last point whose "desc" is not empty (null when none has one), a point before it without a
    // "desc" taking the default leg, so that every leg stays with its own point.
    nlohmann::json legs;
    // Every point element of the path.
    std::size_t pointElements = 0;
    // Points left out, with their legs, for a "lat" or "lon" that is no decimal number or lies
    // beyond the charts' world (coordinate_text.h).
    std::size_t pointsOffEarth = 0;
    // Points taken whose "desc" was written as a leg but does not read as one (route_legs.h):
    // they have the default leg in its place.
    std::size_t legsUnreadable = 0;
    // Past the point limit, or a point's coordinate or "desc" past the text limit: the points
    // read are dropped and the import refuses the path whole.
    bool tooLarge = false;
};

// Which paths a reader takes; the others are skipped, only counted.
enum class GpxPathKinds {
    kRoutesAndTracks,  // the route import
    kRoutes,           // the route import of a file that has routes after its tracks: first the
    kTracks,           // routes, then the tracks, in a second reading
    kWayPoints,        // the vertex-list imports
    kNone,             // the route import's first reading: what the file holds, and whether it reads whole
};

class GpxPathReader : public gpx::Parser {
public:
    // Takes each route or track segment as it ends; false stops the reading there.
    using PathTaker = std::function<bool(GpxPath& path)>;

    // `maxPoints` bounds each path's point elements; `readLegs` says whether points get legs.
    // A reader of routes or tracks hands them to `take`. Unknown elements are named on the
    // standard error stream when `reportUnknown` (a second reading of a file leaves it off).
    GpxPathReader(GpxPathKinds kinds, std::size_t maxPoints, bool readLegs, PathTaker take = {},
                  bool reportUnknown = true);

    void OnStartElement(const std::string& name) override;
    void OnAttribute(const std::string& name) override;
    void OnEndElement() override;

    // The names of the tracks (by their number in the file, from 0) whose name the file gives
    // only after one of their segments: as the segments end their name is not yet the track's.
    // A first reading finds them; a later reading of the same file is given them to use.
    const std::map<std::size_t, std::string>& LateTrackNames() const noexcept { return lateTrackNames_; }
    void UseTrackNames(std::map<std::size_t, std::string> names) { lateTrackNames_ = std::move(names); }
    // Whether a "rte" follows a "trk": the route import takes the routes first.
    bool RouteAfterTrack() const noexcept { return routeAfterTrack_; }

    GpxPath wayPoints;
    // The elements under "gpx", counted whether taken or not.
    std::size_t routeElements = 0;
    std::size_t trackElements = 0;
    std::size_t wayPointElements = 0;

private:
    bool TakesRoutes() const noexcept;
    bool TakesTracks() const noexcept;
    // Counts and marks the path or point the parser has just entered, if any: `before` is the
    // node it stood on, `mark` the registry's size before it made the new node.
    void NoteStart(const gpx::Node* before, std::size_t mark);
    // The path a point under `parent` belongs to, or null when none is being read there.
    GpxPath* PathOf(const gpx::Node& parent);
    // A point element starting: marked for Drop, and counted in its path (null when its path is
    // not read), which stops taking points past the limit.
    void StartsPoint(GpxPath* path, std::size_t mark);
    void TakePoint(const gpx::WPT& point, GpxPath& path, bool barForm) const;
    // Drops `node` from its parent and deletes it with what was made since `mark`.
    void Drop(gpx::Node& node, std::size_t mark);
    void SegmentEnds(const std::string& trackName);
    void TrackEnds(const std::string& trackName);
    // Gives the open path to the taker (unless the reading stopped) and starts a new one.
    void HandOver();

    const GpxPathKinds kinds_;
    const std::size_t maxPoints_;
    const bool readLegs_;
    const PathTaker take_;
    // The route or track segment being read.
    GpxPath open_;
    // The registry's size when the element of each level began, for Drop.
    std::size_t pathMark_ = 0;
    std::size_t segmentMark_ = 0;
    std::size_t pointMark_ = 0;
    // Segments of the track being read, and its name as the first of them ended, and whether a
    // later one ended under another.
    std::size_t segments_ = 0;
    std::optional<std::string> segmentTrackName_;
    bool trackNameVaried_ = false;
    std::map<std::size_t, std::string> lateTrackNames_;
    bool routeAfterTrack_ = false;
};

// Why a read failed or found no "gpx" element: expat's text with "，位置：第<line>行，第<column>列",
// or, for a well-formed document without a "gpx" element, that the file holds no GPX.
std::string ReadFailureText(const gpx::Parser& parser);

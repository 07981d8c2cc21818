// Routes read from a GPX file into the route store: every "rte" becomes a route, and so does every
// track segment ("trkseg"), named after its track with " (Track Segment #<n>)", also one without
// a way point. Of a way point the import reads its "lat" and "lon" (decimal numbers, as GPX types
// them: coordinate_text.h) and its leg, the JSON its "desc" holds (the default leg where that is
// no leg, route_legs.h); a way point without a "desc" adds no leg unless a later way point has
// one. A "rte" without a name (GPX does not ask for one, the store does) is named after the file
// with its number among the file's routes, "<file name without extension> #<n>", rather than lost.
//
// The file is read twice. The first reading stores nothing: it finds whether the file reads
// whole and what it holds. The second reads it path by path (gpx_path_reader.h) and stores each
// route as it ends: added (or found under its name) and its way points written, one after the
// other, the routes before the tracks, each in the file's order. The import thus holds one route
// at a time, whatever the size of the file.
//
// What is lost is reported, never passed for a complete import: a file that breaks off with an
// XML error is refused whole with the parser's message; routes that the store refused or that
// pass the import's limits, way points whose coordinates are no decimal numbers or lie beyond the
// charts' world (a latitude beyond ±85.08405905°, a longitude beyond ±180°; left out of their
// routes), legs written in "desc" that do not read (their way points keep the default leg), and
// way points standing alone outside any route, are counted in the message of a file that
// otherwise imported (the way points alone also beside "没有发现航线数据！").
#pragma once

#include <functional>
#include <string>

enum class DuplicateAction { kOverwrite, kSkip, kStop };

// Asked for every route whose name a route of the store bears already (ASCII letters compared
// upper-cased); the name is as read from the file.
using DuplicateQuestion = std::function<DuplicateAction(const std::string& name)>;

enum class RouteImportStatus {
    kDone,     // also when the file cannot be opened: nothing imported, no message
    kStopped,  // the user chose to stop; routes imported before stay
    kFailed,   // nothing imported; the message says why
};

struct RouteImportResult {
    RouteImportStatus status = RouteImportStatus::kDone;
    // "[<file name>]" and the problem: set when failed, and when done with anything of the file
    // left out (the file then belongs among the failures the module lists).
    std::u16string message;
    int routesImported = 0;
    int routesDropped = 0;      // the store refused to create or write them
    int routesTooLarge = 0;     // beyond the import's limits on way points or text lengths
    int wayPointsAlone = 0;     // "wpt" directly under "gpx": no route holds them
    int wayPointsOffEarth = 0;  // left out of the routes imported: coordinates no decimals or off the charts
    int legsUnreadable = 0;     // way points of the routes imported whose leg did not read: the default leg
};

RouteImportResult ImportRoutesFromGpx(const std::u16string& path, const DuplicateQuestion& askDuplicate);

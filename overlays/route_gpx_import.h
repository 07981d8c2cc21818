// Routes read from a GPX file into the route store: every "rte" becomes a route, and so does every
// track segment ("trkseg"), named after its track with " (Track Segment #<n>)". A "rte" without a
// name (GPX does not ask for one, the store does) is named after the file with its number among
// the file's routes, "<file name without extension> #<n>", and the note says so. Each way point
// gets exactly one leg: its "desc" as JSON, or the default leg when that is empty or unusable,
// and its "name" as the turning-point name where the leg has none.
//
// The file is read path by path (gpx_path_reader.h), so its size does not decide the memory the
// import takes, and the routes are written together in one transaction.
//
// Nothing that is lost goes unreported: a file that breaks off with an XML error is refused whole
// with the parser's message; routes that could not be stored or are too large, routes and track
// segments without a usable way point, way points whose coordinates are no numbers or lie beyond
// the earth, descriptions that are no leg, way points standing alone outside any route, and the
// details a route has no place for (times, elevations, symbols, links, extensions) are counted in
// the message of a file that otherwise imported.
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
    // "[<file name>]" and what the import did that the user did not ask for (the names it made up).
    std::u16string note;
    int routesImported = 0;
    int routesNamed = 0;        // stored under a made-up name
    int routesDropped = 0;      // the store refused to create or write them
    int routesTooLarge = 0;     // beyond the import's limits on way points or text lengths
    int routesWithoutPoints = 0;  // every way point refused: not created
    int segmentsEmpty = 0;      // track segments without a way point: skipped
    int pointsSkipped = 0;      // "lat" or "lon" not a decimal number
    int pointsOutOfRange = 0;   // latitude beyond ±90° or longitude beyond ±180°
    int descsNotLegs = 0;       // a way point's "desc" that holds no leg (a description for people)
    int wayPointsAlone = 0;     // "wpt" directly under "gpx": no route holds them
    int otherDetails = 0;       // elements of the routes taken and their way points no route keeps
};

RouteImportResult ImportRoutesFromGpx(const std::u16string& path, const DuplicateQuestion& askDuplicate);

// The vertex list of one overlay object exchanged with a GPX file: every vertex is one "wpt"
// directly under "gpx". The exports write the vertices of a correction or notice (each "wpt"
// named by its 1-based number) or the way points of a route (each with its leg in "desc"); the
// imports append the "wpt" elements of a file to the caller's points (world metres), and for
// routes one leg per point to the caller's legs.
#pragma once

#include "overlays/gpx/elements.h"
#include "overlays/gpx_path_reader.h"
#include "overlays/overlay_records.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// True when the whole file was written and closed cleanly; otherwise false and the file at the
// path is as it was.
bool ExportRouteNodesToGpx(const std::u16string& path, const RouteRecord& route);
bool ExportCorrectionNodesToGpx(const std::u16string& path, const CorrectionRecord& correction);
bool ExportAnnounceNodesToGpx(const std::u16string& path, const AnnounceRecord& notice);

// True when the file was read (or could not be opened, when nothing is appended). False, with the
// message set and nothing appended, when it is no GPX document, breaks off with an XML error,
// holds no "wpt" or would pass the import limits. Of each "wpt" the imports read its "lat" and
// "lon" (as the route import does) and the route editor's also its leg from "desc" (the default
// leg where there is none), one per point. A point whose coordinates are no decimal numbers or lie
// beyond the charts' world (a latitude beyond ±85.08405905°, a longitude beyond ±180°) is left out:
// the others are appended, the result is true and the message says how many were left out; it
// also counts the points whose "desc" was written as a leg that does not read (route_legs.h),
// appended with the default leg. The file is read point by point (gpx_path_reader.h): past the
// limits nothing more of it is held.
bool ImportRouteNodesFromGpx(const std::u16string& path, WorldPointList& points, nlohmann::json& legs,
                             std::u16string& message);
bool ImportNodesFromGpx(const std::u16string& path, WorldPointList& points, std::u16string& message);

// How an export writes degrees: the vertex lists with exactly 8 digits after the point
// (118.60583333), the routes with 8 significant digits in the C library's general form
// (118.60583), except that degrees the general form would write with an exponent (under 1e-4 in
// magnitude, which a GPX decimal cannot hold) are written in the fixed form without its
// trailing zeros.
using DegreesFormat = std::string (*)(double degrees);
std::string FixedDegreesText(double degrees);
std::string SignificantDegreesText(double degrees);

// The frame every export shares: a GPX 1.1 root with its namespace, version and creator; the
// list that pointList gives (the root's "wpt", or a route's "rtept") gets one point per vertex,
// in degrees written by degreesText, filled further by fillPoint; the file is written whole or
// not at all.
bool ExportGpxPoints(const std::u16string& path, const std::vector<Tavrik::IntPoint>& vertices,
                     const std::function<gpx::List<gpx::WPT>&(gpx::GPX&)>& pointList, DegreesFormat degreesText,
                     const std::function<void(gpx::WPT&, std::size_t)>& fillPoint);
// The point's "desc" with leg index of legs in its "|" form (GpxLegText); none when the leg is
// missing or null.
void SetLegDesc(gpx::WPT& wpt, const nlohmann::json& legs, std::size_t index);

// The file's name as the import messages show it: after the last "\" or "/", without a drive.
std::string FileNameForMessage(const std::string& path);

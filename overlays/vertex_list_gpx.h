// The vertex list of one overlay object exchanged with a GPX file: every vertex is one "wpt"
// directly under "gpx". The exports write the vertices of a correction or notice (each "wpt"
// named by its 1-based number) or the way points of a route (each with its leg in "desc"); the
// imports append the "wpt" elements of a file to the caller's points (world metres), and for
// routes one leg per point to the caller's legs.
#pragma once

#include "overlays/overlay_records.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

// A point in world coordinates (Web-Mercator metres), x then y.
using WorldPointList = std::vector<std::pair<double, double>>;

// True when the whole file was written and closed cleanly; otherwise false and the file at the
// path is as it was.
bool ExportRouteNodesToGpx(const std::u16string& path, const RouteRecord& route);
bool ExportCorrectionNodesToGpx(const std::u16string& path, const CorrectionRecord& correction);
bool ExportAnnounceNodesToGpx(const std::u16string& path, const AnnounceRecord& notice);

// True when the file was read (or could not be opened, when nothing is appended). False with
// the message set when it is no GPX document, breaks off with an XML error (nothing is appended
// then), or holds no "wpt".
bool ImportRouteNodesFromGpx(const std::u16string& path, WorldPointList& points, nlohmann::json& legs,
                             std::u16string& message);
bool ImportNodesFromGpx(const std::u16string& path, WorldPointList& points, std::u16string& message);

// The file's name as the import messages show it: after the last "\" or "/", without a drive.
std::string FileNameForMessage(const std::string& path);

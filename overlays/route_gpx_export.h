// Routes written to GPX files: one route per file, a "gpx" document with one "rte" whose way
// points are "rtept" elements with their legs in "desc". Exporting several routes at once puts
// each in "<folder>/<file name>.gpx", the file name made from the route's name so that it stays
// inside the folder whatever the name holds.
#pragma once

#include "overlays/overlay_records.h"

#include <filesystem>
#include <string>

// True when the whole file was written and closed cleanly (a full disk or any other write error
// gives false, and the file at the path is as it was).
bool ExportRoutesToGpx(const std::u16string& path, const RouteRecord& route);

// The route's name (UTF-8) as one file name without extension: path separators, control
// characters and the characters other systems reserve (< > : " | ? *) become "_", a leading dot
// and trailing dots and blanks too, so the name is never "." or "..", hidden or cut by another
// system; cut to whole UTF-8 characters so that with ".gpx" it fits a file name; "_" when empty.
std::string RouteExportFileName(const std::string& routeName);

// folder / RouteExportFileName(routeName) + ".gpx".
std::filesystem::path RouteExportPath(const std::filesystem::path& folder, const std::string& routeName);

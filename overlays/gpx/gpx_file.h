// Reading a GPX file into the model and writing a model to a file: the loops that the imports,
// the exports and the round-trip tool share.
#pragma once

#include "overlays/gpx/elements.h"

#include <cstdint>
#include <string>

namespace gpx {

class Report;

struct GpxFileRead {
    bool opened = false;
    // Every block parsed; when false, root may still hold what was read before the failure.
    bool complete = false;
    // Registered in g_gpxNodes; null when no "gpx" element started.
    GPX* root = nullptr;
    std::string errorText;
    std::int32_t errorLine = 0;
    std::int32_t errorColumn = 0;
};

GpxFileRead ReadGpxFile(const std::string& path, Report* report);

// Writes the document to a temporary file beside path, checks that every byte reached it and
// that it closed cleanly, then renames it over path; on failure path is untouched.
bool WriteGpxFile(const std::string& path, const Node& root);

// The problem of a failed read as "<text>, line <n>, column <n>".
std::string DescribeReadError(const GpxFileRead& read);

}  // namespace gpx

// The reference reading of S-57 cells: GDAL's ogrinfo run on the same files (with or without
// their updates, primitives and linkages returned), its text output parsed into features with
// typed fields and WKT geometry. The runs for all cells happen once per test program, in
// parallel, into a temporary folder removed when the program ends.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace TavrikTest {

struct GdalField {
  std::string type;  // Integer, Real, String, IntegerList, StringList ...
  std::string value;
};

struct GdalFeature {
  std::string layer;
  std::map<std::string, GdalField> fields;
  std::string geometry;  // WKT, empty when the feature has none
  const GdalField* Find(const std::string& name) const {
    const auto it = fields.find(name);
    return it == fields.end() ? nullptr : &it->second;
  }
};

struct GdalCell {
  std::vector<GdalFeature> features;  // every layer, in output order
};

// A coordinate of WKT: x, y and z when given.
struct WktPoint {
  double x = 0, y = 0, z = 0;
};

// The innermost coordinate lists of a WKT geometry in order (points of a multipoint, parts of a
// multilinestring, rings of polygons) and its keyword.
struct WktShape {
  std::string kind;
  std::vector<std::vector<WktPoint>> paths;
};
bool ParseWkt(const std::string& wkt, WktShape& shape);

// Items of an ogrinfo list value "(n:a,b,...)".
std::vector<std::string> GdalListItems(const std::string& value);

// Runs ogrinfo once for every (cell, apply updates) pair asked for, all at once; true when
// ogrinfo is installed.
bool PrepareGdalReadings(const std::vector<std::pair<std::filesystem::path, bool>>& cells);
// The reading of one cell, or nothing when GDAL could not open it.
std::optional<GdalCell> GdalReading(const std::filesystem::path& cell, bool applyUpdates);

}  // namespace TavrikTest

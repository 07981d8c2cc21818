// Fixtures shared by the store tests: a temporary folder per test, and real shapefile layers
// read through GDAL's ogr2ogr (the field's own tool) into plain features in stored units.
#pragma once

#include "core/int_geometry.h"
#include "core/shape_ref.h"
#include "store/sqlite_base.h"
#include "store/sqlite_statement.h"
#include "tests/support/temp_folder.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>


namespace Tavrik::test {

// The first column of the first row a query gives, or -1 without one.
inline std::int64_t QueryInt(SqliteBase& db, const std::string& sql)
{
    SqliteStatement query = db.PrepareStatement(sql);
    return query && query.StepRow() ? query.ColumnInt64(0) : -1;
}

// A folder of its own for one test, removed with everything in it when the test ends.
// One feature of a fixture: its attributes and its geometry in Web-Mercator centimetres.
struct FixtureFeature {
    nlohmann::json properties;
    std::uint8_t kind = 0;
    std::vector<IntPoint> points;
    std::vector<std::int32_t> partSizes;  // one entry per part

    // A view for the row buffer (part count 0 for a single part).
    ShapeRef View() const noexcept;
};

// Longitude and latitude (degrees, WGS 84) in stored units.
IntPoint StoredPoint(double longitude, double latitude);

// The path of a file of the shared data folder, or nothing when it is missing.
std::optional<std::string> SharedFile(const std::string& relative);

// Reads a shapefile of the shared data folder with ogr2ogr into features; nothing when the
// file or the tool is missing. Multi-geometries become multi-part features.
std::optional<std::vector<FixtureFeature>> LoadShapefile(const std::string& relative,
                                                         const TempFolder& scratch);

// Runs a shell command and returns its standard output, or nothing when it failed.
std::optional<std::string> RunCommand(const std::string& command);

// Whether a program is on the PATH.
bool HasProgram(const std::string& name);

}  // namespace Tavrik::test

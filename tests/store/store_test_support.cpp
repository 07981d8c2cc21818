// Shared fixtures of the store tests.
#include "store_test_support.h"

#include "core/mercator_projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

namespace Tavrik::test {

namespace {

// Web-Mercator metres to stored units.
constexpr double kUnitsPerMetre = 100.0;

IntPoint ToStored(const nlohmann::json& position)
{
    return StoredPoint(position.at(0).get<double>(), position.at(1).get<double>());
}

void AddPart(FixtureFeature& feature, const nlohmann::json& positions)
{
    for (const nlohmann::json& position : positions)
        feature.points.push_back(ToStored(position));
    feature.partSizes.push_back(static_cast<std::int32_t>(positions.size()));
}

bool ReadGeometry(const nlohmann::json& geometry, FixtureFeature& feature)
{
    const std::string type = geometry.at("type").get<std::string>();
    const nlohmann::json& c = geometry.at("coordinates");
    if (type == "Point") {
        feature.kind = kShapePoints;
        AddPart(feature, nlohmann::json::array({c}));
    } else if (type == "MultiPoint" || type == "LineString") {
        feature.kind = type == "MultiPoint" ? kShapePoints : kShapeLines;
        AddPart(feature, c);
    } else if (type == "MultiLineString" || type == "Polygon") {
        feature.kind = type == "Polygon" ? kShapeAreas : kShapeLines;
        for (const nlohmann::json& part : c)
            AddPart(feature, part);
    } else if (type == "MultiPolygon") {
        feature.kind = kShapeAreas;
        for (const nlohmann::json& polygon : c) {
            for (const nlohmann::json& ring : polygon)
                AddPart(feature, ring);
        }
    } else {
        return false;
    }
    return true;
}

}  // namespace

IntPoint StoredPoint(double longitude, double latitude)
{
    double x = 0.0;
    double y = 0.0;
    MercatorProjection::DefaultInstance().Forward(longitude, latitude, x, y);
    return {static_cast<std::int32_t>(std::lround(x * kUnitsPerMetre)),
            static_cast<std::int32_t>(std::lround(y * kUnitsPerMetre))};
}

ShapeRef FixtureFeature::View() const noexcept
{
    ShapeRef shape;
    shape.kind = kind;
    shape.pointCount = static_cast<std::int32_t>(points.size());
    shape.partCount = partSizes.size() > 1 ? static_cast<std::int32_t>(partSizes.size()) : 0;
    shape.partSizes = partSizes.size() > 1 ? partSizes.data() : nullptr;
    shape.points = points.data();
    return shape;
}

std::optional<std::string> SharedFile(const std::string& relative)
{
    const std::filesystem::path path = std::filesystem::path(TAVRIK_SHARED_DATA) / relative;
    if (!std::filesystem::exists(path))
        return std::nullopt;
    return path.string();
}

std::optional<std::string> RunCommand(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return std::nullopt;
    std::string output;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        output.append(buffer, n);
    if (::pclose(pipe.release()) != 0)
        return std::nullopt;
    return output;
}

bool HasProgram(const std::string& name)
{
    return RunCommand("command -v " + name + " >/dev/null 2>&1").has_value();
}

std::optional<std::vector<FixtureFeature>> LoadShapefile(const std::string& relative,
                                                         const TempFolder& scratch)
{
    const std::optional<std::string> source = SharedFile(relative);
    if (!source || !HasProgram("ogr2ogr"))
        return std::nullopt;
    const std::string target = scratch.File("fixture.geojson");
    std::filesystem::remove(target);
    if (!RunCommand("ogr2ogr -f GeoJSON -t_srs EPSG:4326 '" + target + "' '" + *source +
                    "' >/dev/null 2>&1"))
        return std::nullopt;
    std::ifstream in(target);
    const nlohmann::json document = nlohmann::json::parse(in);
    std::vector<FixtureFeature> features;
    for (const nlohmann::json& item : document.at("features")) {
        FixtureFeature feature;
        feature.properties = item.at("properties");
        if (item.at("geometry").is_null() || !ReadGeometry(item.at("geometry"), feature))
            continue;
        features.push_back(std::move(feature));
    }
    return features;
}

}  // namespace Tavrik::test

// Every shapefile of the shared data imports, with the records, parts and vertices that shpdump
// lists (but for latitudes beyond a pole, which are left out and counted), its texts intact, and
// the projected Bohai coast where cs2cs puts its lon/lat twin.
#include "auxdata/epsg_table.h"
#include "auxdata/shape_geometry.h"
#include "auxdata/shape_import.h"
#include "core/file_system.h"
#include "tests/auxdata/field_tools.h"
#include "tests/auxdata/import_fixture.h"
#include "tests/auxdata/store_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace Tavrik {
namespace {

// Runs the importer over real shapefiles and checks the resulting stores against independent
// tools. Imported brings one file into a dataset, checks the import's success and its count of
// skipped vertices, and hands back the rows read by ReadStore. The first test compares those rows
// with shpdump's listing, the second looks up attribute texts in them, and the third compares
// projected vertices with cs2cs output. Missing data or a missing tool skips a test instead of
// failing it.
const std::string kShapeData = std::string(TAVRIK_SHARED_DATA) + "/shp/";
// The false easting puts the 120 degree meridian at x = 500000, so places some way west of it
// still have positive eastings.
constexpr char kGaussKruger120[] = "+proj=tmerc +lat_0=0 +lon_0=120 +k=1 +x_0=500000 +y_0=0 +ellps=GRS80 +units=m +no_defs";
// Same ellipsoid as kGaussKruger120, so the lon/lat twin and the projected file differ by the
// projection alone. The leading "+proj=longlat" is what PastPole looks for.
constexpr char kLonLatGrs80[] = "+proj=longlat +ellps=GRS80 +no_defs";

// One file to import, with what the count test must know about it beyond shpdump's own figures.
struct SharedSet {
    const char* file;
    const char* source;
    // True where each vertex becomes a row of its own, so that rows are compared with the sum of
    // vertices and not with the records.
    bool multipoint;
    int pastPole = 0;  // vertices whose latitude lies beyond a pole
};

const SharedSet kSharedSets[] = {
    {"china_country/country.shp", test::kLonLatWgs84, false},
    {"derived_bohai_cgcs2000_gk_gbk/bohai_area_gk120.shp", kGaussKruger120, false},
    {"derived_bohai_cgcs2000_gk_gbk/bohai_area_lonlat.shp", kLonLatGrs80, false},
    {"derived_bohai_cgcs2000_gk_gbk/bohai_coast_gk120.shp", kGaussKruger120, false},
    {"osm_hawaii/gis.osm_places_free_1.shp", test::kLonLatWgs84, false},
    {"osm_hawaii/gis.osm_railways_free_1.shp", test::kLonLatWgs84, false},
    {"shapefilecpp_synthetic/line.shp", test::kLonLatWgs84, false},
    {"shapefilecpp_synthetic/multiline.shp", test::kLonLatWgs84, false},
    {"shapefilecpp_synthetic/multipoints.shp", test::kLonLatWgs84, true},
    {"shapefilecpp_synthetic/multipolygons.shp", test::kLonLatWgs84, false},
    {"shapefilecpp_synthetic/points.shp", test::kLonLatWgs84, false},
    {"shapefilecpp_synthetic/polygons.shp", test::kLonLatWgs84, false, 7},  // a circle over the pole
    {"tm_world_borders/TM_WORLD_BORDERS_SIMPL-0.2.shp", test::kLonLatWgs84, false},
};

class SharedShapefiles : public test::ImportFixture {
protected:
    // A skip raised in SetUp keeps the test body from running, so no test tries to import from a
    // folder that is absent.
    void SetUp() override {
        test::ImportFixture::SetUp();
        if (!FileExists(kShapeData)) GTEST_SKIP() << "shared shapefiles missing in " << kShapeData;
    }

    // Failures are recorded with EXPECT, since the ASSERT macros cannot be used in a function that
    // returns a value. The test therefore goes on after a failed import, and callers must check
    // the number of rows before indexing them.
    test::StoredLayer Imported(const std::string& file, const std::string& source, const std::string& dataset,
                               int pastPole = 0) {
        std::string message;
        ShapeImportReport report;
        EXPECT_TRUE(CExchanger().ImportShapefile(kShapeData + file, dataset, source, false, false, message, &report))
            << file << ": " << message;
        // Compared exactly: with the default of 0, a single vertex dropped from an ordinary file
        // fails the test.
        EXPECT_EQ(report.skippedVertices, pastPole) << file;
        return test::ReadStore(StorePath(dataset));
    }

    // The vertices of a dumped record whose latitude lies beyond a pole, in a geographic source.
    static int PastPole(const SharedSet& set, const test::DumpedShape& shape) {
        // rfind from position 0 tests for a prefix. In a projected source the second coordinate is
        // a northing in metres, and one such as 4300000 would otherwise count as a latitude beyond
        // the pole.
        if (std::string(set.source).rfind("+proj=longlat", 0) != 0) return 0;
        return static_cast<int>(std::count_if(shape.points.begin(), shape.points.end(), [](const auto& point) {
            // The absolute value covers both poles, and the tolerance keeps a vertex lying on the
            // pole, give or take rounding, from being counted.
            return std::abs(point.second) > kPoleLatitude + kPoleTolerance;
        }));
    }

    // The value of the named field in a row, as text.
    static std::string TextOf(const test::StoredLayer& layer, std::size_t row, const std::string& field) {
        // The match is exact, case included: "NAME" and "name" are different fields. A missing
        // field or row gives a marker text, which then shows up in the failure message.
        const auto at = std::find(layer.fieldNames.begin(), layer.fieldNames.end(), field);
        if (at == layer.fieldNames.end() || row >= layer.rows.size()) return "<no field>";
        // ReadStore fills fieldNames and values from the same field set in the same order, so the
        // position of the name is also that of the value.
        const auto& value = layer.rows[row].values[static_cast<std::size_t>(at - layer.fieldNames.begin())];
        return std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : "<not text>";
    }
};

TEST_F(SharedShapefiles, CountsEqualShpdumps) {
    if (!test::ToolInstalled("shpdump")) GTEST_SKIP() << "shpdump (shapelib) is not installed";
    int index = 0;
    for (const SharedSet& set : kSharedSets) {
        SCOPED_TRACE(set.file);
        // The running index gives every file its own dataset, set0, set1 and so on, so no import
        // meets the store of an earlier one.
        const auto layer = Imported(set.file, set.source, "set" + std::to_string(index++), set.pastPole);
        const auto dumped = test::ShpDump(kShapeData + set.file);
        // Without this, an unreadable dump would leave nothing to compare in the loops below.
        ASSERT_FALSE(dumped.empty());
        int pastPole = 0;
        for (const auto& shape : dumped) pastPole += PastPole(set, shape);
        EXPECT_EQ(pastPole, set.pastPole);
        // Records of 3 and 4 vertices must give 7 rows. Rows and records no longer pair up then,
        // so the comparison by record is skipped.
        if (set.multipoint) {
            std::size_t vertices = 0;
            for (const auto& shape : dumped) vertices += static_cast<std::size_t>(shape.vertices);
            EXPECT_EQ(layer.rows.size(), vertices);
            continue;
        }
        // Must hold before the loop, which uses one index for both lists.
        ASSERT_EQ(layer.rows.size(), dumped.size());
        for (std::size_t r = 0; r < dumped.size(); ++r) {
            const bool pointRecord = layer.type == kLayerPoint;
            // A point row holds one vertex. Elsewhere the vertices past a pole are taken off
            // first: a record of 20 with 7 of them beyond it must arrive with 13.
            EXPECT_EQ(layer.rows[r].points.size(),
                      pointRecord ? 1u : static_cast<std::size_t>(dumped[r].vertices - PastPole(set, dumped[r])))
                << r;
            // ReadStore leaves partSizes empty for a single part, so empty is read as 1 here.
            const std::size_t parts = layer.rows[r].partSizes.empty() ? 1 : layer.rows[r].partSizes.size();
            if (!pointRecord) {
                EXPECT_EQ(parts, static_cast<std::size_t>(dumped[r].parts)) << r;
            }
        }
    }
}

TEST_F(SharedShapefiles, TextsArriveIntactFromEveryCodePage) {
    const auto china = Imported("china_country/country.shp", test::kLonLatWgs84, "china");
    EXPECT_EQ(TextOf(china, 0, "cn_name"), "中华人民共和国");  // UTF-8 by its .cpg
    // The dataset name is itself non-ASCII, so this also covers the store's path and the layer
    // name.
    const auto bohai = Imported("derived_bohai_cgcs2000_gk_gbk/bohai_area_gk120.shp", kGaussKruger120, "渤海");
    EXPECT_EQ(bohai.name, "渤海");
    EXPECT_EQ(TextOf(bohai, 0, "cn_name"), "中华人民共和国");  // GBK by its .cpg
    const auto world = Imported("tm_world_borders/TM_WORLD_BORDERS_SIMPL-0.2.shp", test::kLonLatWgs84, "world");
    bool aland = false;
    // Any row may hold the name, so the test does not depend on the order of the records.
    for (std::size_t r = 0; r < world.rows.size(); ++r) aland = aland || TextOf(world, r, "NAME") == "Åland Islands";
    EXPECT_TRUE(aland) << "the Latin-1 name of the table's language driver";
    const auto places = Imported("osm_hawaii/gis.osm_places_free_1.shp", test::kLonLatWgs84, "places");
    bool keahole = false;
    // Position 0 means the name begins with the word; whatever follows it is left open.
    for (std::size_t r = 0; r < places.rows.size(); ++r) keahole = keahole || TextOf(places, r, "name").find("Kēahole") == 0;
    EXPECT_TRUE(keahole);
}

TEST_F(SharedShapefiles, GaussKrugerCoastLandsWithinACentimetreOfItsTwin) {
    if (!test::ToolInstalled("cs2cs") || !test::ToolInstalled("shpdump")) GTEST_SKIP() << "cs2cs or shpdump missing";
    const auto layer = Imported("derived_bohai_cgcs2000_gk_gbk/bohai_area_gk120.shp", kGaussKruger120, "gk");
    const auto twin = test::ShpDump(kShapeData + "derived_bohai_cgcs2000_gk_gbk/bohai_area_lonlat.shp");
    ASSERT_EQ(layer.rows.size(), 1u);
    ASSERT_EQ(twin.size(), 1u);
    const auto expected = test::Cs2cs(twin[0].points, kLonLatGrs80, EpsgToProj4(kEpsgWebMercator), SourcePath("twin.txt"));
    // Vertices are compared by index, which needs equal counts and the same order in both files.
    ASSERT_EQ(expected.size(), layer.rows[0].points.size());
    double worst = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Stored coordinates are whole centimetres and cs2cs gives metres: a stored 1234567 is
        // 12345.67 m. The larger deviation of either axis is kept, not the distance, so 0.008 in
        // both x and y still passes.
        worst = std::max(worst, std::abs(layer.rows[0].points[i].x / 100.0 - expected[i].first));
        worst = std::max(worst, std::abs(layer.rows[0].points[i].y / 100.0 - expected[i].second));
    }
    EXPECT_LE(worst, 0.01) << "metres";
}

}  // namespace
}  // namespace Tavrik

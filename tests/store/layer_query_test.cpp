// Queries over point, line and area layers filled from real shapefiles (OpenStreetMap places and
// railways of Hawaii, the world's country borders), checked against brute force over the same
// features, and row copying between layers.
#include "store/data_source.h"
#include "store/query_cursor.h"

#include "store_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace Tavrik {
namespace {

using test::FixtureFeature;
using test::TempFolder;

// Fills layers with features, runs queries on them and compares the ids found with a plain loop
// over the same features in memory. The comparison rests on one rule: rows are inserted in order
// into a new layer, so the feature at index i has id i + 1. Features from shapefiles cover box,
// point, size and condition queries, field access and copying between layer types. A second
// fixture with a few hand-made lines settles the exact edges: touching boxes, distances just
// inside or outside the tolerance, and unreadable geometry.
struct FieldSpec {
    const char* name;
    std::uint8_t type;
};

// Writes the features into a new layer in one transaction; attributes that are null stay NULL.
DataLayer* LoadLayer(DataSource& store, const std::string& name, std::uint8_t type,
                     const std::vector<FixtureFeature>& features,
                     const std::vector<FieldSpec>& specs)
{
    FieldSet fields;
    for (const FieldSpec& spec : specs)
        fields.Add(spec.name, spec.type);
    DataLayer* layer = store.CreateLayer(name, fields, type);
    // The layer is created before the transaction starts, so the transaction covers the rows
    // alone.
    if (layer == nullptr || !store.Begin())
        return nullptr;
    TransactionGuard guard(&store);
    for (const FixtureFeature& feature : features) {
        layer->BeginInsert();
        layer->SetGeometry(feature.View());
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(specs.size()); ++i) {
            // A property the feature lacks comes back as a JSON null, which matches none of the
            // branches below, so the column is never set.
            const nlohmann::json& value = feature.properties.value(specs[i].name, nlohmann::json());
            // The integer test has to come before the general number test, because is_number is
            // also true for integers, which would then be stored as doubles.
            if (value.is_string())
                layer->SetText(i, value.get<std::string>());
            else if (value.is_number_integer())
                layer->SetInt64(i, value.get<std::int64_t>());
            else if (value.is_number())
                layer->SetDouble(i, value.get<double>());
        }
        // Row ids start at 1, so a smaller result means that the row was not written. Returning
        // here leaves the guard unmarked.
        if (layer->WriteRow() < 1)
            return nullptr;
    }
    guard.committed = true;
    return store.Commit() ? layer : nullptr;
}

// Whether a box is at least `size` wide or high (in 64 bits: world-wide boxes overflow int32).
bool AtLeast(const IntRect& b, std::int64_t size)
{
    // Casting one operand makes the whole subtraction 64-bit. From -2003750834 to 2003750834 the
    // width is 4007501668, more than an int32 can hold.
    return std::int64_t{b.maxX} - b.minX >= size || std::int64_t{b.maxY} - b.minY >= size;
}

bool Overlaps(const IntRect& a, const IntRect& b)
{
    // The comparisons include equality, so boxes that share just an edge or a corner overlap,
    // which is the rule the queries follow too.
    return a.minX <= b.maxX && a.maxX >= b.minX && a.minY <= b.maxY && a.maxY >= b.minY;
}

// Column 0 of a query is the row id. Reading moves the cursor to its end, so a second call needs a
// new Select, and the set drops the order of the rows.
std::set<std::int32_t> Ids(QueryCursor& cursor)
{
    std::set<std::int32_t> ids;
    while (cursor.Next())
        ids.insert(sqlite3_column_int(cursor.Statement(), 0));
    return ids;
}

IntPoint Stored(double lon, double lat) { return test::StoredPoint(lon, lat); }

// Holds the features in static members for the whole suite, while the store and its three layers
// belong to a single test. A test can therefore add or copy layers without affecting the next one.
class RealLayers : public ::testing::Test {
protected:
    // ogr2ogr runs once for the suite; each test builds its own store from the features.
    static void SetUpTestSuite()
    {
        TempFolder scratch;
        const auto places = test::LoadShapefile("shp/osm_hawaii/gis.osm_places_free_1.shp", scratch);
        const auto railways =
            test::LoadShapefile("shp/osm_hawaii/gis.osm_railways_free_1.shp", scratch);
        const auto countries = test::LoadShapefile(
            "shp/tm_world_borders/TM_WORLD_BORDERS_SIMPL-0.2.shp", scratch);
        // One missing source is enough to leave all three lists empty, and the tests then skip.
        loaded = places && railways && countries;
        if (loaded) {
            placeFeatures = *places;
            railFeatures = *railways;
            countryFeatures = *countries;
        }
    }

    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no test meets null layers.
        if (!loaded)
            GTEST_SKIP() << "shared shapefiles or GDAL's ogr2ogr are missing";
        ASSERT_TRUE(store.Create(folder.File("real.ode")));
        placeLayer = LoadLayer(store, "Places", kLayerPoint, placeFeatures,
                               {{"name", kFieldText}, {"population", kFieldInt32}, {"fclass", kFieldText}});
        railLayer = LoadLayer(store, "Railways", kLayerLine, railFeatures,
                              {{"fclass", kFieldText}, {"name", kFieldText}});
        countryLayer = LoadLayer(store, "Countries", kLayerArea, countryFeatures,
                                 {{"NAME", kFieldText}, {"POP2005", kFieldInt64}, {"FIPS", kFieldText},
                                  {"AREA", kFieldInt32}});
        ASSERT_TRUE(placeLayer && railLayer && countryLayer);
    }

    // Brute force over the fixture: ids (1-based, in insertion order) passing `test`.
    template <typename Test>
    static std::set<std::int32_t> Expected(const std::vector<FixtureFeature>& features, Test test)
    {
        std::set<std::int32_t> ids;
        // Ids are one higher than indexes: the feature at index 10 is row 11.
        for (std::size_t i = 0; i < features.size(); ++i) {
            if (test(features[i]))
                ids.insert(static_cast<std::int32_t>(i + 1));
        }
        return ids;
    }

    static inline bool loaded = false;
    static inline std::vector<FixtureFeature> placeFeatures;
    static inline std::vector<FixtureFeature> railFeatures;
    static inline std::vector<FixtureFeature> countryFeatures;
    // The folder is declared before the store, so the store is destroyed first and its file is
    // closed while the folder still exists.
    TempFolder folder;
    DataSource store;
    DataLayer* placeLayer = nullptr;
    DataLayer* railLayer = nullptr;
    DataLayer* countryLayer = nullptr;
};

TEST_F(RealLayers, CountsAndExtentsMatchTheShapefiles)
{
    // Fixes the size of the source data, on which the literal row counts in the copy tests depend.
    EXPECT_EQ(placeFeatures.size(), 490u);
    EXPECT_EQ(railFeatures.size(), 21u);
    EXPECT_EQ(countryFeatures.size(), 246u);
    // Inserting rows leaves the statistics out of date, so they must be refreshed before Count and
    // Extent can be compared.
    for (DataLayer* layer : {placeLayer, railLayer, countryLayer})
        ASSERT_TRUE(layer->UpdateStats());
    EXPECT_EQ(placeLayer->Count(), 490);
    EXPECT_EQ(countryLayer->Count(), 246);
    std::vector<IntPoint> all;
    for (const FixtureFeature& f : railFeatures)
        all.insert(all.end(), f.points.begin(), f.points.end());
    // The layer's extent must equal the box around all vertices of all railways, without any
    // margin.
    EXPECT_EQ(railLayer->Extent(), BoundingRect(all));
}

TEST_F(RealLayers, BoxQueriesReturnEveryFeatureWhoseBoxMeetsTheBox)
{
    // Around the island of Oahu, and a box across the Atlantic.
    const IntRect boxes[] = {{Stored(-158.4, 21.2).x, Stored(-158.4, 21.2).y, Stored(-157.6, 21.8).x,
                              Stored(-157.6, 21.8).y},
                             {Stored(-40, -10).x, Stored(-40, -10).y, Stored(10, 50).x,
                              Stored(10, 50).y}};
    for (const IntRect& box : boxes) {
        QueryFilter filter;
        filter.mode = kQueryBox;
        filter.box = box;
        for (auto [layer, features] :
             {std::pair{placeLayer, &placeFeatures}, std::pair{railLayer, &railFeatures},
              std::pair{countryLayer, &countryFeatures}}) {
            QueryCursor cursor;
            ASSERT_TRUE(layer->Select(filter, cursor, nullptr, false, false));
            // A box query promises no more than overlapping bounding boxes, so the brute force
            // compares boxes too and not the shapes.
            const auto expected = Expected(*features, [&](const FixtureFeature& f) {
                return Overlaps(f.View().Bounds(), box);
            });
            EXPECT_EQ(Ids(cursor), expected) << layer->Name();
        }
    }
    QueryFilter oahu;
    oahu.mode = kQueryBox;
    oahu.box = boxes[0];
    QueryCursor cursor;
    // The last two arguments ask for the geometry and for the box. A point layer serves both from
    // the same two columns.
    ASSERT_TRUE(placeLayer->Select(oahu, cursor, placeLayer->GetFields(), true, true));
    bool sawHonolulu = false;
    while (cursor.Next()) {
        sawHonolulu = sawHonolulu || cursor.GetText(0) == "Honolulu";
        // Point layers give their point as geometry and box: TAVRIK_X1, TAVRIK_Y1.
        EXPECT_EQ(cursor.GeometryColumn(), 4);
        EXPECT_EQ(cursor.BoxColumn(), 4);
        EXPECT_TRUE(oahu.box.Contains({sqlite3_column_int(cursor.Statement(), 4),
                                       sqlite3_column_int(cursor.Statement(), 5)}));
    }
    // Also guards against a loop that never ran and so checked nothing.
    EXPECT_TRUE(sawHonolulu);
}

TEST_F(RealLayers, PointQueriesTestTheExactDistance)
{
    // Mauna Kea, in the middle of the island of Hawaii.
    const IntPoint maunaKea = Stored(-155.468, 19.821);
    QueryFilter filter;
    // With a tolerance of 0 the point has to lie inside the area itself. The boxes of other
    // countries may contain it, but they must not appear in the result.
    filter.SetPoint(maunaKea, 0.0);
    QueryCursor cursor;
    FieldSet* fields = countryLayer->GetFields();
    ASSERT_TRUE(countryLayer->Select(filter, cursor, fields, true, false));
    std::vector<std::string> names;
    while (cursor.Next())
        names.push_back(cursor.GetText(fields->IndexOf("NAME")));
    EXPECT_EQ(names, std::vector<std::string>{"United States"});

    // Railways within 2 km of a point of one of them, against the shapes themselves.
    const IntPoint onRail = railFeatures[3].points[1];
    // One kilometre is 100000 units, so this is 2 km.
    const double tolerance = 200000.0;
    // The point is moved 1000 units on each axis, about 1414 in all and well within the tolerance,
    // so at least this railway must be found.
    filter.SetPoint({onRail.x + 1000, onRail.y - 1000}, tolerance);
    ASSERT_TRUE(railLayer->Select(filter, cursor, nullptr, true, false));
    // The brute force applies HitTest to every feature without looking at boxes, so a row wrongly
    // dropped by the box stage would show up as a difference.
    const auto expected = Expected(railFeatures, [&](const FixtureFeature& f) {
        return f.View().HitTest(filter.point, tolerance);
    });
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(Ids(cursor), expected);

    // Point layers are tested by the distance of their point.
    const IntPoint place = placeFeatures[10].points[0];
    // Offsets of 300 and 400 give a distance of exactly 500, and a distance equal to the tolerance
    // still counts.
    filter.SetPoint({place.x + 300, place.y + 400}, 500.0);
    ASSERT_TRUE(placeLayer->Select(filter, cursor, nullptr, true, false));
    EXPECT_TRUE(Ids(cursor).contains(11));
    // One unit more on x gives the square root of 250601, about 500.6, which is outside.
    filter.SetPoint({place.x + 301, place.y + 400}, 500.0);
    ASSERT_TRUE(placeLayer->Select(filter, cursor, nullptr, true, false));
    EXPECT_FALSE(Ids(cursor).contains(11));
}

TEST_F(RealLayers, MinimumSizeAndConditionFilterInTheStatement)
{
    // Countries at least 10 km wide or high, with a population over 100 million.
    QueryFilter filter;
    filter.minimumSize = 1000000;
    // The condition and the tail are pieces of SQL that become part of the statement, so the
    // sorting is done by SQLite.
    filter.condition = "POP2005>100000000";
    filter.tail = "ORDER BY POP2005 DESC";
    QueryCursor cursor;
    FieldSet* fields = countryLayer->GetFields();
    ASSERT_TRUE(countryLayer->Select(filter, cursor, fields, false, true));
    std::vector<std::string> names;
    while (cursor.Next())
        names.push_back(cursor.GetText(0));
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "China");
    const auto expected = Expected(countryFeatures, [](const FixtureFeature& f) {
        // A country without a population counts as 0 and fails the test, just as a NULL does in
        // the SQL comparison.
        return AtLeast(f.View().Bounds(), 1000000) &&
               f.properties.value("POP2005", 0LL) > 100000000;
    });
    EXPECT_EQ(names.size(), expected.size());

    // The minimum size alone leaves out the small island states.
    filter = QueryFilter{};
    // This is 500 km; a country passes if either its width or its height reaches it.
    filter.minimumSize = 50000000;
    ASSERT_TRUE(countryLayer->Select(filter, cursor, nullptr, false, false));
    const auto large = Expected(countryFeatures, [](const FixtureFeature& f) {
        return AtLeast(f.View().Bounds(), 50000000);
    });
    // Makes sure the limit really excludes something, since otherwise a query that ignored it
    // would pass as well.
    EXPECT_LT(large.size(), countryFeatures.size());
    EXPECT_EQ(Ids(cursor), large);

    // A condition that is not SQL fails to prepare and leaves the cursor reset.
    filter.condition = "NAME ==== 'x";
    EXPECT_FALSE(countryLayer->Select(filter, cursor, nullptr, false, false));
    // The cursor still held the statement of the query before; a failed Select must not leave it
    // usable.
    EXPECT_EQ(cursor.Statement(), nullptr);
    EXPECT_FALSE(cursor.Next());
}

TEST_F(RealLayers, FieldReadersStayInsideTheRequestedFields)
{
    // Two of the layer's four fields are requested, so the indexes 0 and 1 refer to this set and
    // not to the layer's own.
    FieldSet wanted;
    wanted.Add("NAME", kFieldText);
    wanted.Add("POP2005", kFieldInt64);
    QueryFilter filter;
    // Inside an SQL string an apostrophe is written twice.
    filter.condition = "NAME='Cote d''Ivoire'";
    QueryCursor cursor;
    ASSERT_TRUE(countryLayer->Select(filter, cursor, &wanted, false, false));
    ASSERT_TRUE(cursor.Next());
    EXPECT_EQ(cursor.GetText(0), "Cote d'Ivoire");
    // Access by name ignores case.
    EXPECT_GT(cursor.GetInt("pop2005"), 10000000);
    EXPECT_GT(cursor.GetDouble("POP2005"), 1e7);
    EXPECT_TRUE(cursor.GetBool("POP2005"));
    // Not requested, or outside the requested fields: nothing, never a neighbouring column.
    EXPECT_EQ(cursor.GetInt("AREA"), 0);
    // Index 2 is the first one past the two requested fields.
    EXPECT_EQ(cursor.GetText(2), "");
    EXPECT_EQ(cursor.GetText(-1), "");
    EXPECT_EQ(cursor.GetText(1000), "");
    EXPECT_FALSE(cursor.Next());

    ASSERT_TRUE(countryLayer->Select(QueryFilter{}, cursor, nullptr, true, false));
    ASSERT_TRUE(cursor.Next());
    // Without requested fields there is no first field column, and index 0 must not fall through
    // to the id or the geometry.
    EXPECT_EQ(cursor.FirstFieldColumn(), -1);
    EXPECT_EQ(cursor.GetText(0), "");
    EXPECT_EQ(cursor.GetInt("NAME"), 0);
    cursor.Reset();
    EXPECT_EQ(cursor.Layer(), nullptr);
    EXPECT_FALSE(cursor.Next());
}

TEST_F(RealLayers, CopyingAreasIntoLinesKeepsEveryRing)
{
    FieldSet lineFields;
    lineFields.Add("name", kFieldText);  // matches NAME of the countries
    lineFields.Add("fips", kFieldText);
    DataLayer* borders = store.CreateLayer("Borders", lineFields, kLayerLine);
    ASSERT_TRUE(borders->CopyRowsFrom(countryLayer));

    QueryCursor source;
    QueryCursor copy;
    QueryFilter ordered;
    // Both queries are sorted by id, so the two cursors walk through the same countries in step.
    ordered.tail = "ORDER BY TAVRIK_ID";
    ASSERT_TRUE(countryLayer->Select(ordered, source, countryLayer->GetFields(), true, false));
    ASSERT_TRUE(borders->Select(ordered, copy, borders->GetFields(), true, false));
    std::int32_t rows = 0;
    std::int32_t nullFips = 0;
    while (source.Next()) {
        ASSERT_TRUE(copy.Next());
        ShapeRef from;
        ShapeRef to;
        // The shapes are compared before either cursor moves on, as they refer to the rows the
        // cursors stand on.
        ASSERT_TRUE(source.CurrentShape(from));
        ASSERT_TRUE(copy.CurrentShape(to));
        // The kind changes to lines while points and parts stay the same, so a country of several
        // rings becomes one row with as many parts.
        EXPECT_EQ(to.kind, kShapeLines);
        ASSERT_EQ(to.pointCount, from.pointCount);
        EXPECT_EQ(to.partCount, from.partCount);
        EXPECT_TRUE(std::equal(from.points, from.points + from.pointCount, to.points));
        EXPECT_EQ(copy.GetText(0), source.GetText(0));
        // The column type is asked from SQLite because NULL and an empty string are different
        // values. The second field, fips, lies one column after the first.
        if (sqlite3_column_type(copy.Statement(), copy.FirstFieldColumn() + 1) == SQLITE_NULL)
            ++nullFips;
        ++rows;
    }
    // The copy must end together with the source, without extra rows.
    EXPECT_FALSE(copy.Next());
    EXPECT_EQ(rows, 246);
    // Countries without a FIPS code (Åland among them) keep NULL there.
    EXPECT_GT(nullFips, 0);

    // Lines do not become areas: nothing is written.
    DataLayer* areas = store.CreateLayer("Areas", FieldSet{}, kLayerArea);
    EXPECT_FALSE(areas->CopyRowsFrom(railLayer));
    // A layer cannot be copied into itself, nor from a null source; the count of 0 below covers
    // all three refusals.
    EXPECT_FALSE(areas->CopyRowsFrom(areas));
    EXPECT_FALSE(areas->CopyRowsFrom(nullptr));
    ASSERT_TRUE(areas->UpdateStats());
    EXPECT_EQ(areas->Count(), 0);
}

TEST_F(RealLayers, CopiesWithoutCommonFieldsCarryGeometryAndRowCount)
{
    FieldSet unrelated;
    unrelated.Add("Other", kFieldInt32);
    DataLayer* mixed = store.CreateLayer("Mixed", unrelated, kLayerMixed);
    ASSERT_TRUE(mixed->CopyRowsFrom(placeLayer));
    ASSERT_TRUE(mixed->CopyRowsFrom(railLayer));
    ASSERT_TRUE(mixed->UpdateStats());
    // Two copies into one layer add up, giving 511 rows.
    EXPECT_EQ(mixed->Count(), 490 + 21);
    QueryFilter filter;
    filter.condition = "Other IS NOT NULL";
    QueryCursor cursor;
    ASSERT_TRUE(mixed->Select(filter, cursor, nullptr, false, false));
    // The sources have no field called Other, so it stays NULL in all the copied rows.
    EXPECT_FALSE(cursor.Next());

    // Everything can become points; an attribute table takes the attributes alone.
    DataLayer* vertices = store.CreateLayer("Vertices", FieldSet{}, kLayerPoint);
    ASSERT_TRUE(vertices->CopyRowsFrom(railLayer));
    FieldSet names;
    names.Add("NAME", kFieldText);
    DataLayer* table = store.CreateLayer("Names", names, kLayerOverlayTable);
    ASSERT_TRUE(table->CopyRowsFrom(countryLayer));
    ASSERT_TRUE(vertices->UpdateStats());
    ASSERT_TRUE(table->UpdateStats());
    // Copying lines to points makes one row per railway, not one per vertex.
    EXPECT_EQ(vertices->Count(), 21);
    EXPECT_EQ(table->Count(), 246);
}

// Small synthetic layers for the exact boundary rules.
class BoundaryQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store.Create(folder.File("edges.ode")));
        lines = store.CreateLayer("Lines", FieldSet{}, kLayerLine);
        table = store.CreateLayer("Table", FieldSet{}, kLayerOverlayTable);
        ASSERT_TRUE(lines && table);
    }

    // The tests count on the ids 1, 2, 3 following the order of these calls. A failed assertion
    // here ends just this helper, not the test that called it.
    void AddLine(IntPoint a, IntPoint b)
    {
        const IntPoint line[] = {a, b};
        lines->BeginInsert();
        lines->SetGeometry(ShapeRef{kShapeLines, 2, 0, nullptr, line});
        ASSERT_GT(lines->WriteRow(), 0);
    }

    TempFolder folder;
    DataSource store;
    DataLayer* lines = nullptr;
    DataLayer* table = nullptr;
};

TEST_F(BoundaryQueries, BoxesThatOnlyTouchCount)
{
    AddLine({0, 0}, {10, 0});     // touches the box's left edge at x = 10
    AddLine({30, 30}, {40, 40});  // touches its top-right corner
    AddLine({41, 0}, {50, 0});    // misses it
    QueryFilter filter;
    filter.mode = kQueryBox;
    // The third line starts at x = 41, beyond the right edge at 30.
    filter.box = {10, -5, 30, 30};
    QueryCursor cursor;
    ASSERT_TRUE(lines->Select(filter, cursor, nullptr, false, true));
    EXPECT_EQ(Ids(cursor), (std::set<std::int32_t>{1, 2}));
    // No fields are requested, so the box columns follow directly after the id.
    EXPECT_EQ(cursor.BoxColumn(), 1);
}

TEST_F(BoundaryQueries, PointModeUsesTheWholeUnitBoxAroundThePoint)
{
    AddLine({0, 10}, {20, 10});     // through the point
    AddLine({0, 11}, {20, 11});     // inside the box, 1 away
    AddLine({10, 10}, {10, 10});    // a degenerate line on the point itself
    QueryFilter filter;
    filter.SetPoint({10, 10}, 0.5);
    // The tolerance of 0.5 is rounded up to a whole unit on each side, so the box runs from 9 to
    // 11.
    EXPECT_EQ(filter.box, (IntRect{9, 9, 11, 11}));
    QueryCursor cursor;
    ASSERT_TRUE(lines->Select(filter, cursor, nullptr, true, false));
    EXPECT_EQ(Ids(cursor), (std::set<std::int32_t>{1, 3}));
}

TEST_F(BoundaryQueries, AttributeTablesRefuseSpatialFilters)
{
    for (int i = 0; i < 3; ++i) {
        table->BeginInsert();
        // A row with neither geometry nor fields is still written and gets an id.
        ASSERT_GT(table->WriteRow(), 0);
    }
    QueryFilter filter;
    filter.mode = kQueryBox;
    QueryCursor cursor;
    EXPECT_FALSE(table->Select(filter, cursor, nullptr, false, false));
    filter.SetPoint({0, 0}, 1.0);
    EXPECT_FALSE(table->Select(filter, cursor, nullptr, false, false));
    // Without a spatial mode the same table can be read, even though geometry and box are
    // requested.
    EXPECT_TRUE(table->Select(QueryFilter{}, cursor, nullptr, true, true));
    EXPECT_EQ(Ids(cursor).size(), 3u);
}

TEST_F(BoundaryQueries, ACorruptGeometryBlobIsNoGeometry)
{
    AddLine({0, 0}, {10, 0});
    AddLine({0, 1}, {10, 1});
    // Cuts the stored geometry of the first line to 12 bytes, which leaves its shape unreadable.
    ASSERT_TRUE(store.Exec("UPDATE Lines SET TAVRIK_GE=substr(TAVRIK_GE,1,12) WHERE TAVRIK_ID=1"));
    QueryFilter filter;
    filter.SetPoint({5, 0}, 2.0);
    QueryCursor cursor;
    ASSERT_TRUE(lines->Select(filter, cursor, nullptr, true, false));
    EXPECT_EQ(Ids(cursor), (std::set<std::int32_t>{2}));

    DataLayer* copy = store.CreateLayer("Copy", FieldSet{}, kLayerLine);
    ASSERT_TRUE(copy->CopyRowsFrom(lines));
    ASSERT_TRUE(copy->UpdateStats());
    // The copy succeeds as a whole and leaves out the unreadable row.
    EXPECT_EQ(copy->Count(), 1);
}

}  // namespace
}  // namespace Tavrik

// Identify on converted real cells: the objects that a box or a click finds are the objects GDAL
// lists at that place in the source cell, with the dictionary's Chinese class and attribute names
// and the cell's attribute texts; the query turns them into rows.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/code_page.h"
#include "editing/identify_query.h"
#include "editing/identify_search.h"
#include "store/s57_dictionary.h"
#include "tests/editing/real_cells_fixture.h"

namespace {

using namespace TavrikTest;
using Tavrik::FeatureKey;
using Tavrik::IntPoint;
using Tavrik::IntRect;

// Classes the converter keeps out of the identifiable layers: the coverage and quality meta
// objects describe the cell rather than the sea.
bool IsCellMetaClass(const std::string& acronym) { return acronym.rfind("M_", 0) == 0; }

std::string ChineseClassName(const std::string& acronym)
{
    const auto* definition = Tavrik::g_dictionary.FindClass(Tavrik::g_dictionary.ClassCode(acronym));
    if (definition == nullptr) return {};
    const auto name = definition->names.find("zh_CN");
    return name != definition->names.end() ? name->second : std::string();
}

// A box of `half` centimetres around the given fraction of the cell's extent.
IntRect BoxIn(const Tavrik::CellEntry& entry, double fx, double fy, std::int32_t half)
{
    const auto x = static_cast<std::int32_t>((entry.extent[0] + fx * entry.Width()) * 100);
    const auto y = static_cast<std::int32_t>((entry.extent[1] + fy * entry.Height()) * 100);
    return {x - half, y - half, x + half, y + half};
}

TEST_F(RealCells, BoxQueriesFindTheObjectsGdalListsThere)
{
    struct Place {
        const char* cell;
        double fx, fy;
        std::int32_t half;
    } places[] = {{"US4MD81M", 0.5, 0.5, 100000},   {"US4MD81M", 0.25, 0.7, 50000},
                  {"US4MD81M", 0.8, 0.2, 200000},   {"AA4C1XMS", 0.5, 0.5, 300000},
                  {"AA5C1CDE", 0.4, 0.6, 100000}};
    std::size_t compared = 0;
    for (const Place& place : places) {
        SCOPED_TRACE(std::string(place.cell) + " " + std::to_string(place.fx) + "," + std::to_string(place.fy));
        const IntRect box = BoxIn(Entry(place.cell), place.fx, place.fy, place.half);
        const auto reference = OgrFeatures(place.cell, box);
        if (reference.empty()) GTEST_SKIP() << "ogrinfo is not installed or lists nothing";
        std::vector<IdentifyHit> hits;
        SearchObjectsInBox(library_, Only(place.cell), box, {}, hits);
        std::set<FeatureKey> found;
        for (const IdentifyHit& hit : hits) found.insert(hit.key);
        for (const auto& [key, feature] : reference) {
            if (IsCellMetaClass(feature.layer)) continue;
            EXPECT_TRUE(found.count(key)) << feature.layer << " " << key.id << "/" << key.subdivision << " missing";
            ++compared;
        }
        for (const FeatureKey& key : found) {
            EXPECT_TRUE(reference.count(key)) << key.id << "/" << key.subdivision << " not listed by GDAL";
        }
    }
    EXPECT_GT(compared, 100u);
}

TEST_F(RealCells, AClickFindsTheObjectsUnderItWithChineseNames)
{
    // Every lateral buoy of the cell, clicked at its position with 1 mm of a 1:20,000 view.
    const std::vector<IdentifyHit>& buoys = ObjectsOf("US4MD81M", "BOYLAT");
    ASSERT_GT(buoys.size(), 10u);
    const double tolerance = 20000.0 * 0.001 * 100;  // 1 mm at 1:20,000, in centimetres
    const std::u16string buoyName = Tavrik::FromUtf8(ChineseClassName("BOYLAT"));
    ASSERT_FALSE(buoyName.empty());
    const auto* objnam = Tavrik::g_dictionary.AttributeCode("OBJNAM");
    ASSERT_NE(objnam, nullptr);
    const std::u16string objnamName = Tavrik::FromUtf8(objnam->names.at("zh_CN"));
    std::size_t named = 0;
    for (std::size_t i = 0; i < buoys.size(); i += buoys.size() / 4) {
        const IntPoint at = buoys[i].geometry.Get().Points()[0];
        std::vector<IdentifyHit> hits;
        SearchObjectsAtPoint(library_, Only("US4MD81M"), at, tolerance, {}, hits);
        const IntRect box{at.x - static_cast<std::int32_t>(tolerance), at.y - static_cast<std::int32_t>(tolerance),
                          at.x + static_cast<std::int32_t>(tolerance), at.y + static_cast<std::int32_t>(tolerance)};
        const auto reference = OgrFeatures("US4MD81M", box);
        const IdentifyHit* buoy = nullptr;
        for (std::size_t h = 0; h < hits.size(); ++h) {
            EXPECT_EQ(hits[h].index, static_cast<std::int32_t>(h));
            EXPECT_EQ(hits[h].dataset, "US4MD81M");
            EXPECT_TRUE(reference.count(hits[h].key)) << "a hit GDAL does not list near the buoy";
            if (hits[h].key == buoys[i].key) buoy = &hits[h];
        }
        ASSERT_NE(buoy, nullptr) << "the clicked buoy " << buoys[i].key.id;
        EXPECT_EQ(buoy->className, buoyName);
        EXPECT_EQ(buoy->kind, 1);
        EXPECT_EQ(buoy->bounds, (IntRect{at.x, at.y, at.x, at.y}));
        EXPECT_FALSE(buoy->attributes.empty());
        const auto name = buoy->attributes.find(objnamName);
        if (name != buoy->attributes.end()) {
            EXPECT_FALSE(name->second.empty());
            ++named;
        }
        // The query lists every hit with its attributes.
        std::size_t expectedRows = 0;
        for (const IdentifyHit& hit : hits) expectedRows += 1 + hit.attributes.size();
        const IdentifyQueryResult result = IdentifyQuery::QueryObjects(hits, box, Session().DataFolder());
        EXPECT_EQ(result.rows.size(), expectedRows);
        EXPECT_EQ(result.message, Tavrik::FromUtf8("[US4MD81M]共查询到 [" + std::to_string(hits.size()) + "] 个物标"));
    }
    EXPECT_GT(named, 0u);
}

TEST_F(RealCells, AttributeTextsAreTheCellsValues)
{
    // The names of the cell's lateral buoys against GDAL's texts of them.
    const std::vector<IdentifyHit>& hits = ObjectsOf("US4MD81M", "BOYLAT");
    ASSERT_FALSE(hits.empty());
    const auto* objnam = Tavrik::g_dictionary.AttributeCode("OBJNAM");
    ASSERT_NE(objnam, nullptr);
    const auto reference = OgrFeatures("US4MD81M", Extent("US4MD81M"), "BOYLAT");
    if (reference.empty()) GTEST_SKIP() << "ogrinfo is not installed";
    const std::u16string objnamName = Tavrik::FromUtf8(objnam->names.at("zh_CN"));
    std::size_t checked = 0;
    for (const IdentifyHit& hit : hits) {
        const auto listed = reference.find(hit.key);
        ASSERT_NE(listed, reference.end()) << hit.key.id;
        const auto name = hit.attributes.find(objnamName);
        const auto gdalName = listed->second.fields.find("OBJNAM");
        ASSERT_EQ(name != hit.attributes.end(), gdalName != listed->second.fields.end()) << hit.key.id;
        if (name == hit.attributes.end()) continue;
        EXPECT_EQ(name->second, gdalName->second);
        ++checked;
    }
    EXPECT_GT(checked, 0u);
}

}  // namespace

namespace {

TEST_F(RealCells, AllObjectsOfOneSearchComeFromTheTopmostCellWithHits)
{
    const std::vector<const Tavrik::CellEntry*> view = {&Entry("AA4C1XMS"), &Entry("AA5C1CDE")};
    const IntRect detail = Extent("AA5C1CDE");
    const IntRect overview = Extent("AA4C1XMS");
    std::vector<IdentifyHit> hits;
    SearchObjectsInBox(library_, view, BoxIn(Entry("AA5C1CDE"), 0.5, 0.5, 50000), {}, hits);
    ASSERT_FALSE(hits.empty());
    for (const IdentifyHit& hit : hits) EXPECT_EQ(hit.dataset, "AA5C1CDE");
    // Outside the detailed cell, the overview below it answers.
    const IntRect outside{overview.minX + 1000, overview.minY + 1000, detail.minX - 1000, overview.minY + 400000};
    ASSERT_LT(outside.minX, outside.maxX);
    SearchObjectsInBox(library_, view, outside, {}, hits);
    ASSERT_FALSE(hits.empty());
    for (const IdentifyHit& hit : hits) EXPECT_EQ(hit.dataset, "AA4C1XMS");
    // A filter that keeps nothing lets the walk go on to the cell below, which then has no hit
    // either.
    SearchObjectsInBox(library_, view, BoxIn(Entry("AA5C1CDE"), 0.5, 0.5, 50000),
                       [](std::int32_t, std::uint8_t) { return false; }, hits);
    EXPECT_TRUE(hits.empty());
}

}  // namespace

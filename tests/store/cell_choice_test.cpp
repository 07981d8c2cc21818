// The choice of cells for a view: the index against brute force, the display-scale filter at its
// thresholds, the draw order, the thinning of covered detailed cells, and hidden entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "store/chart_library.h"
#include "store/chart_settings_link.h"
#include "tests/store/chart_test_support.h"

namespace Tavrik {
namespace {

using test::CatalogImage;
using test::MakeEntry;

// 1000 / 0.25 is exact in single precision, so on the equator S = 4000 / resolution exactly as
// the filter computes it, and N millimetres of the screen are N * S / 1000 metres.
constexpr float kPixelMm = 0.25f;

ViewTransform ViewAtScale(double scale)
{
    ViewTransform view;
    view.snap = false;
    view.resolution = 4000.0 / scale;
    return view;
}

// An entry centred on the equator at x = 0, `wMm` by `hMm` millimetres on screen at `scale`.
CellEntry SizedEntry(const std::string& name, std::uint8_t band, std::int32_t entryScale, double scale, double wMm,
                     double hMm)
{
    const double w = wMm * scale / 1000 / 2;
    const double h = hMm * scale / 1000 / 2;
    return MakeEntry(name, band, entryScale, -w, -h, w, h);
}

std::vector<std::string> Names(const std::vector<const CellEntry*>& list)
{
    std::vector<std::string> names;
    for (const CellEntry* entry : list) names.push_back(entry->name);
    return names;
}

TEST(CellScaleFilter, ThresholdsOfTheDisplayScale)
{
    ChartLibrary library;
    CellEntry limited = SizedEntry("M", 4, 10000, 50000, 1, 1);
    limited.scaleMin = 50000;
    CellEntry upper = SizedEntry("X", 4, 10000, 20000, 500, 500);
    upper.scaleMax = 20000;
    const CellEntry small = SizedEntry("S", 4, 10000, 30000, 20, 20);
    const CellEntry wide = SizedEntry("W", 4, 10000, 30000, 40, 20);
    const CellEntry overScaled = SizedEntry("O", 4, 10000, 50000, 40, 20);
    const CellEntry longOverScaled = SizedEntry("L", 4, 10000, 50000, 120, 20);
    const CellEntry world = MakeEntry("G", 1, 1000000, -2.5e7, -5e4, 2.5e7, 5e4);
    const struct {
        const CellEntry& entry;
        double scale;
        bool out;
    } cases[] = {
        {limited, 50001, false},  {limited, 50001.5, true},  // scaleMin: S - 1 > m
        {upper, 19999, false},    {upper, 19998.5, true},    // scaleMax: S + 1 < M
        {small, 30000, true},                                // 20 x 20 mm
        {wide, 30000, false},                                // 40 x 20 mm, S <= 4 x scale
        {overScaled, 50000, true},                           // S > 4 x scale, both below 100 mm
        {longOverScaled, 50000, false},                      // one side above 100 mm
        {world, 4e9, false},                                 // world-wide: only the 10 mm rule
        {world, 1e10, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsCellOutOfScale(library, ViewAtScale(c.scale), kPixelMm, c.entry), c.out)
            << c.entry.name << " at 1:" << c.scale;
}

TEST(CellScaleFilter, AwayFromTheEquatorTheLimitsScaleWithTheParallel)
{
    ChartLibrary library;
    library.SetSpherical(1);
    double x = 0;
    double y = 0;
    library.Projection().Forward(10, 60, x, y);
    CellEntry entry = MakeEntry("N", 4, 10000, x - 10, y - 10, x + 10, y + 10);
    entry.scaleMin = 50000;  // at 60 degrees on the sphere: compared with 25000 of the local scale
    EXPECT_FALSE(IsCellOutOfScale(library, ViewAtScale(50001), kPixelMm, entry));
    EXPECT_TRUE(IsCellOutOfScale(library, ViewAtScale(50004), kPixelMm, entry));
}

TEST(CellDrawOrder, ExplicitOrderThenCoarserScaleThenBandKindName)
{
    CellEntry none = MakeEntry("A", 4, 10000, 0, 0, 1, 1);
    CellEntry ordered = none;
    ordered.drawOrder = 3;
    ordered.scale = 1000000;
    CellEntry coarse = MakeEntry("Z", 4, 90000, 0, 0, 1, 1);
    CellEntry lowBand = MakeEntry("Y", 3, 10000, 0, 0, 1, 1);
    CellEntry source = MakeEntry("B", 4, 10000, 0, 0, 1, 1);
    source.kind = kCellKindOde;
    CellEntry name = MakeEntry("B", 4, 10000, 0, 0, 1, 1);
    CellEntry huge = MakeEntry("H", 4, -1, 0, 0, 1, 1);  // 4294967295 as unsigned: the coarsest
    EXPECT_TRUE(CompareCellsForDraw(&none, &ordered));
    EXPECT_FALSE(CompareCellsForDraw(&ordered, &none));
    EXPECT_TRUE(CompareCellsForDraw(&coarse, &none));
    EXPECT_TRUE(CompareCellsForDraw(&huge, &coarse));
    EXPECT_TRUE(CompareCellsForDraw(&lowBand, &none));
    EXPECT_TRUE(CompareCellsForDraw(&name, &source));
    EXPECT_TRUE(CompareCellsForDraw(&none, &name));
    EXPECT_FALSE(CompareCellsForDraw(&none, &none));
}

class CellChoiceTest : public testing::Test {
protected:
    std::vector<std::string> Choose(const std::vector<CellEntry>& entries, double scale,
                                    const WorldRect& rect = {-1e6, -1e6, 1e6, 1e6})
    {
        EXPECT_TRUE(library_.LoadCatalogBytes(CatalogImage(entries)));
        std::vector<const CellEntry*> chosen;
        library_.QueryCells(ViewAtScale(scale), kPixelMm, rect, chosen);
        return Names(chosen);
    }

    ChartLibrary library_;
};

TEST_F(CellChoiceTest, DetailedCellsUnderACoarserChartAreThinned)
{
    // At 1:25000 the band-3 cell of 1:10000 is shown beyond twice its scale, 100 mm wide.
    const CellEntry cover = SizedEntry("C", 2, 40000, 25000, 2000, 2000);
    const CellEntry detail = SizedEntry("D", 3, 10000, 25000, 100, 100);
    using Names = std::vector<std::string>;
    EXPECT_EQ(Choose({cover, detail}, 25000), Names{"C"});
    EXPECT_EQ(Choose({cover, detail}, 15000), (Names{"C", "D"}));  // within twice its scale
    CellEntry tooCoarse = cover;
    tooCoarse.scale = 80000;  // 8 x the detailed scale: not a covering chart
    EXPECT_EQ(Choose({tooCoarse, detail}, 25000), (Names{"C", "D"}));
    CellEntry overlay = cover;
    overlay.overlay = 1;
    EXPECT_EQ(Choose({overlay, detail}, 25000), (Names{"C", "D"}));
    CellEntry sameBand = cover;
    sameBand.band = 3;
    EXPECT_EQ(Choose({sameBand, detail}, 25000), (Names{"C", "D"}));
    const CellEntry large = SizedEntry("D", 3, 10000, 25000, 700, 100);  // 700 mm: worth showing
    EXPECT_EQ(Choose({cover, large}, 25000), (Names{"C", "D"}));
    CellEntry limited = detail;
    limited.scaleMin = 30000;
    EXPECT_EQ(Choose({cover, limited}, 25000), (Names{"C", "D"}));
    CellEntry outside = detail;
    outside.extent[2] = cover.extent[2] + 1;  // not contained
    outside.extent[0] = outside.extent[2] - 2000;
    EXPECT_EQ(Choose({cover, outside}, 25000), (Names{"C", "D"}));
    // Thinning stops at the first entry from the end whose band is 1 or less.
    const CellEntry overview = SizedEntry("E", 1, 5000, 25000, 150, 150);
    EXPECT_EQ(Choose({cover, detail, overview}, 25000), (Names{"C", "D", "E"}));
}

TEST_F(CellChoiceTest, OnlyEntriesWhoseInteriorMeetsTheViewAreChosen)
{
    const CellEntry a = MakeEntry("A", 4, 50000, 0, 0, 5000, 5000);
    const CellEntry b = MakeEntry("B", 4, 50000, 5000, 0, 10000, 5000);
    using Names = std::vector<std::string>;
    EXPECT_EQ(Choose({a, b}, 50000, {1000, 1000, 5000, 2000}), Names{"A"});  // B only touches
    EXPECT_EQ(Choose({a, b}, 50000, {1000, 1000, 5001, 2000}), (Names{"A", "B"}));
    EXPECT_EQ(Choose({a, b}, 50000, {20000, 20000, 30000, 30000}), Names{});
    EXPECT_EQ(Choose({}, 50000), Names{});
}

TEST_F(CellChoiceTest, CellsForViewTakesTheViewsRectangle)
{
    const CellEntry cover = SizedEntry("C", 2, 40000, 25000, 2000, 2000);
    const CellEntry detail = SizedEntry("D", 3, 10000, 25000, 100, 100);
    CellEntry east = SizedEntry("F", 3, 10000, 25000, 100, 100);
    east.extent[0] += 20000;
    east.extent[2] += 20000;
    ASSERT_TRUE(library_.LoadCatalogBytes(CatalogImage({cover, detail, east})));
    ViewTransform view = ViewAtScale(10000);  // both detailed cells drawn at this scale
    view.width = 800;
    view.height = 600;
    view.CenterOn(0, 0);  // 2000 m wide: D only
    std::vector<const CellEntry*> chosen;
    library_.CellsForView(view, kPixelMm, chosen);
    EXPECT_EQ(Names(chosen), (std::vector<std::string>{"C", "D"}));
    view.CenterOn(20000, 0);
    library_.CellsForView(view, kPixelMm, chosen);
    EXPECT_EQ(Names(chosen), (std::vector<std::string>{"C", "F"}));
    view.CenterOn(-1e6, 0);
    library_.CellsForView(view, kPixelMm, chosen);
    EXPECT_TRUE(chosen.empty());
}

TEST(CellIndex, WalksFindWhatBruteForceFinds)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> position(-2e7, 2e7);
    std::uniform_real_distribution<double> logSize(1, 7);
    std::vector<CellEntry> entries;
    for (int i = 0; i < 3000; ++i) {
        const double x = position(random);
        const double y = position(random);
        const double w = std::pow(10, logSize(random));
        const double h = std::pow(10, logSize(random));
        entries.push_back(MakeEntry("R" + std::to_string(i), 4, 50000, x, y, x + w, y + h));
    }
    for (int i = 0; i < 100; ++i) entries.push_back(MakeEntry("SAME" + std::to_string(i), 5, 1000, 5, 5, 6, 6));
    ChartLibrary library;
    ASSERT_TRUE(library.LoadCatalogBytes(CatalogImage(entries)));
    for (int q = 0; q < 200; ++q) {
        const double x = position(random);
        const double y = position(random);
        const double size = std::pow(10, logSize(random));
        WorldRect rect{x, y, x + size, y + size};
        if (q == 0) rect = {0, 0, 10, 10};  // over the stack of equal extents
        std::vector<const CellEntry*> found;
        CellQuadtree::CollectInRect(library.Index(), rect, found);
        std::set<std::string> walked;
        for (const CellEntry* entry : found) walked.insert(entry->name);
        EXPECT_EQ(walked.size(), found.size()) << "an entry indexed twice";
        std::set<std::string> brute;
        for (const CellEntry& e : entries)
            if (e.extent[0] < rect.maxX && rect.minX < e.extent[2] && e.extent[1] < rect.maxY && rect.minY < e.extent[3])
                brute.insert(e.name);
        ASSERT_EQ(walked, brute) << "query " << q;
    }
}

TEST(CellIndex, DegenerateExtentsStillBuildAndAreFound)
{
    // A damaged catalogue can hold extents whose node centre overflows to infinity, or rounds
    // onto the node's edge (a box one denormal high): both once split into the same box for ever.
    struct Case {
        const char* what;
        double extent[4];
        WorldRect query;
    };
    const Case cases[] = {
        {"near the largest double", {1e308, 1e308, 1.5e308, 1.5e308}, {1.1e308, 1.1e308, 1.2e308, 1.2e308}},
        {"one denormal high", {0, 0, 0, 5e-324}, {-1, -1, 1, 1}},
    };
    for (const Case& c : cases) {
        for (const int copies : {1, 40}) {
            std::vector<CellEntry> entries;
            for (int i = 0; i < copies; ++i)
                entries.push_back(MakeEntry("ODD" + std::to_string(i), 4, 50000, c.extent[0], c.extent[1], c.extent[2], c.extent[3]));
            ChartLibrary library;
            ASSERT_TRUE(library.LoadCatalogBytes(CatalogImage(entries))) << c.what;
            std::vector<const CellEntry*> found;
            CellQuadtree::CollectInRect(library.Index(), c.query, found);
            EXPECT_EQ(found.size(), static_cast<std::size_t>(copies)) << c.what;
        }
    }
}

TEST(CellHidden, ByTheEntrysFlagOrTheDisplaySettings)
{
    CellEntry entry = MakeEntry("A", 4, 1, 0, 0, 1, 1);
    EXPECT_FALSE(IsCellHidden(nullptr));
    EXPECT_FALSE(IsCellHidden(&entry));
    test::FakeChartSettings settings;
    settings.hidden = {"A"};
    SetChartSettingsLink(&settings);
    EXPECT_TRUE(IsCellHidden(&entry));
    SetChartSettingsLink(nullptr);
    entry.hidden = 1;
    EXPECT_TRUE(IsCellHidden(&entry));
}

}  // namespace
}  // namespace Tavrik

// Hazard depths, isolated dangers, obstructions, rocks and wrecks.
#include <gtest/gtest.h>

#include "presentation/cs_hazard_depth.h"
#include "presentation/cs_obstructions.h"
#include "tests/portrayal/procedure_fixture.h"

namespace Tavrik {
namespace {

using testing::AttributeTexts;
using testing::Describe;
using testing::DescribeEdges;

// Checks how hazards are drawn, from the depths around them up to finished points, lines and
// areas. Depths builds the record of surrounding depths that Feature attaches to the current
// feature, and CsDEPVAL and CsUDWHAZ are tested on it before the obstruction and wreck procedures
// are. Those two go through Run, which picks the procedure and returns the record's instructions
// as text, while edge instructions land in draw_. The safety contour is 10 throughout, set in
// SetUp, and tests that change g_currentPoint put it back.
std::unique_ptr<GeomExtPairs> Depths(std::vector<double> values, std::uint8_t unsurveyed = 0) {
    auto record = std::make_unique<GeomExtPairs>();
    record->flag = unsurveyed;
    record->values = std::move(values);
    return record;
}

class HazardDepth : public testing::ProcedureTest {
protected:
    // Runs after the base set-up, so these values are the ones a test starts from. Obstructions
    // inherits them.
    void SetUp() override {
        ProcedureTest::SetUp();
        g_displaySettings.safetyContour = 10;
        g_displaySettings.shallowDangers = 0;
        g_displaySettings.dangerNoScaleMin = 0;
    }
};

// The seabed depth is the smallest known value, 8 out of 12.5 and 8. It also serves as the least
// depth when WATLEV is 3 and EXPSOU is 1 or 3; otherwise the least depth is unknown. A record
// flagged as unsurveyed gives neither, whatever values it holds, and missing values are passed
// over.
TEST_F(HazardDepth, LeastAndSeabedDepth) {
    struct Case {
        AttributeTexts attributes;
        std::vector<double> values;
        std::uint8_t unsurveyed;
        bool leastKnown;
        double least;
        bool seabedKnown;
        double seabed;
    } cases[] = {
        {{{"WATLEV", "3"}, {"EXPSOU", "1"}}, {12.5, 8}, 0, true, 8, true, 8},
        {{{"WATLEV", "3"}, {"EXPSOU", "3"}}, {12.5, 8}, 0, true, 8, true, 8},
        {{{"WATLEV", "3"}, {"EXPSOU", "2"}}, {12.5, 8}, 0, false, 0, true, 8},
        {{}, {12.5, 8}, 0, false, 0, true, 8},
        {{{"WATLEV", "3"}, {"EXPSOU", "1"}}, {12.5, 8}, 1, false, 0, false, 0},
        {{}, {}, 0, false, 0, false, 0},
        {{{"WATLEV", "3"}, {"EXPSOU", "1"}}, {kGeomExtMissing, 9}, 0, true, 9, true, 9},
        {{{"WATLEV", "3"}, {"EXPSOU", "1"}}, {kGeomExtMissing}, 0, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        const auto record = Depths(c.values, c.unsurveyed);
        Feature(c.attributes, record.get());
        // Starting at -1 shows that the procedure itself writes the 0 expected for an unknown
        // depth.
        double least = -1;
        double seabed = -1;
        bool leastUnknown = false;
        bool seabedUnknown = false;
        CsDEPVAL(least, leastUnknown, seabed, seabedUnknown);
        EXPECT_EQ(!leastUnknown, c.leastKnown);
        EXPECT_EQ(least, c.least);
        EXPECT_EQ(!seabedUnknown, c.seabedKnown);
        EXPECT_EQ(seabed, c.seabed);
    }
}

// A hazard counts when it is no deeper than the contour 10 and at least one neighbour is that
// deep: 5 beside 12 gives group 14010. With neighbours of 8 it counts only if shallow dangers are
// switched on, and then in category 2. WATLEV 1 or 2 still sets category and group, but gives no
// symbol or priority. The values 255 and 2147483647 mean that nothing was overridden.
TEST_F(HazardDepth, IsolatedDangers) {
    struct Case {
        double depth;
        std::vector<double> values;
        const char* waterLevel;
        std::uint8_t shallowDangers;
        int danger, priority, category, group;
        bool symbol;
    } cases[] = {
        {10.5, {12}, nullptr, 0, 0, 255, 255, 2147483647, false},
        {5, {12}, nullptr, 0, 1, 8, 1, 14010, true},
        {5, {12}, "2", 0, 0, 255, 1, 14050, false},
        {5, {8}, nullptr, 0, 0, 255, 255, 2147483647, false},
        {5, {8}, nullptr, 1, 1, 8, 2, 24020, true},
        {5, {8}, "1", 1, 0, 255, 2, 24050, false},
        {5, {10.0000005}, nullptr, 0, 1, 8, 1, 14010, true},
        {5, {-1}, nullptr, 1, 0, 255, 255, 2147483647, false},
        {5, {kGeomExtMissing}, nullptr, 0, 0, 255, 255, 2147483647, false},  // unknown is not deep
        {5, {kGeomExtMissing, 12}, nullptr, 0, 1, 8, 1, 14010, true},
    };
    for (const Case& c : cases) {
        g_displaySettings.shallowDangers = c.shallowDangers;
        const auto record = Depths(c.values);
        AttributeTexts attributes;
        if (c.waterLevel != nullptr) attributes.push_back({"WATLEV", c.waterLevel});
        Feature(attributes, record.get());
        HazardOverride result;
        CsUDWHAZ(c.depth, result);
        EXPECT_EQ(result.isolatedDanger, c.danger) << c.depth << " over " << c.values[0];
        EXPECT_EQ(result.priority, c.priority);
        EXPECT_EQ(result.category, c.category);
        EXPECT_EQ(result.viewingGroup, c.group);
        EXPECT_EQ(result.scaleMinimum, HazardOverride::kNoValue);
        EXPECT_EQ(result.symbol != nullptr, c.symbol);
    }
    // With this setting a danger gets scale minimum 0 in place of kNoValue, so the override now
    // replaces the feature's own limit.
    g_displaySettings.dangerNoScaleMin = 1;
    const auto record = Depths({30});
    Feature({}, record.get());
    HazardOverride result;
    CsUDWHAZ(5, result);
    EXPECT_EQ(result.scaleMinimum, 0);
}

class Obstructions : public HazardDepth {
protected:
    // Runs the procedure on the current feature; the record's text or "hidden".
    std::string Run(const char* acronym, std::uint8_t primitive, HazardPortrayal& record) {
        // Wrecks have their own procedure, which needs no class code. Any other acronym goes to
        // CsOBSTRN, which answers false for a class it does not handle, such as LNDARE.
        const bool shown = std::string_view(acronym) == "WRECKS"
                               ? CsWRECKS(draw_, primitive, record)
                               : CsOBSTRN(draw_, g_dictionary.ClassCode(acronym), primitive, record);
        return shown ? Describe(record.instructions) : "hidden";
    }
    // Sets the feature up first and puts the edge flags in the slot that fits the primitive: lines
    // for 2, areas for 3, none for points. The record stays local, so a test that checks priority,
    // category or group has to use the other overload.
    std::string Run(const char* acronym, std::uint8_t primitive, const AttributeTexts& attributes,
                    const GeomExtPairs* depths = nullptr, std::vector<std::uint8_t> edges = {}) {
        Feature(attributes, depths, primitive == 2 ? edges : std::vector<std::uint8_t>{},
                primitive == 3 ? edges : std::vector<std::uint8_t>{});
        HazardPortrayal record;
        record.priority = 4;
        record.category = 2;
        record.viewingGroup = 34050;
        return Run(acronym, primitive, record);
    }
};

struct PointCase {
    const char* acronym;
    AttributeTexts attributes;
    std::vector<double> depths;
    const char* expected;
};

// A known VALSOU decides by depth: up to 20 it is DANGER01, beyond that DANGER02, each with its
// figure. The figure cuts tenths, so 19.9999995 reads 19.9. Without VALSOU the symbol follows from
// CATOBS, CATWRK and WATLEV. An isolated danger, such as 5 surrounded by 30, replaces symbol and
// figure alike.
TEST_F(Obstructions, Points) {
    g_currentPoint = OecPointEntry{};
    const PointCase cases[] = {
        {"OBSTRN", {{"VALSOU", "25"}}, {}, "SY(DANGER02);SYS(SOUNDG12,SOUNDG05)"},
        {"OBSTRN", {{"VALSOU", "5"}}, {30}, "SY(ISODGR01)"},
        {"OBSTRN", {{"VALSOU", "20"}}, {}, "SY(DANGER01);SYS(SOUNDG12,SOUNDG00)"},
        {"OBSTRN", {{"VALSOU", "19.9999995"}}, {}, "SY(DANGER01);SYS(SOUNDG21,SOUNDG19,SOUNDG59)"},
        // An obstruction always dry or awash: OBSTRN11, without a sounding figure.
        {"OBSTRN", {{"VALSOU", "12"}, {"WATLEV", "1"}}, {}, "SY(OBSTRN11)"},
        {"OBSTRN", {{"VALSOU", "12"}, {"WATLEV", "4"}}, {}, "SY(DANGER03);SYS(SOUNDG11,SOUNDG02)"},
        {"OBSTRN", {{"VALSOU", "12"}, {"QUASOU", "4"}}, {}, "SY(DANGER01);SYS(SOUNDGC2,SOUNDG11,SOUNDG02)"},
        {"OBSTRN", {}, {}, "SY(OBSTRN01)"},
        {"OBSTRN", {{"WATLEV", "2"}}, {}, "SY(OBSTRN11)"},
        {"OBSTRN", {{"WATLEV", "5"}}, {}, "SY(OBSTRN03)"},
        {"OBSTRN", {{"CATOBS", "6"}, {"WATLEV", "2"}}, {}, "SY(OBSTRN01)"},
        {"UWTROC", {}, {}, "SY(UWTROC04)"},
        {"UWTROC", {{"WATLEV", "3"}}, {}, "SY(UWTROC03)"},
        {"UWTROC", {{"VALSOU", "3"}, {"WATLEV", "4"}}, {}, "SY(UWTROC04)"},
        {"UWTROC", {{"VALSOU", "3"}, {"WATLEV", "3"}}, {}, "SY(DANGER01);SYS(SOUNDS13)"},
        {"WRECKS", {{"VALSOU", "25"}}, {}, "SY(DANGER02);SYS(SOUNDG12,SOUNDG05)"},
        {"WRECKS", {{"VALSOU", "4"}}, {}, "SY(DANGER01);SYS(SOUNDS14)"},
        {"WRECKS", {{"CATWRK", "1"}, {"WATLEV", "3"}}, {}, "SY(WRECKS04)"},
        {"WRECKS", {{"CATWRK", "2"}, {"WATLEV", "3"}}, {}, "SY(WRECKS05)"},
        {"WRECKS", {{"CATWRK", "4"}}, {}, "SY(WRECKS01)"},
        {"WRECKS", {{"WATLEV", "2"}}, {}, "SY(WRECKS01)"},
        {"WRECKS", {}, {}, "SY(WRECKS05)"},
        {"WRECKS", {{"CATWRK", "1"}, {"WATLEV", "3"}, {"EXPSOU", "1"}}, {100}, "SY(WRECKS04)"},
        {"WRECKS", {{"VALSOU", "5"}}, {30}, "SY(ISODGR01)"},
        {"LNDARE", {{"VALSOU", "5"}}, {}, "hidden"},
    };
    for (const PointCase& c : cases) {
        const auto depths = Depths(c.depths);
        // An empty list means no record at all, which is not the same as a record without values.
        EXPECT_EQ(Run(c.acronym, 1, c.attributes, c.depths.empty() ? nullptr : depths.get()), c.expected)
            << c.acronym << " " << (c.attributes.empty() ? "" : c.attributes[0].first + "=" + c.attributes[0].second);
    }
}

TEST_F(Obstructions, DepthWithoutSoundingDecidesTheDanger) {
    // No VALSOU, CATOBS, WATLEV or depths: z = -15, no record to test against: not a danger.
    HazardPortrayal record;
    // Category 2 goes in so that a change to 1 would reveal an isolated-danger override.
    record.category = 2;
    Feature({});
    EXPECT_EQ(Run("OBSTRN", 1, record), "SY(OBSTRN01)");
    EXPECT_EQ(record.viewingGroup, 0);
    // Over 100 m with the least depth known (WATLEV 3, EXPSOU 1): z = 100, no danger.
    const auto deep = Depths({100});
    HazardPortrayal wreck;
    wreck.category = 2;
    Feature({{"CATWRK", "1"}, {"WATLEV", "3"}, {"EXPSOU", "1"}}, deep.get());
    EXPECT_EQ(Run("WRECKS", 1, wreck), "SY(WRECKS04)");
    EXPECT_EQ(wreck.priority, 0);
    // EXPSOU 2: z = 100 - 66 = 34, still no danger; seabed 50: z raised to 20.1.
    Feature({{"CATWRK", "1"}, {"EXPSOU", "2"}}, deep.get());
    HazardPortrayal second;
    second.category = 2;
    EXPECT_EQ(Run("WRECKS", 1, second), "SY(WRECKS05)");
    const auto shallower = Depths({50});
    Feature({{"CATWRK", "1"}}, shallower.get());
    HazardPortrayal third;
    third.category = 2;
    EXPECT_EQ(Run("WRECKS", 1, third), "SY(WRECKS05)");
    EXPECT_EQ(third.category, 2);
    // A rock awash over deep water is an isolated danger with its override applied.
    Feature({{"WATLEV", "3"}}, deep.get());
    HazardPortrayal rock;
    rock.category = 2;
    // dangerNoScaleMin is 0, so the override carries no scale minimum and 22000 must survive,
    // while priority, category and group are replaced.
    rock.scaleMinimum = 22000;
    EXPECT_EQ(Run("UWTROC", 1, rock), "SY(ISODGR01)");
    EXPECT_EQ(rock.priority, 8);
    EXPECT_EQ(rock.category, 1);
    EXPECT_EQ(rock.viewingGroup, 14010);
    EXPECT_EQ(rock.scaleMinimum, 22000);
}

TEST_F(Obstructions, FilteredOutByTheDisplaySettings) {
    // The whole map is saved because the next line may insert an entry for 34051; copying it back
    // removes that again.
    const auto saved = g_displaySettings.viewingGroups;
    g_displaySettings.viewingGroups[34051] = false;
    // The record arrives with group 0, so switching 34051 off can hide it only if the procedure
    // assigns that group itself.
    HazardPortrayal record;
    record.category = 1;
    Feature({{"VALSOU", "25"}});
    EXPECT_EQ(Run("OBSTRN", 1, record), "hidden");
    EXPECT_TRUE(record.instructions.empty());
    g_displaySettings.viewingGroups = saved;
}

TEST_F(Obstructions, LowAccuracyPointsGetTheQualitySymbol) {
    // Quality 4 marks the point as low accuracy: C2 joins the sounding figure and LOWACC01
    // follows. An isolated danger has no figure, so there just LOWACC01 is added.
    g_currentPoint = OecPointEntry{0, 0, 0x04, 0};
    EXPECT_EQ(Run("OBSTRN", 1, {{"VALSOU", "25"}}), "SY(DANGER02);SYS(SOUNDGC2,SOUNDG12,SOUNDG05);SY(LOWACC01)");
    const auto deep = Depths({30});
    EXPECT_EQ(Run("OBSTRN", 1, {{"VALSOU", "5"}}, deep.get()), "SY(ISODGR01);SY(LOWACC01)");
    g_currentPoint = OecPointEntry{};
}

TEST_F(Obstructions, Lines) {
    const auto deep = Depths({30});
    // The returned text is empty though the line is shown, since its instructions go to the edges.
    // Quality 3 on edge 1 replaces the dotted line with LOWACC41, and the edge flagged 0x10 is
    // left out.
    EXPECT_EQ(Run("OBSTRN", 2, {{"VALSOU", "5"}}, deep.get(), {0x00, 0x03, 0x10}), "");
    EXPECT_EQ(DescribeEdges(draw_), "0:LS(DOTT,2,CHBLK);SY(ISODGR01) 1:LC(LOWACC41);SY(ISODGR01)");
    EXPECT_NE(draw_.Edges().begin()->second.instructions->back().get(),
              std::next(draw_.Edges().begin())->second.instructions->back().get());  // one copy per edge
    // The isolated danger's 8, not the 4 that Run puts in the record.
    EXPECT_EQ(draw_.Edges().begin()->second.priority, 8);
    draw_.Reset();
    // A depth of 25 is beyond 20, so the line is dashed instead of dotted and its low-accuracy
    // form is LOWACC31. The mark C2 appears on edge 1 alone, because quality is judged per edge.
    EXPECT_EQ(Run("OBSTRN", 2, {{"VALSOU", "25"}}, nullptr, {0x00, 0x02}), "");
    EXPECT_EQ(DescribeEdges(draw_), "0:LS(DASH,2,CHBLK);SYS(SOUNDG12,SOUNDG05) 1:LC(LOWACC31);SYS(SOUNDGC2,SOUNDG12,SOUNDG05)");
    draw_.Reset();
    EXPECT_EQ(Run("OBSTRN", 2, {}, nullptr, {0x00}), "");
    EXPECT_EQ(DescribeEdges(draw_), "0:LS(DOTT,2,CHBLK)");
    draw_.Reset();
    // Wrecks are not drawn as lines, so nothing may reach draw_ either.
    EXPECT_EQ(Run("WRECKS", 2, {}, nullptr, {0x00}), "hidden");
    EXPECT_TRUE(draw_.Edges().empty());
}

TEST_F(Obstructions, Areas) {
    const auto deep = Depths({30});
    // One edge of quality 4 is enough to add LOWACC01 to the area. The edge itself keeps its
    // dotted line, unlike the wreck area further down, where a low-accuracy edge becomes LOWACC41.
    EXPECT_EQ(Run("OBSTRN", 3, {{"VALSOU", "5"}}, deep.get(), {0x00, 0x04}), "AC(DEPVS);AP(FOULAR01);SY(ISODGR01);SY(LOWACC01)");
    EXPECT_EQ(DescribeEdges(draw_), "0:LS(DOTT,2,CHBLK) 1:LS(DOTT,2,CHBLK)");
    EXPECT_EQ(draw_.Edges().begin()->second.areaFlag, 1);
    // The fill is compared with the record's instructions and the outline with the registered
    // edge. A known depth replaces the fill with its figure and sets the outline: dotted at 15,
    // dashed at 25. Without a depth WATLEV chooses both, except that CATOBS 6 gives the FOULAR01
    // pattern. The dashed outline is CHGRD for obstructions and CHBLK for wrecks.
    struct Case {
        const char* acronym;
        AttributeTexts attributes;
        const char* fill;
        const char* edges;
    } cases[] = {
        {"OBSTRN", {{"CATOBS", "6"}}, "AP(FOULAR01)", "0:LS(DOTT,2,CHBLK)"},
        {"OBSTRN", {{"WATLEV", "2"}}, "AC(CHBRN)", "0:LS(SOLD,2,CSTLN)"},
        {"OBSTRN", {{"WATLEV", "4"}}, "AC(DEPIT)", "0:LS(DASH,2,CSTLN)"},
        {"OBSTRN", {}, "AC(DEPVS)", "0:LS(DOTT,2,CHBLK)"},
        {"OBSTRN", {{"VALSOU", "15"}}, "SYS(SOUNDG11,SOUNDG05)", "0:LS(DOTT,2,CHBLK)"},
        {"OBSTRN", {{"VALSOU", "25"}}, "SYS(SOUNDG12,SOUNDG05)", "0:LS(DASH,2,CHGRD)"},
        {"WRECKS", {{"WATLEV", "1"}}, "AC(CHBRN)", "0:LS(SOLD,2,CSTLN)"},
        {"WRECKS", {{"WATLEV", "4"}}, "AC(DEPIT)", "0:LS(DASH,2,CSTLN)"},
        {"WRECKS", {}, "AC(DEPVS)", "0:LS(DOTT,2,CSTLN)"},
        {"WRECKS", {{"VALSOU", "15"}}, "SYS(SOUNDG11,SOUNDG05)", "0:LS(DOTT,2,CHBLK)"},
        {"WRECKS", {{"VALSOU", "25"}}, "SYS(SOUNDG12,SOUNDG05)", "0:LS(DASH,2,CHBLK)"},
    };
    for (const Case& c : cases) {
        draw_.Reset();
        EXPECT_EQ(Run(c.acronym, 3, c.attributes, nullptr, {0x00}), c.fill) << c.acronym;
        EXPECT_EQ(DescribeEdges(draw_), c.edges) << c.acronym;
    }
    draw_.Reset();
    // A wreck area that is an isolated danger has no fill, just the symbols. The third edge,
    // flagged 0x80, is not registered.
    EXPECT_EQ(Run("WRECKS", 3, {{"VALSOU", "5"}}, deep.get(), {0x00, 0x05, 0x80}), "SY(ISODGR01);SY(LOWACC01)");
    EXPECT_EQ(DescribeEdges(draw_), "0:LS(DOTT,2,CHBLK) 1:LC(LOWACC41)");
    draw_.Reset();
    EXPECT_EQ(Run("WRECKS", 3, {{"VALSOU", "25"}}, nullptr, {0x00, 0x05}), "SYS(SOUNDGC2,SOUNDG12,SOUNDG05);SY(LOWACC01)");
}

}  // namespace
}  // namespace Tavrik

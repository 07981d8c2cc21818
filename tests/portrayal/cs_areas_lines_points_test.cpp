// Restricted areas, shoreline constructions, quality of position, topmarks and symbol
// instructions.
#include <gtest/gtest.h>

#include "presentation/cs_restricted_areas.h"
#include "presentation/cs_shoreline_quality.h"
#include "presentation/cs_topmarks_symins.h"
#include "tests/portrayal/procedure_fixture.h"

namespace Tavrik {
namespace {

using testing::AttributeTexts;
using testing::Describe;
using testing::DescribeEdges;

// Checks, as text, what the area, shoreline, quality, topmark and symbol-instruction procedures
// produce. A test first calls Feature to set the current feature: its attributes, an optional
// geometry record, then the flag bytes of its line edges and of its area edges. The procedure
// under test reads that feature and the global display settings, and answers through an
// instruction list, a returned symbol or edges registered in an S57Draw. Describe and
// DescribeEdges turn the answer into text, with edges numbered from 0, so Feature has to come
// before the procedure and old edges have to be cleared between calls.
class RestrictedAreas : public testing::ProcedureTest {};

struct RestrictionCase {
    AttributeTexts attributes;
    const char* area;        // CsRESARE's symbol
    int priority;            // the priority it leaves (3 = unchanged)
    const char* boundary;    // symbolized boundary of the area
    const char* point;       // CsRESTRN's symbol for the same RESTRN
};

TEST_F(RestrictedAreas, KindsAndFurtherRestrictions) {
    g_displaySettings.symbolizedBoundaries = 1;
    // The first digit of the symbol number carries the extra information: RESTRN 8 alone gives
    // ENTRES51, 8 with 1 gives ENTRES61, and 8 with 11 gives ENTRES71. The boundary keeps the 51
    // form in each row. Rows that end in INFARE51 or RSRDEF51, and rows without RESTRN, leave the
    // priority at 3.
    const RestrictionCase cases[] = {
        {{{"RESTRN", "8"}}, "SY(ENTRES51)", 6, "LC(ENTRES51)", "SY(ENTRES51)"},
        {{{"RESTRN", "8"}, {"CATREA", "9"}}, "SY(ENTRES61)", 6, "LC(ENTRES51)", "SY(ENTRES51)"},
        {{{"RESTRN", "8,11"}}, "SY(ENTRES71)", 6, "LC(ENTRES51)", "SY(ENTRES71)"},
        {{{"RESTRN", "8,1"}}, "SY(ENTRES61)", 6, "LC(ENTRES51)", "SY(ENTRES61)"},
        {{{"RESTRN", "1,7"}}, "SY(ENTRES61)", 6, "LC(ENTRES51)", "SY(ENTRES61)"},
        {{{"RESTRN", "2"}}, "SY(ACHRES51)", 6, "LC(ACHRES51)", "SY(ACHRES51)"},
        {{{"RESTRN", "1"}, {"CATREA", "4"}}, "SY(ACHRES71)", 6, "LC(ACHRES51)", "SY(ACHRES51)"},
        {{{"RESTRN", "24"}}, "SY(FSHRES61)", 6, "LC(FSHRES51)", "SY(FSHRES51)"},
        {{{"RESTRN", "3,13"}}, "SY(FSHRES61)", 6, "LC(FSHRES51)", "SY(FSHRES61)"},
        {{{"RESTRN", "13"}, {"CATREA", "1"}}, "SY(CTYARE51)", 6, "LC(CTYARE51)", "SY(CTYARE51)"},
        {{{"RESTRN", "13,9"}}, "SY(CTYARE71)", 6, "LC(CTYARE51)", "SY(CTYARE71)"},
        {{{"RESTRN", "9"}}, "SY(INFARE51)", 3, "LC(CTYARE51)", "SY(INFARE51)"},
        {{{"RESTRN", ""}}, "SY(RSRDEF51)", 3, "LC(CTYARE51)", "SY(RSRDEF51)"},
        {{{"CATREA", "1,4"}}, "SY(CTYARE71)", 3, "LC(CTYARE51)", nullptr},
        {{{"CATREA", "1"}}, "SY(CTYARE51)", 3, "LC(CTYARE51)", nullptr},
        {{{"CATREA", "4"}}, "SY(INFARE51)", 3, "LC(CTYARE51)", nullptr},
        {{{"CATREA", "2"}}, "SY(RSRDEF51)", 3, "LC(CTYARE51)", nullptr},
        {{}, "SY(RSRDEF51)", 3, "LC(CTYARE51)", nullptr},
    };
    for (const RestrictionCase& c : cases) {
        Feature(c.attributes, nullptr, {}, {0x00});
        S57Draw draw;
        InstList output;
        // The priority is passed in and out: 3 goes in, and the procedure either raises it to 6 or
        // leaves it. The registered edge must carry the same final value.
        std::uint8_t priority = 3;
        CsRESARE(draw, output, priority);
        const std::string label = c.attributes.empty() ? "none" : c.attributes[0].second;
        EXPECT_EQ(Describe(output), c.area) << label;
        EXPECT_EQ(priority, c.priority) << label;
        EXPECT_EQ(DescribeEdges(draw), std::string("0:") + c.boundary) << label;
        EXPECT_EQ(draw.Edges().begin()->second.priority, c.priority);
        EXPECT_EQ(draw.Edges().begin()->second.areaFlag, 1);
        // CsRESTRN gets the RESTRN list alone, so rows without that attribute have no point symbol
        // to compare. CATREA changes the area symbol but not this one: RESTRN 8 with CATREA 9
        // gives ENTRES61 for the area and ENTRES51 here.
        if (c.point != nullptr) {
            const auto symbol = CsRESTRN(CurrentAttrList("RESTRN"));
            EXPECT_EQ(symbol != nullptr ? Describe(*symbol) : "", c.point) << label;
        }
    }
}

TEST_F(RestrictedAreas, PlainBoundaries) {
    g_displaySettings.symbolizedBoundaries = 0;
    // These five values lead to different symbolized boundaries or centre symbols above; with
    // symbolized boundaries off they must all end in the same dashed line.
    for (const char* restriction : {"7", "1", "3", "13", "9"}) {
        Feature({{"RESTRN", restriction}}, nullptr, {}, {0x00});
        draw_.Reset();
        InstList output;
        std::uint8_t priority = 3;
        CsRESARE(draw_, output, priority);
        EXPECT_EQ(DescribeEdges(draw_), "0:LS(DASH,2,CHMGD)") << restriction;
    }
}

class ShorelineQuality : public testing::ProcedureTest {};

TEST_F(ShorelineQuality, ShorelineLooks) {
    struct Case {
        AttributeTexts attributes;
        const char* look;
    } cases[] = {
        {{{"CONDTN", "1"}, {"WATLEV", "2"}}, "LS(DASH,1,CSTLN)"},
        {{{"CATSLC", "15"}}, "LS(SOLD,4,CSTLN)"},
        {{{"CATSLC", "15"}, {"CONDTN", "2"}}, "LS(DASH,1,CSTLN)"},
        {{{"WATLEV", "2"}}, "LS(SOLD,2,CSTLN)"},
        {{{"WATLEV", "3"}}, "LS(DASH,2,CSTLN)"},
        {{{"WATLEV", "5"}}, "LS(SOLD,2,CSTLN)"},
        {{}, "LS(SOLD,2,CSTLN)"},
    };
    // CONDTN is decided first: CATSLC 15 alone gives the 4-wide solid line, but with CONDTN 2 it
    // becomes the 1-wide dashed one. WATLEV 3 dashes the line, while 2 and 5 look the same as no
    // attribute at all.
    for (const Case& c : cases) {
        // The area edge flagged 0x80 must not be registered, which is why the expected text of the
        // second call names edge 0 alone.
        Feature(c.attributes, nullptr, {0x01}, {0x00, 0x80});
        S57Draw draw;
        CsSLCONS(draw, 4, {}, 77);
        EXPECT_EQ(DescribeEdges(draw), std::string("0:") + c.look);
        EXPECT_EQ(draw.Edges().begin()->second.recordOffset, 77);
        // Without the reset the edge left by CsSLCONS could satisfy the check on CsSLCONSOnDraw.
        draw.Reset();
        CsSLCONSOnDraw(draw, 4);
        EXPECT_EQ(DescribeEdges(draw), std::string("0:") + c.look);
        EXPECT_EQ(draw.Edges().begin()->second.areaFlag, 1);
    }
}

TEST_F(ShorelineQuality, LowAccuracyEdgesAndCopiesOfTheRule) {
    InstList others;
    auto text = std::make_unique<InstTX>();
    text->text = "OBJNAM";
    others.push_back(std::move(text));
    others.push_back(MakeSymbol("LOWACC01"));
    // The low four bits hold the quality value: 5 counts as low accuracy and turns the line into
    // LOWACC21, while 1 and 10 do not. The bit 0x10 in the last byte keeps that edge out, so three
    // of the four are registered.
    Feature({}, nullptr, {0x01, 0x05, 0x0A, 0x12});
    CsSLCONS(draw_, 4, others, 0);
    EXPECT_EQ(DescribeEdges(draw_),
              "0:LS(SOLD,2,CSTLN);SY(LOWACC01);TX(OBJNAM) 1:LC(LOWACC21);SY(LOWACC01);TX(OBJNAM) "
              "2:LS(SOLD,2,CSTLN);SY(LOWACC01);TX(OBJNAM)");
    // The text went in first but comes out last, after the symbol, so back() is the copy of
    // others[0]. Different addresses show that the edge owns a copy.
    EXPECT_NE(draw_.Edges().at(testing::kFirstRun).instructions->back().get(), others[0].get());
    EXPECT_EQ(others.size(), 2u);  // the rule's own instructions stay where they were
}

TEST_F(ShorelineQuality, QualityLines) {
    const std::int32_t coastline = g_dictionary.ClassCode("COALNE");
    const std::int32_t land = g_dictionary.ClassCode("LNDARE");
    struct Case {
        std::int32_t classCode;
        const char* radar;
        const char* look;
    } cases[] = {
        {coastline, "1", "0:LS(SOLD,3,CHMGF);LS(SOLD,1,CSTLN) 1:LC(LOWACC21)"},
        {coastline, "2", "0:LS(SOLD,1,CSTLN) 1:LC(LOWACC21)"},
        {land, "1", "0:LS(SOLD,1,CSTLN) 1:LC(LOWACC21)"},
    };
    // CONRAD 1 puts a wide CHMGF line in front of the coastline's own line, but does nothing for a
    // land area. Edge 1 has quality 2 in 0x42, so it gets LOWACC21 alone, without the radar line.
    for (const Case& c : cases) {
        Feature({{"CONRAD", c.radar}}, nullptr, {0x00, 0x42});
        S57Draw draw;
        CsQUALIN(draw, c.classCode, 4, {}, 0);
        EXPECT_EQ(DescribeEdges(draw), c.look);
    }
    Feature({}, nullptr, {0x4A});  // 10 is not a low-accuracy value
    CsQUALIN(draw_, land, 4, {}, 0);
    EXPECT_EQ(DescribeEdges(draw_), "0:LS(SOLD,1,CSTLN)");
}

TEST_F(ShorelineQuality, QualitySymbolNeedsGroup31011) {
    Feature({}, nullptr, {}, {0x00, 0x13});
    g_currentPoint = OecPointEntry{0, 0, 0x03, 0};
    g_displaySettings.viewingGroups[31011] = true;
    // A fatal check, because the next line dereferences the returned symbol.
    ASSERT_NE(CsQUAPNT(1), nullptr);
    EXPECT_EQ(Describe(*CsQUAPNT(1)), "SY(LOWACC01)");
    EXPECT_NE(CsQUAPNT(3), nullptr);  // edge 1 is of low accuracy, masked or not
    EXPECT_EQ(CsQUAPNT(2), nullptr);
    g_currentPoint.flags = 0x0A;
    EXPECT_EQ(CsQUAPNT(1), nullptr);
    // Back to a low-accuracy value, so that the viewing group alone accounts for the null results
    // below.
    g_currentPoint.flags = 0x03;
    g_displaySettings.viewingGroups[31011] = false;
    EXPECT_EQ(CsQUAPNT(1), nullptr);
    // A group with no entry at all counts as switched off.
    g_displaySettings.viewingGroups.erase(31011);
    EXPECT_EQ(CsQUAPNT(1), nullptr);
    g_currentPoint = OecPointEntry{};
}

class Topmarks : public testing::ProcedureTest {};

// A GeomExtByte of 1 marks a floating aid; 0, no record, or a record of another type give the
// rigid form. Shape 8 is therefore TOPMAR17 on the buoy and TOPMAR86 otherwise. A shape without
// its own symbol falls back to TMARDEF2 when floating and TMARDEF1 when not.
TEST_F(Topmarks, ShapeOnFloatingAidsBeaconsAndNothing) {
    const GeomExtByte buoy(1);
    const GeomExtByte beacon(0);
    const GeomExtPairs other;
    struct Case {
        const char* shape;
        const GeomExtRecord* record;
        const char* symbol;
    } cases[] = {
        {"8", &buoy, "SY(TOPMAR17)"},      {"8", &beacon, "SY(TOPMAR86)"},   {"8", nullptr, "SY(TOPMAR86)"},
        {"8", &other, "SY(TOPMAR86)"},     {"15", &buoy, "SY(TMARDEF2)"},    {"15", &beacon, "SY(TOPMAR88)"},
        {"", &buoy, "SY(TMARDEF2)"},       {"", nullptr, "SY(TMARDEF1)"},    {"99", &buoy, "SY(TMARDEF2)"},
        {"1", &buoy, "SY(TOPMAR02)"},      {"33", nullptr, "SY(TMARDEF1)"},  {"28", nullptr, "SY(TOPMAR89)"},
        {nullptr, &buoy, "SY(QUESMRK1)"},  {nullptr, nullptr, "SY(QUESMRK1)"},
    };
    for (const Case& c : cases) {
        AttributeTexts attributes;
        // A null shape leaves TOPSHP out, which gives QUESMRK1; an empty string sets it without a
        // value, which gives the default topmark.
        if (c.shape != nullptr) attributes.push_back({"TOPSHP", c.shape});
        Feature(attributes, c.record);
        const auto symbol = CsTOPMAR();
        EXPECT_EQ(symbol != nullptr ? Describe(*symbol) : "", c.symbol) << (c.shape ? c.shape : "none");
    }
}

TEST_F(Topmarks, SymbolInstructions) {
    const auto list = [](std::initializer_list<const char*> kinds) {
        InstList made;
        for (const char* kind : kinds) {
            if (std::string_view(kind) == "TX") {
                auto text = std::make_unique<InstTX>();
                text->text = "OBJNAM";
                made.push_back(std::move(text));
            } else {
                made.push_back(MakeLineStyle(0, 1, "CHBLK"));
            }
        }
        return made;
    };
    InstList target = list({"TX", "LS"});
    // An empty SYMINS leaves the list untouched, even its order: the text still stands before the
    // line.
    Feature({{"SYMINS", ""}});
    CsSYMINS(target);
    EXPECT_EQ(Describe(target), "TX(OBJNAM);LS(SOLD,1,CHBLK)");
    Feature({{"SYMINS", "AC(CHGRD)"}});
    CsSYMINS(target);
    EXPECT_EQ(Describe(target), "AC(CHGRD);LS(SOLD,1,CHBLK);TX(OBJNAM)");
    InstList empty;
    // CS(LIGHTS05) adds nothing to the list, and the text, although written first, is moved behind
    // the symbol.
    Feature({{"SYMINS", "TX('X',1,2,2,'15110',0,0,CHBLK,26);CS(LIGHTS05);SY(LOWACC01)"}});
    CsSYMINS(empty);
    EXPECT_EQ(Describe(empty), "SY(LOWACC01);TX('X')");
}

}  // namespace
}  // namespace Tavrik

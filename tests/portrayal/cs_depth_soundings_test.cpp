// Depth areas, the safety contour, depth contours, contour labels and sounding figures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "presentation/cs_depth_areas.h"
#include "presentation/cs_soundings.h"
#include "tests/portrayal/procedure_fixture.h"

namespace Tavrik {
namespace {

using testing::Describe;
using testing::DescribeEdges;
using testing::Glyphs;

// Checks how depths become seabed colours, contour edges, labels and sounding digits. Limits go
// into the global g_displaySettings, Feature sets the current feature, and the depth-area and
// contour procedures then fill an instruction list or register edges in draw_. The digit
// procedures take a depth or the current sounding and fill a vector of glyph numbers, which Glyphs
// turns back into symbol names. Tests that replace g_presentationLibrary call
// InitConditionalSymbology after the swap and again after putting the old library back.
class DepthAreas : public testing::ProcedureTest {
protected:
    // Runs CsDEPARE with the feature visible and the safety contour switched off, so the returned
    // text holds just the fill, pattern and restriction symbol. Feature gets no edges here, hence
    // draw_ gains none.
    std::string Depare(const testing::AttributeTexts& attributes, const char* acronym = "DEPARE") {
        Feature(attributes);
        InstList output;
        CsDEPARE(true, 3, false, draw_, g_dictionary.ClassCode(acronym), output);
        return Describe(output);
    }
};

// Null for drval1 or drval2 means that the attribute is absent, not that it is empty or zero.
struct SeabedCase {
    std::uint8_t twoShades;
    std::uint8_t pattern;
    double shallow, safety, deep;
    const char* drval1;
    const char* drval2;
    const char* expected;
};

// A colour is reached when the upper depth exceeds a contour and the lower one is at least equal
// to it. The range 5 to 8 passes the shallow contour 5 but not the safety contour 10: DEPMS with
// four shades, DEPVS with two. The DIAMOND1 pattern covers areas short of the safety contour, so
// 10 to 20 stays without it.
TEST_F(DepthAreas, ColourByDepthRangeAndContours) {
    const SeabedCase cases[] = {
        {0, 0, 5, 10, 20, nullptr, nullptr, "AC(DEPIT)"},      // d1 -1, d2 -0.99
        {0, 0, 5, 10, 20, "0", nullptr, "AC(DEPVS)"},          // d2 0.01
        {0, 0, 5, 10, 20, "10", "20", "AC(DEPMD)"},
        {0, 0, 5, 10, 20, "20", "30", "AC(DEPDW)"},
        {0, 0, 5, 10, 20, "5", "5", "AC(DEPVS)"},              // DRVAL2 must exceed 5
        {0, 0, 5, 10, 20, "5", "8", "AC(DEPMS)"},
        {1, 0, 5, 10, 20, "9.9999995", "15", "AC(DEPDW)"},     // reaches 10 within 1e-6
        {1, 0, 5, 10, 20, "5", "8", "AC(DEPVS)"},
        {0, 1, 5, 10, 20, "5", "8", "AC(DEPMS);AP(DIAMOND1)"},
        {0, 1, 5, 10, 20, "10", "20", "AC(DEPMD)"},
        {0, 1, 5, 10, 20, "-2", "0", "AC(DEPIT);AP(DIAMOND1)"},
    };
    for (const SeabedCase& c : cases) {
        g_displaySettings.twoShades = c.twoShades;
        g_displaySettings.shallowPattern = c.pattern;
        g_displaySettings.shallowContour = c.shallow;
        g_displaySettings.safetyContour = c.safety;
        g_displaySettings.deepContour = c.deep;
        testing::AttributeTexts attributes;
        if (c.drval1 != nullptr) attributes.push_back({"DRVAL1", c.drval1});
        if (c.drval2 != nullptr) attributes.push_back({"DRVAL2", c.drval2});
        EXPECT_EQ(Depare(attributes), c.expected) << (c.drval1 ? c.drval1 : "-") << ".." << (c.drval2 ? c.drval2 : "-");
    }
}

TEST_F(DepthAreas, DredgedAreaPatternBoundaryAndRestriction) {
    EXPECT_EQ(Depare({{"DRVAL1", "5"}, {"DRVAL2", "8"}, {"RESTRN", "7"}}, "DRGARE"),
              "AC(DEPMS);AP(DRGARE01);SY(ENTRES51)");
    EXPECT_EQ(DescribeEdges(draw_), "");  // the feature has no area edges
    // The second edge has 0x80 set and is left out; the first gets the dredged area's dashed
    // outline as an area edge.
    Feature({{"DRVAL1", "5"}}, nullptr, {}, {0x00, 0x80});
    InstList output;
    CsDEPARE(true, 3, false, draw_, g_dictionary.ClassCode("DRGARE"), output);
    EXPECT_EQ(DescribeEdges(draw_), "0:LS(DASH,1,CHGRF)");
    EXPECT_EQ(draw_.Edges().begin()->second.areaFlag, 1);
    EXPECT_EQ(Depare({{"DRVAL1", "5"}}, "LNDARE"), "");  // not a depth area
}

// One depth area of four edges whose flags record says what lies beyond each edge.
struct SafetyCase {
    // Bits that say what lies beyond the edge: a depth contour, a depth area, land or water. They
    // can be combined, and the first two each announce a stored value.
    std::uint8_t nibble;
    double value1;  // the first value the nibble announces
    double value2;
    double drval1;
    double safety;
    std::uint8_t edgeFlags;
    const char* expected;  // the edge registered, or ""
};

// An edge is the safety contour when a depth contour of exactly that value runs along it, or when
// the two sides fall on different sides of the limit. With DRVAL1 5 beside 12, a limit of 10 lies
// between them and the edge is drawn; a limit of 4 is below both, so it is not. Land counts as the
// shallow side, but land together with water gives no edge. A contour match also adds the depth
// label.
TEST_F(DepthAreas, SafetyContourEdgesFromTheStoredNeighbourFacts) {
    const SafetyCase cases[] = {
        {kEdgeDepthContour, 10, 0, 0, 10, 0x00, "0:LS(SOLD,2,DEPSC);SYS(SAFCON21,SAFCON10)"},
        {kEdgeDepthContour | kEdgeDepthArea, 10, 30, 20, 10, 0x00, "0:LS(SOLD,2,DEPSC);SYS(SAFCON21,SAFCON10)"},
        {kEdgeDepthContour, 7.3, 0, 0, 10, 0x00, ""},
        {kEdgeDepthArea, 12, 0, 5, 10, 0x00, "0:LS(SOLD,2,DEPSC)"},
        {kEdgeDepthArea, 12, 0, 5, 4, 0x00, ""},
        {kEdgeDepthArea, 12, 0, 5, 10, 0x03, "0:LS(DASH,2,DEPSC)"},  // low accuracy: dashed
        {kEdgeDepthArea, 12, 0, 5, 10, 0x10, ""},
        {kEdgeDepthArea, 12, 0, 5, 10, 0x80, ""},
        {kEdgeDepthArea, kGeomExtMissing, 0, 5, 10, 0x00, ""},      // unknown neighbour: -1
        {kEdgeLand, 0, 0, 12, 10, 0x00, "0:LS(SOLD,2,DEPSC)"},
        {kEdgeLand, 0, 0, 5, 10, 0x00, ""},
        {kEdgeLand | kEdgeWater, 0, 0, 12, 10, 0x00, ""},
        {0, 0, 0, 12, 10, 0x00, ""},
    };
    for (const SafetyCase& c : cases) {
        g_displaySettings.safetyContour = c.safety;
        GeomExtFlags flags(1);
        flags.SetNibble(0, c.nibble);
        // Values are stored without gaps, contour first and neighbour depth second. A nibble with
        // one of the two bits therefore uses value1, and land or water adds no value.
        if (c.nibble & kEdgeDepthContour) flags.values.push_back(c.value1);
        if (c.nibble & kEdgeDepthArea) flags.values.push_back(c.nibble & kEdgeDepthContour ? c.value2 : c.value1);
        Feature({{"DRVAL1", std::to_string(c.drval1)}}, &flags, {}, {c.edgeFlags});
        S57Draw draw;
        InstList output;
        CsDEPARE(false, 3, true, draw, g_dictionary.ClassCode("DEPARE"), output);
        EXPECT_EQ(output.size(), 0u);  // the feature itself is not visible
        EXPECT_EQ(DescribeEdges(draw), c.expected) << "nibble " << int(c.nibble) << " safety " << c.safety;
        // Several cases expect no edge, and begin() of an empty map must not be dereferenced. The
        // priority is 8, not the 3 passed in for the feature.
        if (!draw.Edges().empty()) {
            EXPECT_EQ(draw.Edges().begin()->second.priority, 8);
        }
    }
}

TEST_F(DepthAreas, SafetyContourNeedsAMatchingRecordAndTheGroup) {
    // DRVAL1 12 beside land would be a safety contour edge, as in the test above, so the empty
    // result comes from the edge count alone.
    GeomExtFlags flags(2);  // the area has one edge: the record does not fit it
    flags.SetNibble(0, kEdgeLand);
    Feature({{"DRVAL1", "12"}}, &flags, {}, {0x00});
    InstList output;
    CsDEPARE(false, 3, true, draw_, g_dictionary.ClassCode("DEPARE"), output);
    EXPECT_TRUE(draw_.Edges().empty());
    GeomExtFlags fitting(1);
    fitting.SetNibble(0, kEdgeLand);
    Feature({{"DRVAL1", "12"}}, &fitting, {}, {0x00});
    // Now the record fits, but the third argument switches the safety contour off.
    CsDEPARE(false, 3, false, draw_, g_dictionary.ClassCode("DEPARE"), output);
    EXPECT_TRUE(draw_.Edges().empty());
}

TEST_F(DepthAreas, EqualLooksOfTwoFeaturesShareOneList) {
    g_displaySettings.safetyContour = 10;
    GeomExtFlags flags(1);
    flags.SetNibble(0, kEdgeLand);
    InstList output;
    Feature({{"DRVAL1", "12"}}, &flags, {}, {0x00});
    CsDEPARE(false, 3, true, draw_, g_dictionary.ClassCode("DEPARE"), output);
    const InstList* first = draw_.Edges().begin()->second.instructions;
    draw_.AddItem(9999, 8, 0, 0, 0, first, 0);  // keep a second edge on the first list
    // DRVAL1 15 instead of 12 is still beyond the contour 10 and beside land, so the look is
    // identical and the list made for the first feature must be found again rather than built
    // anew.
    Feature({{"DRVAL1", "15"}}, &flags, {}, {0x00});
    CsDEPARE(false, 3, true, draw_, g_dictionary.ClassCode("DEPARE"), output);
    EXPECT_EQ(draw_.Edges().begin()->second.instructions, first);
    EXPECT_EQ(draw_.InternedCount(), 1u);
}

// A colour table without DEPSC: a labelled safety-contour edge keeps its label alone, an
// unlabelled one is not registered at all.
TEST_F(DepthAreas, WithoutTheSafetyContourColourOnlyLabelsRemain) {
    PresentationLibrary labelsOnly;
    // The five series that contour labels draw on: 0 for a lone units digit, 2 and 1 for tens and
    // units, 6 and 5 for the tenths after one or two digits. So 7.3 is SAFCON07 with SAFCON63, and
    // 12.5 is SAFCON21, SAFCON12, SAFCON55.
    for (int series : {0, 1, 2, 5, 6}) {
        for (int digit = 0; digit <= 9; ++digit) {
            auto glyph = std::make_unique<Symbol>();
            glyph->SetName("SAFCON" + std::to_string(series) + std::to_string(digit));
            labelsOnly.GetSymbols().Append(std::move(glyph));
        }
    }
    PresentationLibrary* shipped = g_presentationLibrary;
    g_presentationLibrary = &labelsOnly;
    // Has to follow the change of library, so that the procedures work with the symbols and
    // colours of the one now set.
    InitConditionalSymbology();
    g_displaySettings.safetyContour = 10;
    GeomExtFlags flags(2);
    flags.SetNibble(0, kEdgeDepthContour);
    flags.SetNibble(1, kEdgeLand);
    // One value for two edges: the depth contour on edge 0 announces a value, the land on edge 1
    // does not. Edge 1 would have the line as its sole instruction, so it drops out.
    flags.values = {10};
    Feature({{"DRVAL1", "12"}}, &flags, {}, {0x00, 0x00});
    InstList output;
    CsDEPARE(false, 3, true, draw_, g_dictionary.ClassCode("DEPARE"), output);
    EXPECT_EQ(DescribeEdges(draw_), "0:SYS(SAFCON21,SAFCON10)");
    draw_.Reset();
    // labelsOnly is local to this test; the global pointer must leave it before it is destroyed.
    g_presentationLibrary = shipped;
    InitConditionalSymbology();
}

struct LabelCase {
    double depth;
    const char* glyphs;
};

// Tenths are cut, not rounded: 9.96 is labelled 9.9, where rounding would need another digit. They
// are shown at 12.5 but dropped at 45.5 and 99.9. Depths of 100 or more, negative ones, NaN and
// infinity have no label.
TEST_F(DepthAreas, ContourLabels) {
    const LabelCase cases[] = {
        {7, "SAFCON07"},
        {7.3, "SAFCON07,SAFCON63"},
        {9.96, "SAFCON09,SAFCON69"},
        {12.5, "SAFCON21,SAFCON12,SAFCON55"},
        {12, "SAFCON21,SAFCON12"},
        {45.5, "SAFCON24,SAFCON15"},
        {0, "SAFCON00"},
        {99.9, "SAFCON29,SAFCON19"},
        {100, ""},
        {-1, ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {std::numeric_limits<double>::infinity(), ""},
    };
    // Starts with two entries, so a call that appended instead of replacing would fail on the
    // first case.
    std::vector<std::int16_t> glyphs = {1, 2};
    for (const LabelCase& c : cases) {
        ContourLabelGlyphs(c.depth, glyphs);
        EXPECT_EQ(Glyphs(glyphs), c.glyphs) << c.depth;
    }
}

TEST_F(DepthAreas, ContoursWithLabelsPerLook) {
    // A missing entry for the label group counts as off. The second edge below is flagged 0x10 and
    // is not registered.
    g_displaySettings.viewingGroups.erase(33022);
    Feature({{"VALDCO", "12"}}, nullptr, {0x00, 0x10});
    CsDEPCNT(draw_, 5);
    EXPECT_EQ(DescribeEdges(draw_), "0:LS(SOLD,1,DEPCN)");  // labels start off

    draw_.Reset();
    g_displaySettings.viewingGroups[33022] = true;
    // Quality 5 dashes edge 1, while 0 and 1 both leave the line solid. Three edges thus need two
    // distinct lists, and edges 0 and 2 point to the same one.
    Feature({{"VALDCO", "12"}}, nullptr, {0x00, 0x05, 0x01});
    CsDEPCNT(draw_, 5);
    EXPECT_EQ(DescribeEdges(draw_),
              "0:LS(SOLD,1,DEPCN);SYS(SAFCON21,SAFCON12) 1:LS(DASH,1,DEPCN);SYS(SAFCON21,SAFCON12) "
              "2:LS(SOLD,1,DEPCN);SYS(SAFCON21,SAFCON12)");
    EXPECT_EQ(draw_.InternedCount(), 2u);
    EXPECT_EQ(draw_.Edges().at(testing::kFirstRun).instructions,
              draw_.Edges().at(testing::kFirstRun + 2 * testing::kRunStep).instructions);

    draw_.Reset();
    Feature({}, nullptr, {0x00});
    CsDEPCNT(draw_, 5);
    EXPECT_EQ(DescribeEdges(draw_), "0:LS(SOLD,1,DEPCN);SYS(SAFCON00)");  // VALDCO missing: 0
}

class Soundings : public testing::ProcedureTest {};

struct FigureCase {
    double depth;
    bool swept;
    bool low;
    const char* glyphs;
};

// Depths up to the safety depth use the SOUNDS series, deeper ones SOUNDG; 10.0000005 still counts
// as 10. A tenths digit moves the others one place to the left: 12.0 is 11,02 but 12.4 is
// 21,12,54. Tenths are cut, so 30.96 ends in 59, and at 35.7 they are left out. A negative depth
// puts A1 in front of the figure for its absolute value; B1 marks a swept depth and C2 low
// accuracy.
TEST_F(Soundings, FiguresWithSafetyDepthTen) {
    g_displaySettings.safetyDepth = 10;
    const FigureCase cases[] = {
        {5.0, false, false, "SOUNDS15"},
        {5.3, false, false, "SOUNDS15,SOUNDS53"},
        {10.0, false, false, "SOUNDS11,SOUNDS00"},
        {10.0000005, false, false, "SOUNDS11,SOUNDS00"},
        {10.1, false, false, "SOUNDG21,SOUNDG10,SOUNDG51"},
        {12.4, false, false, "SOUNDG21,SOUNDG12,SOUNDG54"},
        {12.5, false, false, "SOUNDG21,SOUNDG12,SOUNDG55"},
        {12.0, false, false, "SOUNDG11,SOUNDG02"},
        {30.96, false, false, "SOUNDG23,SOUNDG10,SOUNDG59"},
        {35.7, false, false, "SOUNDG13,SOUNDG05"},
        {123.4, false, false, "SOUNDG21,SOUNDG12,SOUNDG03"},
        {1234.5, false, false, "SOUNDG21,SOUNDG12,SOUNDG03,SOUNDG44"},
        {12345.6, false, false, "SOUNDG31,SOUNDG22,SOUNDG13,SOUNDG04,SOUNDG45"},
        {99999.4, false, false, "SOUNDG39,SOUNDG29,SOUNDG19,SOUNDG09,SOUNDG49"},
        {99999.9999999, false, false, ""},  // would print as 100000: refused, not cut
        {100000, false, false, ""},
        {123456.7, false, false, ""},
        {1e30, false, false, ""},
        {-2.5, false, false, "SOUNDSA1,SOUNDS12,SOUNDS55"},
        {5.0, true, true, "SOUNDSB1,SOUNDSC2,SOUNDS15"},
        {25.0, true, true, "SOUNDGB1,SOUNDGC2,SOUNDG12,SOUNDG05"},
        {std::numeric_limits<double>::quiet_NaN(), false, false, ""},
        {-std::numeric_limits<double>::infinity(), false, false, ""},
    };
    // Shared by the cases, so those expecting no glyphs also show that the figure before them was
    // cleared.
    std::vector<std::int16_t> glyphs;
    for (const FigureCase& c : cases) {
        CsSNDFRM(c.depth, c.swept, c.low, glyphs);
        EXPECT_EQ(Glyphs(glyphs), c.glyphs) << c.depth;
    }
}

TEST_F(Soundings, CurrentSoundingByDepthFactor) {
    g_displaySettings.safetyDepth = 10;
    // The stored number 123 is divided by the depth factor: 12.3 with factor 10, and 1.23, shown
    // as 1.2, with factor 100. Flag 0x40 stands for swept and gives B1; 0x80 stands for low
    // accuracy and gives C2.
    g_currentSounding = OecSoundingEntry{0, 0, 123, 0x40, 0};
    std::vector<std::int16_t> glyphs;
    CurrentSoundingGlyphs(10, glyphs);
    EXPECT_EQ(Glyphs(glyphs), "SOUNDGB1,SOUNDG21,SOUNDG12,SOUNDG53");
    g_currentSounding.flags = 0x80;
    CurrentSoundingGlyphs(100, glyphs);
    EXPECT_EQ(Glyphs(glyphs), "SOUNDSC2,SOUNDS11,SOUNDS52");
    CurrentSoundingGlyphs(0, glyphs);  // no factor: no figure, not an infinite depth
    EXPECT_TRUE(glyphs.empty());
    g_currentSounding = OecSoundingEntry{};
}

// One matching value in a list is enough, as 4 in QUASOU "1,4", and a slash separates values too,
// as in TECSOU "1/6". A sounding already known to be of low accuracy stays so when the attributes
// say nothing.
TEST_F(Soundings, QualityFromTheFeature) {
    struct Case {
        testing::AttributeTexts attributes;
        bool lowIn, swept, low;
    } cases[] = {
        {{{"QUASOU", "1,4"}}, false, false, true},
        {{{"STATUS", "18"}}, false, false, true},
        {{{"TECSOU", "1/6"}}, false, true, false},
        {{{"QUASOU", "1"}, {"TECSOU", "2"}}, false, false, false},
        {{}, true, false, true},
    };
    for (const Case& c : cases) {
        Feature(c.attributes);
        bool swept = false;
        bool low = false;
        SoundingQuality(c.lowIn, swept, low);
        EXPECT_EQ(swept, c.swept);
        EXPECT_EQ(low, c.low);
    }
}

// A library whose sounding series are incomplete: the figure is refused, never made of the
// symbols that happen to follow a missing one.
TEST(SoundingSeries, MissingSeriesGiveNoFigure) {
    PresentationLibrary library;
    // SOUNDS11, the digit 1 of the shallow figures, is present, yet 1.0 below must give nothing
    // because the rest of its series is missing.
    for (const char* name : {"SOUNDS10", "SOUNDS11", "SOUNDS12"}) {
        auto symbol = std::make_unique<Symbol>();
        symbol->SetName(name);
        library.GetSymbols().Append(std::move(symbol));
    }
    PresentationLibrary* previous = g_presentationLibrary;
    g_presentationLibrary = &library;
    InitConditionalSymbology();
    std::vector<std::int16_t> glyphs;
    CsSNDFRM(1.0, false, false, glyphs);
    EXPECT_TRUE(glyphs.empty());
    ContourLabelGlyphs(5.0, glyphs);
    EXPECT_TRUE(glyphs.empty());
    g_presentationLibrary = previous;
    InitConditionalSymbology();
}

}  // namespace
}  // namespace Tavrik

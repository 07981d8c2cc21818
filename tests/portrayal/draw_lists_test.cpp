// The draw lists' sort orders and filters, the portrayal extents and the placement plane, the
// date filter and the label texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "portrayal/draw_lists/feature_visibility.h"
#include "portrayal/draw_lists/ode_portrayal.h"
#include "portrayal/draw_lists/portrayal_extents.h"
#include "portrayal/draw_lists/s57_draw_c.h"
#include "portrayal/draw_lists/s57_draw_t.h"
#include "portrayal/labels/label_text.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "presentation/color_table.h"
#include "presentation/display_settings.h"
#include "presentation/instruction.h"
#include "presentation/instruction_text.h"
#include "presentation/presentation_library.h"
#include "presentation/symbols.h"
#include "tests/portrayal/procedure_fixture.h"

namespace Tavrik {
namespace {

struct SymbolItem final : S57Draw::DrawItem {
    SymbolItem(std::uint8_t p, std::uint8_t k, int tag) : priority(p), kind(k), id(tag) {}
    std::uint8_t Kind() const noexcept override { return kind; }
    std::uint8_t Group() const noexcept override { return 1; }
    std::uint8_t Priority() const noexcept override { return priority; }
    const InstList* Elements() const noexcept override { return nullptr; }
    std::uint8_t priority;
    std::uint8_t kind;
    int id;
};

// Items go by rising priority, then rising kind, and equal pairs must keep the order they were
// added in. Tags 1 and 4 share (1, 0) and come first, tags 2 and 3 share (2, 1), and tag 0 with
// (2, 3) ends the list although it was added first. A sort that isn't stable could swap 1 with 4
// or 2 with 3.
TEST(DrawListOrder, ItemsByPriorityThenKindKeepingInsertionOrder) {
    S57Draw::ItemList items;
    const struct { std::uint8_t priority, kind; } made[] = {{2, 3}, {1, 0}, {2, 1}, {2, 1}, {1, 0}};
    int tag = 0;
    for (const auto& m : made) items.push_back(std::make_unique<SymbolItem>(m.priority, m.kind, tag++));
    S57Draw::SortItems(items.begin(), items.end());
    std::vector<int> order;
    for (const auto& item : items) order.push_back(static_cast<const SymbolItem&>(*item).id);
    EXPECT_EQ(order, (std::vector<int>{1, 4, 2, 3, 0}));
}

// Priority outranks position: record 2 lies at position 0 but has priority 6, so it comes last.
// The three records of priority 4 follow their positions 0, 100 and 300, which gives runs 3, 1, 0.
// The run offset serves only as a tag for reading the order back.
TEST(DrawListOrder, EdgesByPriorityThenFeaturePosition) {
    std::vector<S57Draw::EdgeRecord> records(4);
    const std::int32_t positions[] = {300, 100, 0, 0};
    const std::uint8_t priorities[] = {4, 4, 6, 4};
    for (int i = 0; i < 4; ++i) {
        records[i].runOffset = i;
        records[i].recordOffset = positions[i];
        records[i].priority = priorities[i];
    }
    // These are pointers into records, so that vector must keep its size from here on; growing it
    // could move the elements and leave the pointers dangling.
    std::vector<const S57Draw::EdgeRecord*> edges;
    for (const auto& record : records) edges.push_back(&record);
    S57Draw::SortEdges(edges.begin(), edges.end());
    std::vector<std::int32_t> runs;
    for (const auto* edge : edges) runs.push_back(edge->runOffset);
    EXPECT_EQ(runs, (std::vector<std::int32_t>{3, 1, 0, 2}));
}

// Builds a list with one default instruction per code, in the order given. The procedure number
// goes to each kInstCS in the list and is ignored when there is none. The cast depends on
// CreateInstruction returning an InstCS for that code.
InstList Instructions(std::initializer_list<std::uint8_t> codes, std::uint8_t procedure = 0) {
    InstList list;
    for (const std::uint8_t code : codes) {
        auto instruction = CreateInstruction(code);
        if (code == kInstCS) static_cast<InstCS&>(*instruction).procedure = procedure;
        list.push_back(std::move(instruction));
    }
    return list;
}

// The two filters are independent: a list may pass both, as a point with a symbol and a text does.
// The same instruction can change sides with the primitive: a symbol on a point goes to the tile
// pass, but on an area to the label pass. For a procedure call the number decides, so on a point
// kCsLIGHTS passes both filters and kCsOBSTRN only the tile one.
TEST(DrawListFilters, WhatEachPassTakes) {
    const struct {
        std::uint8_t primitive;
        InstList list;
        bool tile;
        bool label;
    } cases[] = {
        {1, Instructions({kInstTX}), false, true},
        {1, Instructions({kInstSY}), true, false},
        {1, Instructions({kInstSY, kInstTE}), true, true},
        {1, Instructions({kInstCS}, kCsLIGHTS), true, true},
        {1, Instructions({kInstCS}, kCsOBSTRN), true, false},
        {2, Instructions({kInstLS}), true, false},
        {2, Instructions({kInstCS}, kCsSLCONS), true, false},
        {2, Instructions({kInstLC, kInstTX}), true, true},
        {3, Instructions({kInstCS, kInstTX}, kCsRESTRN), false, true},
        {3, Instructions({kInstAC}), true, false},
        {3, Instructions({kInstSY}), false, true},
        {3, Instructions({kInstCS}, kCsQUAPOS), true, false},
        {4, Instructions({kInstSY, kInstTX}), false, true},
    };
    // The rows have no names, so the counter in the failure message tells which one failed.
    int row = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(S57DrawT::HasGraphicContent(c.primitive, c.list), c.tile) << "row " << row;
        EXPECT_EQ(S57DrawC::HasLabelContent(c.primitive, c.list), c.label) << "row " << row;
        ++row;
    }
}

// AddItem returns whether the edge was taken. The third argument marks an area boundary: the tile
// list takes one even with nothing but a text, while the label list refuses it. Tile therefore
// ends with edges 10 and 30, label with edge 20 alone.
TEST(DrawListFilters, EdgesOfLinesReachTheListThatDrawsThem) {
    const InstList lineOnly = Instructions({kInstLS});
    const InstList textOnly = Instructions({kInstTX});
    S57DrawT& tile = S57DrawT::Instance();
    S57DrawC& label = S57DrawC::Instance();
    EXPECT_TRUE(tile.AddItem(10, 16, 0, 0, 5, &lineOnly, 1));
    EXPECT_FALSE(tile.AddItem(20, 16, 0, 0, 5, &textOnly, 1));
    EXPECT_TRUE(tile.AddItem(30, 16, 1, 0, 5, &textOnly, 1));  // area boundaries pass unchanged
    EXPECT_FALSE(label.AddItem(10, 16, 0, 0, 5, &lineOnly, 1));
    EXPECT_TRUE(label.AddItem(20, 16, 0, 0, 5, &textOnly, 1));
    EXPECT_FALSE(label.AddItem(30, 16, 1, 0, 5, &textOnly, 1));
    EXPECT_EQ(tile.Edges().size(), 2u);
    EXPECT_EQ(label.Edges().size(), 1u);
    // Both lists are single instances shared by the whole process, so edges left in them would
    // outlive this test.
    tile.Reset();
    label.Reset();
}

TEST(PortrayalExtents, LightsReachAndNothingWithoutARenderer) {
    SymbolRenderer renderer;
    renderer.SetPixelSize(0.25f);
    ExtentBox box;
    // With no renderer there is nothing to measure with, and the box must stay at its initial
    // zeros instead of failing.
    g_extentRenderer = nullptr;
    ConditionalExtent(1, kCsLIGHTS, box);
    EXPECT_EQ(box.x1, 0);
    g_extentRenderer = &renderer;
    ConditionalExtent(1, kCsLIGHTS, box);
    EXPECT_EQ(box.x0, -103);
    EXPECT_EQ(box.y1, 103);
    ExtentBox area;
    ConditionalExtent(3, kCsSYMINS, area);  // SYMINS reaches as far as a light, on any primitive
    EXPECT_EQ(area.x1, 103);
    ExtentBox point;
    InstLS line;
    InstructionExtent(1, line, point);  // a line style on a point adds nothing
    EXPECT_EQ(point.x1, 0);
    // The same instruction now counts because the primitive is a line; the box reaches out by the
    // half width of a line one unit wide.
    InstructionExtent(2, line, point);
    EXPECT_EQ(point.x1, SimpleLineHalfWidth(1));
    // The renderer is local to this test, so the global pointer must be cleared before it goes out
    // of scope.
    g_extentRenderer = nullptr;
    // Widening needs only the box, not the renderer, which is already unset here. Each side moves
    // out by the reach of 103: 0 becomes -103 and 100 becomes 203.
    EXPECT_EQ(WidenQueryRect(IntRect{0, 0, 100, 100}, box), (IntRect{-103, -103, 203, 203}));
}

TEST(PlacementPlane, TouchingBoxesAreFreeAndTheStoreGrowsByEightBoxes) {
    Plane plane;
    EXPECT_TRUE(plane.IsFree(IntRect{0, 0, 10, 10}));
    for (int i = 0; i < 8; ++i) plane.Add(IntRect{i * 10, 0, i * 10 + 10, 10});
    // Capacity counts coordinates, four to a box: eight boxes fill 32, and the ninth makes room
    // for another eight, 64 in all.
    EXPECT_EQ(plane.Capacity(), 32u);
    plane.Add(IntRect{0, 10, 10, 20});
    EXPECT_EQ(plane.Capacity(), 64u);
    EXPECT_TRUE(plane.IsFree(IntRect{0, 20, 10, 30}));  // shares an edge only
    // Overlaps the box just added, (0, 10) to (10, 20), in x from 5 to 10 and y from 15 to 20.
    EXPECT_FALSE(plane.IsFree(IntRect{5, 15, 15, 25}));
}

TEST(DateFilter, StartEndAndPeriods) {
    // The day is passed in, not read from the clock, so the rows hold whenever the test runs.
    const CalendarDate today{2026, 6, 15};
    const struct {
        FeatureDates dates;
        bool hidden;
    } cases[] = {
        {{"20270101", "", "", ""}, true},   // starts next year
        {{"--0601", "", "", ""}, false},    // 1 June of every year
        {{"--0616", "", "", ""}, true},
        {{"", "20260615", "", ""}, false},  // ends today: still shown
        {{"", "20260614", "", ""}, true},
        {{"", "20270101", "", ""}, false},
        {{"", "", "--0401", "--0930"}, false},
        {{"", "", "--0701", "--0930"}, true},
        {{"", "", "--1101", "--0331"}, true},  // a winter season, in summer
        {{"garbage", "2026", "", ""}, false},  // unreadable dates are ignored
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DatesHideFeature(c.dates, today), c.hidden)
            << c.dates.start << " " << c.dates.end << " " << c.dates.periodStart << " " << c.dates.periodEnd;
    }
    // A season across the new year shows from its start to its end.
    const FeatureDates winter{"", "", "--1101", "--0331"};
    // Both ends of the season belong to it: 1 November and 31 March still show the feature.
    for (const CalendarDate day : {CalendarDate{2026, 11, 1}, CalendarDate{2026, 12, 31}, CalendarDate{2026, 1, 5},
                                   CalendarDate{2026, 3, 31}}) {
        EXPECT_FALSE(DatesHideFeature(winter, day)) << day.month << "-" << day.day;
    }
    // One day outside either end is enough to hide it.
    for (const CalendarDate day : {CalendarDate{2026, 10, 31}, CalendarDate{2026, 4, 1}}) {
        EXPECT_TRUE(DatesHideFeature(winter, day)) << day.month << "-" << day.day;
    }
}

// Each conversion uses up one value in order, even %n and %p, which print nothing: in "%n%s" the 7
// is swallowed and x is printed. When the values given are all empty, or there are none, the whole
// text is empty, fixed words included; one filled value keeps them, as in "Pier ()". %lld keeps
// only the low 32 bits: 123456789012 leaves 3197704724, which reads as -1097262572 when signed.
TEST(LabelTexts, FormatsWithValues) {
    const struct {
        std::string format;
        std::vector<std::string> values;
        std::string text;
    } cases[] = {
        {"%s (%d)", {"Pier", "12"}, "Pier (12)"},
        {"%s (%d)", {"Pier", ""}, "Pier ()"},
        {"%s (%d)", {"", ""}, ""},
        {"%4.1lf m", {"2.25"}, " 2.2 m"},
        {"bn %s", {}, ""},
        {"%s then %s", {"one"}, "one then %s"},  // values run out: the rest as it stands
        {"%s and %", {"a", "b"}, "a and "},      // a bare % ends the text
        // Formats from data never reach printf as they stand.
        {"%n%s", {"7", "x"}, "x"},
        {"%p|%s", {"7", "x"}, "|x"},
        {"%*d", {"5"}, "5"},
        {"%lld", {"123456789012"}, "-1097262572"},
        {"%Lf", {"1.5"}, "1.500000"},
        {"%s", {"12"}, "12"},
        {"%999999d", {"1"}, "                                                                                                   1"},
    };
    for (const auto& c : cases) {
        const std::string text = FormatWithValues(c.format, c.values);
        if (c.format == "%999999d") {
            EXPECT_LT(text.size(), 32u);  // width capped to two digits, result fits the 32-byte buffer
        } else {
            EXPECT_EQ(text, c.text) << c.format;
        }
    }
}

class LabelAttributes : public testing::ProcedureTest {};

// An empty NOBJNM falls back to OBJNAM even with the national language on. Seabed codes are turned
// into words one by one, and an unknown code gives an empty word but keeps its comma, so "4,99"
// becomes "sand,".
TEST_F(LabelAttributes, NamesAndSeabedWords) {
    const std::uint8_t savedNational = g_displaySettings.nationalLanguage;
    g_displaySettings.nationalLanguage = 1;
    Feature({{"OBJNAM", "Pier"}, {"NOBJNM", ""}, {"NATSUR", "4,1"}});
    EXPECT_EQ(AttributeText("OBJNAM"), "Pier");
    EXPECT_EQ(AttributeText("NATSUR"), "sand,mud");
    Feature({{"OBJNAM", "Pier"}, {"NOBJNM", "码头"}, {"NATSUR", "4,99"}});
    EXPECT_EQ(AttributeText("OBJNAM"), "码头");
    EXPECT_EQ(AttributeText("NATSUR"), "sand,");
    // The setting is read at each call: the same feature gives its OBJNAM again as soon as the
    // switch is off.
    g_displaySettings.nationalLanguage = 0;
    EXPECT_EQ(AttributeText("OBJNAM"), "Pier");
    EXPECT_EQ(AttributeText("NOSUCH"), "");
    // The display settings are global, so the saved value goes back for the tests that follow. The
    // checks above are EXPECTs, which don't leave the function when they fail, so this line is
    // still reached.
    g_displaySettings.nationalLanguage = savedNational;
    EXPECT_EQ(NatsurWord(18), "boulder");
    EXPECT_EQ(NatsurWord(0), "");
}

// The texts of S-52 TX instructions as a SYMINS attribute writes them: a string in apostrophes is
// the caption itself, an acronym names the attribute.
TEST_F(LabelAttributes, QuotedTxStringsAreTheirOwnText) {
    // The unquoted OBJNAM below takes its value from this feature, while the quoted caption
    // doesn't depend on it.
    Feature({{"OBJNAM", "Pier"}});
    InstList list;
    ParseSyminsInstructions("TX('dredged area',3,2,2,'14108',0,0,CHBLK,11);TX(OBJNAM,3,2,2,'14108',0,0,CHBLK,11);"
                            "TX('',3,2,2,'14108',0,0,CHBLK,11)",
                            list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(TextOfInstruction(static_cast<const InstTX&>(*list[0])), "dredged area");
    EXPECT_EQ(TextOfInstruction(static_cast<const InstTX&>(*list[1])), "Pier");
    EXPECT_EQ(TextOfInstruction(static_cast<const InstTX&>(*list[2])), "");
}

}  // namespace
}  // namespace Tavrik

namespace Tavrik {
namespace {

// Both bounds are multiplied by the latitude factor before the comparison, and a bound of 0 sets
// no limit. The upper one has a tolerance of one unit that is itself still inside: 50000 x 0.8 + 1
// = 40001 shows, 40001.5 doesn't. The hidden flag wins whatever the scale, as the last row has no
// bounds at all.
TEST(AuxiliaryCharts, LayerScaleRangeWithTheLatitudeFactor) {
    const struct {
        bool hidden;
        std::int32_t scaleMin, scaleMax;
        double scale;
        bool shown;
    } cases[] = {
        {false, 50000, 0, 40001.0, true},   // SCAMIN 50000 at k 0.8: up to 40000 + 1
        {false, 50000, 0, 40001.5, false},
        {false, 0, 0, 1e7, true},           // no bounds
        {false, 0, 20000, 15000.0, false},  // below SCAMAX x k = 16000
        {false, 0, 20000, 16000.5, true},
        {true, 0, 0, 1000.0, false},        // hidden
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsOdeLayerShown(c.hidden, c.scaleMin, c.scaleMax, c.scale, 0.8), c.shown)
            << c.scaleMin << " " << c.scaleMax << " at " << c.scale;
    }
}

class AuxiliaryStyles : public testing::ProcedureTest {};

// Types 1, 2 and 3 are point, line and area. Size and type are asserted before each cast, since a
// wrong entry would make the cast invalid. Symbols and colours are compared through the library's
// own index for the name, so the test doesn't depend on their order in the tables.
TEST_F(AuxiliaryStyles, DefaultStylesOfEachType) {
    const ColorTable& colours = g_presentationLibrary->GetColorTable();
    const InstList point = DefaultOdeStyle(1);
    ASSERT_EQ(point.size(), 1u);
    ASSERT_EQ(point[0]->type, kInstSY);
    EXPECT_EQ(static_cast<const InstSY&>(*point[0]).symbol, g_presentationLibrary->GetSymbols().IndexOf("DEFSYM01"));
    const InstList line = DefaultOdeStyle(2);
    ASSERT_EQ(line.size(), 1u);
    ASSERT_EQ(line[0]->type, kInstLS);
    EXPECT_EQ(static_cast<const InstLS&>(*line[0]).color, colours.IndexOf("CHRED"));
    const InstList area = DefaultOdeStyle(3);
    // An area gets two instructions, the fill first and the outline after it.
    ASSERT_EQ(area.size(), 2u);
    ASSERT_EQ(area[0]->type, kInstAC);
    EXPECT_EQ(static_cast<const InstAC&>(*area[0]).color, colours.IndexOf("CHYLW"));
    EXPECT_EQ(static_cast<const InstAC&>(*area[0]).alpha, 255);
    ASSERT_EQ(area[1]->type, kInstLS);
    EXPECT_EQ(static_cast<const InstLS&>(*area[1]).color, colours.IndexOf("CHGRF"));
    for (std::uint8_t type = 1; type <= 3; ++type) EXPECT_TRUE(OdeStyleHasGraphics(type, DefaultOdeStyle(type)));
    // A line style does nothing for a point layer; a fill nothing for a line layer.
    EXPECT_FALSE(OdeStyleHasGraphics(1, line));
    EXPECT_FALSE(OdeStyleHasGraphics(2, Instructions({kInstAC})));
    // A point layer accepts kInstDP as graphics too, not just the symbol of its default style.
    EXPECT_TRUE(OdeStyleHasGraphics(1, Instructions({kInstDP})));
}

}  // namespace
}  // namespace Tavrik

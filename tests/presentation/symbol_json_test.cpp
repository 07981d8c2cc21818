// The JSON form of strokes, symbols, patterns and containers.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "presentation/presentation_library.h"

namespace Tavrik {
namespace {

using nlohmann::json;

// The tests feed small JSON objects to strokes, symbols, patterns and containers, then check the
// fields read, the text written back and what a refused read leaves behind. A pen text holds
// alpha, colour token and width, with two optional values after them; a path text holds commands
// split by ";". The cases build upwards from single strokes to whole containers, since a container
// is read through its elements and their strokes.
TEST(StrokeJson, PenAndBrushTexts)
{
    struct Case {
        const char* what;
        json object;
        bool reads;
    };
    // A pen takes three or five values and nothing between, and blanks around a value are ignored.
    // Each command letter fixes how many values it accepts: none for Z, two for M, five for A.
    const Case cases[] = {
        {"pen of four values", {{"pen", "255,CHBLK,1,1"}, {"path", "M0,0"}}, false},
        {"pen of three values with blanks", {{"pen", "255, CHBLK , 2"}, {"path", "M0,0"}}, true},
        {"brush of one value", {{"brush", "128"}, {"path", "M0,0"}}, false},
        {"neither pen nor brush", {{"path", "M0,0"}}, false},
        {"pen not a string", {{"pen", 5}, {"path", "M0,0"}}, false},
        {"no path", {{"pen", "255,CHBLK,2"}}, false},
        {"lower-case command", {{"pen", "255,CHBLK,2"}, {"path", "m0,0"}}, false},
        {"Z with a value", {{"pen", "255,CHBLK,2"}, {"path", "M0,0;Z1"}}, false},
        {"M with three values", {{"pen", "255,CHBLK,2"}, {"path", "M0,0,1"}}, false},
        {"arc with four values", {{"pen", "255,CHBLK,2"}, {"path", "M0,0;A1,2,3,4"}}, false},
        {"not an object", json::array(), false},
    };
    for (const Case& c : cases) {
        // A new path for each case, so that the pen check below sees only what this read did.
        SkPath path;
        EXPECT_EQ(path.ReadJson(c.object), c.reads) << c.what;
        // A refused read must not leave a pen behind, even when the pen text was good and the path
        // was at fault.
        if (!c.reads) {
            EXPECT_FALSE(path.GetPen().has_value()) << c.what;
        }
    }
    SkPath path;
    ASSERT_TRUE(path.ReadJson({{"pen", "255, CHBLK , 2"}, {"path", "M0,0"}}));
    // With three values, the last two pen fields take their defaults, 1 and 0.
    EXPECT_EQ(*path.GetPen(), (SkPath::Pen{"CHBLK", 255, 2, 1, 0}));
    ASSERT_TRUE(path.ReadJson({{"pen", "300,CHRED,2,3,1"}, {"brush", "128,CHYLW"}, {"path", "E-5,-5,5,5"}}));
    EXPECT_EQ(*path.GetPen(), (SkPath::Pen{"CHRED", 44, 2, 3, 1}));  // 300 cut to a byte
    EXPECT_EQ(*path.GetBrush(), (SkPath::Brush{"CHYLW", 128}));
}

TEST(StrokeJson, PathTextReadsAndWritesBack)
{
    SkPath path;
    ASSERT_TRUE(path.ReadJson({{"pen", "255,CHBLK,1"}, {"path", "M0,0;L10,0,10,10;Z"}}));
    // The text carries no point count; the reader works it out. Four values after L make two
    // points, stored as 'L', 2.
    EXPECT_EQ(std::vector<std::uint8_t>(path.Commands().begin(), path.Commands().end()),
              (std::vector<std::uint8_t>{'M', 'L', 2, 'Z'}));
    EXPECT_EQ(std::vector<std::int16_t>(path.Coordinates().begin(), path.Coordinates().end()),
              (std::vector<std::int16_t>{0, 0, 10, 0, 10, 10}));
    json out;
    path.WriteJson(out);
    // The pen goes back to three values because its last two fields hold the defaults.
    EXPECT_EQ(out, (json{{"pen", "255,CHBLK,1"}, {"path", "M0,0;L10,0,10,10;Z"}}));

    // Every command kind, a five-value pen and a text that starts with ";" (read the same).
    const json all = {{"pen", "200,CHRED,3,2,1"},
                      {"brush", "128,CHYLW"},
                      {"path", "E-5,-5,5,5;M0,0;A10,10,20,1,0;C1,2,3,4,5,6;Q7,8,9,10;Z"}};
    ASSERT_TRUE(path.ReadJson(all));
    // Emptied so that the comparison sees only the keys written by this call.
    out = json();
    path.WriteJson(out);
    EXPECT_EQ(out, all);
    ASSERT_TRUE(path.ReadJson({{"pen", "255,CHBLK,1"}, {"path", ";M1,-2;L3,4"}}));
    out = json();
    path.WriteJson(out);
    // The empty piece before the first ";" is skipped on reading and not written again.
    EXPECT_EQ(out["path"], "M1,-2;L3,4");
}

TEST(StrokeJson, LongLinesSplitIntoRunsOf255)
{
    std::string text = "M0,0;L";
    // Builds 600 points as "0,1,1,1,2,1" and so on, with no comma before the first value.
    for (int i = 0; i < 600; ++i) text += (i == 0 ? "" : ",") + std::to_string(i) + ",1";
    SkPath path;
    ASSERT_TRUE(path.ReadJson({{"pen", "255,CHBLK,1"}, {"path", text}}));
    // A point count is one byte, so a run holds at most 255 points: 255 + 255 + 90 = 600.
    EXPECT_EQ(std::vector<std::uint8_t>(path.Commands().begin(), path.Commands().end()),
              (std::vector<std::uint8_t>{'M', 'L', 255, 'L', 255, 'L', 90}));
    EXPECT_EQ(path.Coordinates().size(), 2U + 1200U);
    // An odd value at the end is dropped: values are taken in pairs.
    ASSERT_TRUE(path.ReadJson({{"pen", "255,CHBLK,1"}, {"path", "M0,0;L1,2,3"}}));
    // Two values from M and two from L; the 3 has no partner.
    EXPECT_EQ(path.Coordinates().size(), 4U);
}

TEST(StrokeJson, PathWithoutCoordinatesIsWrittenWithoutPathAndDoesNotReadBack)
{
    SkPath path;
    // Z needs no coordinates, so this text reads well. The writer then leaves out the path key,
    // and an object without it is refused.
    ASSERT_TRUE(path.ReadJson({{"pen", "255,CHBLK,1"}, {"path", "Z"}}));
    json out;
    path.WriteJson(out);
    EXPECT_FALSE(out.contains("path"));
    SkPath again;
    EXPECT_FALSE(again.ReadJson(out));
}

TEST(StrokeJson, SymbolCall)
{
    SkSC call;
    EXPECT_FALSE(call.ReadJson({{"symbolName", "DOT"}}));
    EXPECT_FALSE(call.ReadJson({{"at", "10"}, {"symbolName", "DOT"}}));
    EXPECT_FALSE(call.ReadJson({{"at", "1,2"}, {"symbolName", 3}}));
    // The blank after the comma is accepted here but is gone from the text written below.
    ASSERT_TRUE(call.ReadJson({{"at", "10, -20"}, {"symbolName", "DOT"}}));
    EXPECT_EQ(call.X(), 10);
    EXPECT_EQ(call.Y(), -20);
    json out;
    call.WriteJson(out);
    EXPECT_EQ(out, (json{{"at", "10,-20"}, {"symbolName", "DOT"}}));
}

TEST(SymbolJson, SymbolsAndPatterns)
{
    Symbol symbol;
    EXPECT_FALSE(symbol.ReadJson({{"name", "A"}, {"pivot", "10"}, {"strokes", json::array()}}));
    EXPECT_FALSE(symbol.ReadJson({{"name", 5}, {"pivot", "1,2"}, {"strokes", json::array()}}));
    EXPECT_FALSE(symbol.ReadJson({{"name", "A"}, {"pivot", "1,2"}}));
    // A stroke object without "path" is a symbol call, and fails without "at".
    EXPECT_FALSE(symbol.ReadJson({{"name", "A"}, {"pivot", "1,2"}, {"strokes", {{{"pen", "255,CHBLK,1"}}}}}));
    EXPECT_FALSE(symbol.ReadJson({{"name", "A"}, {"pivot", "1,2"}, {"strokes", {5}}}));
    // None of the refused reads above may leave a name in the symbol.
    EXPECT_TRUE(symbol.Name().empty());
    ASSERT_TRUE(symbol.ReadJson({{"name", "A"}, {"pivot", "10, -20"}, {"strokes", json::array()}}));
    EXPECT_EQ(symbol.PivotX(), 10);
    EXPECT_EQ(symbol.PivotY(), -20);

    const json base = {{"name", "P"}, {"pivot", "0,0"}, {"strokes", json::array()}, {"fillType", 1},
                       {"spaceType", 0}, {"horzMin", 70000}, {"horzMax", 1}, {"vertMin", -3}, {"vertMax", 4}};
    Pattern pattern;
    ASSERT_TRUE(pattern.ReadJson(base));
    // Values are cut to 16 bits: 70000 - 65536 = 4464, while -3 keeps its sign.
    EXPECT_EQ(pattern.Fill(), (PatternFill{1, 0, 4464, 1, -3, 4}));
    for (const char* key : {"fillType", "horzMax"}) {
        // Only JSON integers count. A fraction, a boolean and a numeric string are refused, not
        // converted.
        for (const json& bad : {json(1.5), json(true), json("1")}) {
            json object = base;
            // Each case changes one key in a copy of the valid object, so a refusal can come only
            // from that key.
            object[key] = bad;
            EXPECT_FALSE(pattern.ReadJson(object)) << key << " " << bad.dump();
        }
        json missing = base;
        missing.erase(key);
        EXPECT_FALSE(pattern.ReadJson(missing)) << key;
    }
}

TEST(SymbolJson, ContainersReadArraysAndRefuseRepeatedNames)
{
    // Holds one stroke of each kind. No symbol B exists, yet the reads below succeed: reading does
    // not resolve symbol calls.
    const json element = {{"name", "A"},
                          {"pivot", "0,0"},
                          {"strokes", {{{"pen", "255,CHBLK,1"}, {"path", "M0,0"}}, {{"at", "1,1"}, {"symbolName", "B"}}}}};
    Symbols symbols;
    // A bare element is refused; the container form is an array, even for one element.
    EXPECT_FALSE(symbols.ReadJson(element));
    ASSERT_TRUE(symbols.ReadJson(json::array({element})));
    EXPECT_EQ(symbols.Count(), 1);
    EXPECT_FALSE(symbols.ReadJson(json::array({element, element})));
    // The refused read also drops the symbol loaded before it, so a failed read leaves the
    // container empty, not in its former state.
    EXPECT_EQ(symbols.Count(), 0);
    json written;
    ASSERT_TRUE(symbols.ReadJson(json::array({element})));
    symbols.WriteJson(written);
    EXPECT_EQ(written, json::array({element}));
    Patterns patterns;
    EXPECT_FALSE(patterns.ReadJson(json::array({element})));  // a pattern needs its six integers
}

}  // namespace
}  // namespace Tavrik

// The stand-in's measure of a drawing's blocks, before GDAL expands them: for every way GDAL's DXF
// reader inserts a block (insertions nested and in arrays, a dimension's block, the arrowheads of
// leaders and multileaders, attributes copied with an array) the measure counts at least the
// points GDAL draws, as ogrinfo shows them, and not many times more; drawings past each limit are
// refused; the groups are split as GDAL's reader splits them.
#include "tests/auxdata/dxf_drawing.h"
#include "tests/auxdata/field_tools.h"
#include "tests/support/temp_folder.h"
#include "tools/drawing_expansion/drawing_expansion.h"
#include "tools/drawing_expansion/dxf_groups.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace Tavrik {
namespace {

using Standin::DxfGroup;
using Standin::DxfGroupReader;
using Standin::ExpansionVerdict;
using Standin::MeasureDrawingExpansion;
using test::DxfDrawing;
using test::DxfGroups;

// Every way GDAL inserts a block, most of them inside block X, which the drawing inserts once.
struct ExpansionCase {
    const char* name;
    DxfDrawing drawing;
    const char* lineEnd = "\n";
};

std::vector<ExpansionCase> InsertionCases() {
    std::vector<ExpansionCase> cases;
    const auto inX = [](DxfDrawing drawing, const DxfGroups& body) {
        drawing.Block("X", "1", body).Entities(test::DxfInsert("X", -76.5, 38.9));
        return drawing;
    };
    DxfDrawing nested;
    nested.Block("B0", "10", test::DxfJoin({test::DxfLine(0, 0), test::DxfCircle(0, 0)}))
        .Block("B1", "11", test::DxfInsertions("B0", 3, 0.01));
    cases.push_back({"nested", inX(nested, test::DxfInsertions("B1", 3, 0.1))});
    // The same, its lines ended the other ways GDAL reads, with comments between the groups.
    cases.push_back({"nested, CR LF", inX(nested, test::DxfInsertions("B1", 3, 0.1)), "\r\n"});
    cases.push_back({"nested, LF CR", inX(nested, test::DxfInsertions("B1", 3, 0.1)), "\n\r"});
    cases.push_back({"nested, CR", inX(nested, test::DxfInsertions("B1", 3, 0.1)), "\r"});
    DxfDrawing commented = nested;
    commented.Block("C", "12", {{999, "a comment"}, {0, "INSERT"}, {999, "ENDBLK"}, {2, "B1"}, {8, "0"}});
    cases.push_back({"commented", inX(commented, test::DxfInsertions("C", 2, 0.1))});

    DxfDrawing array;
    array.Block("B0", "10", test::DxfLine(0, 0));
    cases.push_back({"array", inX(array, test::DxfInsert("B0", 0, 0, {{70, "4"}, {71, "3"}, {44, "2"}, {45, "2"}}))});

    // GDAL copies an array's attributes with each copy (in the drawing; in a block it drops them).
    DxfDrawing attributes;
    const DxfGroups attribute = {{0, "ATTRIB"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "7"}, {2, "DEPTH"}};
    attributes.Block("B0", "10", test::DxfLine(0, 0))
        .Entities(test::DxfJoin({test::DxfInsert("B0", -76.5, 38.9, {{66, "1"}, {70, "3"}, {71, "2"}}), attribute,
                                 attribute, {{0, "SEQEND"}, {8, "0"}}}));
    cases.push_back({"attributes", attributes});

    cases.push_back({"curves", inX(DxfDrawing(), test::DxfCurves())});
    cases.push_back({"bulges", inX(DxfDrawing(), test::DxfBulges())});
    cases.push_back({"spline", inX(DxfDrawing(), test::DxfSpline())});
    cases.push_back({"hatch", inX(DxfDrawing(), test::DxfHatch())});

    DxfDrawing dimension;
    dimension.Block("*D1", "20", test::DxfJoin({test::DxfLine(0, 0, 10, 0), test::DxfLine(0, 0, 0, 2)}));
    cases.push_back({"dimension", inX(dimension, test::DxfDimension("*D1"))});

    DxfDrawing leader;
    leader.Tables(test::DxfArrowheadStyle()).Block("ARW", "2C", test::DxfArrowhead());
    cases.push_back({"leader", inX(leader, test::DxfLeader())});

    DxfDrawing multileader;
    multileader.Block("ARW", "2C", test::DxfArrowhead());
    cases.push_back({"multileader", inX(multileader, test::DxfMultileader())});
    return cases;
}

TEST(DrawingExpansion, CountsAtLeastThePointsGdalDraws) {
    if (!test::ToolInstalled("ogrinfo")) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
    test::TempFolder folder;
    for (const ExpansionCase& c : InsertionCases()) {
        SCOPED_TRACE(c.name);
        const std::string text = c.drawing.Text(c.lineEnd);
        const std::string path = folder.File("drawing.dxf");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        const std::uint64_t drawn = test::OgrinfoPoints(path);
        const Standin::DrawingExpansion measured = MeasureDrawingExpansion(text);
        EXPECT_EQ(measured.verdict, ExpansionVerdict::kWithinLimits);
        ASSERT_GT(drawn, 0u) << "GDAL draws the insertion";
        EXPECT_GE(measured.insertedPoints, drawn);
        EXPECT_LE(measured.insertedPoints, 20 * drawn) << "the measure stays near what GDAL draws";
    }
}

// Blocks B0 ... B<depth - 1>, each inserting the one before once; the drawing inserts the last.
DxfDrawing ChainDrawing(int depth) {
    DxfDrawing drawing;
    drawing.Block("B0", "100", test::DxfLine(0, 0));
    for (int level = 1; level < depth; ++level)
        drawing.Block("B" + std::to_string(level), std::to_string(100 + level),
                      test::DxfInsert("B" + std::to_string(level - 1), 0, 0));
    drawing.Entities(test::DxfInsert("B" + std::to_string(depth - 1), -76.5, 38.9));
    return drawing;
}

TEST(DrawingExpansion, RefusesADrawingPastEachLimit) {
    struct Limit {
        const char* name;
        std::string drawing;
        ExpansionVerdict verdict;
    };
    // A block of 100,000 lines (about 650,000 points), inserted 30 times.
    DxfDrawing many = test::FanOutDrawing(6, 10);
    for (int i = 1; i < 30; ++i) many.Entities(test::DxfInsert("B5", -76.5, 38.9 + i * 0.01));
    DxfDrawing array;
    array.Block("B0", "10", test::DxfLine(0, 0))
        .Entities(test::DxfInsert("B0", -76.5, 38.9, {{70, "2000"}, {71, "2000"}}));
    DxfDrawing itself;
    itself.Block("X", "10", test::DxfJoin({test::DxfLine(0, 0), test::DxfInsert("X", 1, 1)}))
        .Entities(test::DxfInsert("X", 0, 0));
    DxfDrawing roundabout;
    roundabout.Block("X", "10", test::DxfInsert("Y", 0, 0))
        .Block("Y", "11", test::DxfInsert("X", 0, 0))
        .Entities(test::DxfInsert("Y", 0, 0));
    // GDAL draws a leader's arrowhead as it reads the leader's block, inserted or not.
    DxfDrawing unused;
    test::FanOutBlocks(unused, 7, 10)
        .Tables(test::DxfArrowheadStyle("106"))
        .Block("U", "200", test::DxfLeader())
        .Entities(test::DxfLine(-76.5, 38.9));
    // The arrowhead block of the style draws a leader, and so its own arrowhead again.
    DxfDrawing arrowhead;
    arrowhead.Tables(test::DxfArrowheadStyle()).Block("ARW", "2C", test::DxfLeader()).Entities(test::DxfLeader());
    const Limit limits[] = {
        {"a billion lines in one insertion", test::FanOutDrawing(10, 10).Text(), ExpansionVerdict::kInsertionTooLarge},
        {"a million lines in one insertion", test::FanOutDrawing(7, 10).Text(), ExpansionVerdict::kInsertionTooLarge},
        {"a hundred thousand lines in one insertion", test::FanOutDrawing(6, 10).Text(),
         ExpansionVerdict::kWithinLimits},
        {"padded after its end", test::FanOutDrawing(6, 10).Text() + std::string(4096, '\n'),
         ExpansionVerdict::kWithinLimits},
        {"thirty such insertions", many.Text(), ExpansionVerdict::kTooLarge},
        {"a million lines as the arrowhead of an unused block's leader", unused.Text(),
         ExpansionVerdict::kInsertionTooLarge},
        {"an array of four million copies", array.Text(), ExpansionVerdict::kTooLarge},
        {"blocks nested 32 deep", ChainDrawing(Standin::kMaxBlockNesting).Text(), ExpansionVerdict::kWithinLimits},
        {"blocks nested 33 deep", ChainDrawing(Standin::kMaxBlockNesting + 1).Text(), ExpansionVerdict::kNestedTooDeep},
        {"a block inserting itself", itself.Text(), ExpansionVerdict::kInsertsItself},
        {"blocks inserting each other", roundabout.Text(), ExpansionVerdict::kInsertsItself},
        {"an arrowhead drawing itself", arrowhead.Text(), ExpansionVerdict::kInsertsItself},
        {"a code line GDAL may read otherwise", std::string(300, ' ') + "0\nSECTION\n", ExpansionVerdict::kDamaged},
    };
    for (const Limit& limit : limits) {
        SCOPED_TRACE(limit.name);
        const Standin::DrawingExpansion measured = MeasureDrawingExpansion(limit.drawing);
        EXPECT_EQ(measured.verdict, limit.verdict);
        if (limit.verdict == ExpansionVerdict::kWithinLimits) {
            EXPECT_LE(measured.largestInsertion, Standin::kMaxInsertionPoints);
            EXPECT_LE(measured.insertedPoints, Standin::kMaxInsertedPoints);
        }
    }
}

// What GDAL's reader does with the lines of a drawing: line ends of CR, LF, CR LF and LF CR; a
// code read as atoi reads it (over blanks and line ends, cut to an int); comments skipped; a NUL
// byte or a value without its line end ends what it reads.
TEST(DrawingExpansion, GroupsSplitAsGdalsReaderSplitsThem) {
    using namespace std::string_literals;
    struct Split {
        const char* name;
        std::string bytes;
        std::vector<std::pair<int, std::string>> groups;
        bool damaged = false;
    };
    const Split splits[] = {
        {"line ends", "0\r\nA\n\rB\rC\nD\n", {{0, "A"}, {0, "C"}}},
        {"an empty line between CR and CR LF", "1\r\rX\n", {{1, ""}}},
        {"codes as atoi reads them", " +2\nA\n  -7 junk\nB\n4294967297\nC\n99999999999999999999999\nD\n",
         {{2, "A"}, {-7, "B"}, {1, "C"}, {-1, "D"}}},
        {"a blank code line takes its number from the value", "\n5\nZ\nV\n", {{5, "5"}, {0, "V"}}},
        {"comments", "999\nENDBLK\n2\nB1\n", {{2, "B1"}}},
        {"a NUL byte", "2\nB1\n2\nB\0\n2\nB3\n"s, {{2, "B1"}}},
        {"a value without its line end", "2\nB1\n2\nB2", {{2, "B1"}}},
        {"a code line GDAL may read otherwise", "2\nB1\n" + std::string(256, ' ') + "2\nB2\n", {{2, "B1"}}, true},
    };
    for (const Split& split : splits) {
        SCOPED_TRACE(split.name);
        DxfGroupReader reader(split.bytes);
        std::vector<std::pair<int, std::string>> groups;
        for (DxfGroup group; reader.Next(group);) groups.emplace_back(group.code, std::string(group.value));
        EXPECT_EQ(groups, split.groups);
        EXPECT_EQ(reader.Damaged(), split.damaged);
    }
}

}  // namespace
}  // namespace Tavrik

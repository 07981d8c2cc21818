// Compiling line styles: the measuring draw, straight pen lines, grouping of the other pieces,
// the repetition's start and period, coverage, and walking a run.
#include "portrayal/symbols/linestyle_layout.h"

#include <gtest/gtest.h>

#include "portrayal/symbols/linestyle_run.h"
#include "tests/portrayal/symbol_fixture.h"

namespace Tavrik {
namespace {

using testing::List;
using testing::MakePath;
using testing::Pen;

// Checks how line style strokes become pixel boxes, path items, symbol groups and points along a
// run. The tests go from the bottom up: the box a drawing paints, the test for a plain horizontal
// pen line, the grouping of intervals, then whole layouts built from these, and last the lookup of
// a distance on a run. The fixtures share a renderer whose scale and palette some tests change
// midway, so the order of statements within a test matters; gtest makes a fresh fixture for each
// test. At scale 1, 100 stroke units (1 mm) come out as 5 pixels, which gives most of the expected
// numbers.
class RenderedBoxes : public testing::SymbolFixture {};

TEST_F(RenderedBoxes, BoxOfPaintedPixelsAroundThePivot)
{
    // A filled 1 mm square whose top-left corner is the pivot.
    const StrokeList square =
        List(MakePath("ML\x03Z", {0, 0, 100, 0, 100, 100, 0, 100}, std::nullopt, SkPath::Brush{"CHRED"}));
    // The last two arguments act as the sine and cosine of the turn: 0, 1 leaves the drawing
    // upright, and 1, 0 below turns it a quarter.
    EXPECT_EQ(renderer.RenderSymbol(0, 0, 0, 0, square, 0, 1), (PixelRect{0, 0, 5, 5}));
    EXPECT_EQ(renderer.RenderSymbol(0, 0, 10, 20, square, 0, 1), (PixelRect{10, 20, 15, 25}));
    // With the pivot at the square's centre the edges fall at -2.5 and 2.5 pixels. The box takes
    // in partly painted pixels, so it widens to -3 and 3.
    EXPECT_EQ(renderer.RenderSymbol(50, 50, 0, 0, square, 0, 1), (PixelRect{-3, -3, 3, 3}));
    // Turned a quarter counter-clockwise, the square lies above the pivot.
    EXPECT_EQ(renderer.RenderSymbol(0, 0, 0, 0, square, 1, 0), (PixelRect{0, -5, 5, 0}));
    renderer.SetSymbolScale(2);
    EXPECT_EQ(renderer.RenderSymbol(0, 0, 0, 0, square, 0, 1), (PixelRect{0, 0, 10, 10}));

    // A drawing with no strokes and a drawing without a palette both give the default box, so a
    // caller can't tell them apart by the result.
    EXPECT_EQ(renderer.RenderSymbol(0, 0, 0, 0, StrokeList{}, 0, 1), (PixelRect{}));
    renderer.SelectPalette(kNoPaletteScheme);
    EXPECT_EQ(renderer.RenderSymbol(0, 0, 0, 0, square, 0, 1), (PixelRect{}));
}

TEST_F(RenderedBoxes, HugeDrawingsAreRefused)
{
    const StrokeList wide = List(MakePath("ML\x01", {-32000, 0, 32000, 0}, Pen("CHRED", 1)));
    // The line is 64000 units long, 3200 pixels at scale 1 and 320000 at this scale. The refusal
    // shows as an empty box.
    renderer.SetSymbolScale(100);
    EXPECT_EQ(renderer.RenderSymbol(0, 0, 0, 0, wide, 0, 1), (PixelRect{}));
}

TEST_F(RenderedBoxes, HorizontalPenLines)
{
    // The style lends its pivot row, y = 0, from which the offsets below are measured.
    const Linestyle& style = AddLinestyle("TEST01", 0, 0, {});
    struct Case {
        const char* name;
        std::unique_ptr<SkPath> path;
        bool horizontal;
        int offset;
    };
    // In a command string the byte after L counts its points, and M takes one point of its own.
    // The offset is in pixels and positive above the pivot: y = -300 is 3 mm up, so 3 * 5 = 15.
    // The damaged path announces four points after its move but carries one, and has to be turned
    // down.
    Case cases[] = {
        {"3 mm above the pivot", MakePath("ML\x02", {0, -300, 100, -300, 200, -300}, Pen("CHRED")), true, 15},
        {"on the pivot's row, several L", MakePath("ML\x01L\x01", {0, 0, 100, 0, 300, 0}, Pen("CHRED")), true, 0},
        {"1 mm below", MakePath("ML\x01", {0, 100, 100, 100}, Pen("CHRED")), true, -5},
        {"a move alone", MakePath("M", {0, 0}, Pen("CHRED")), true, 0},
        {"slanted", MakePath("ML\x01", {0, 0, 100, 1}, Pen("CHRED")), false, 0},
        {"pen and brush", MakePath("ML\x01", {0, 0, 100, 0}, Pen("CHRED"), SkPath::Brush{"CHRED"}), false, 0},
        {"brush only", MakePath("ML\x01", {0, 0, 100, 0}, std::nullopt, SkPath::Brush{"CHRED"}), false, 0},
        {"two moves", MakePath("ML\x01M", {0, 0, 100, 0, 200, 0}, Pen("CHRED")), false, 0},
        {"line first", MakePath("L\x01M", {0, 0, 100, 0}, Pen("CHRED")), false, 0},
        {"closed", MakePath("ML\x01Z", {0, 0, 100, 0}, Pen("CHRED")), false, 0},
        {"no commands", MakePath("", {}, Pen("CHRED")), false, 0},
        {"damaged", MakePath("ML\x04", {0, 0, 100, 0}, Pen("CHRED")), false, 0},
    };
    for (const Case& c : cases) {
        const HorizontalPenLine line = renderer.IsHorizontalPenLine(style, *c.path);
        EXPECT_EQ(line.horizontal, c.horizontal) << c.name;
        // Offset and pen are compared just for accepted paths; a refused path promises nothing
        // about them.
        if (c.horizontal) {
            EXPECT_EQ(line.offset, c.offset) << c.name;
            // The pen is compared by address: the result points at the path's own pen, so the path
            // must outlive it.
            EXPECT_EQ(line.pen, &*c.path->GetPen()) << c.name;
        }
    }
}

TEST(LinestyleGrouping, OnePassPerGroup)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> intervals;
        // Each group lists indexes into the intervals, in the order the pieces were given.
        std::vector<std::vector<std::size_t>> groups;
    };
    // In the first case the group opens as [0, 10], passes over [20, 30], then takes [9, 21] and
    // grows to [0, 21]. It now reaches [20, 30], but the pass doesn't go back, so piece 1 opens a
    // group of its own. Ends are inclusive: 12 meets 12, while 5 and 6 stay apart.
    const Case cases[] = {
        {"a later piece bridges two", {{0, 10}, {20, 30}, {9, 21}}, {{0, 2}, {1}}},
        {"touching ends join", {{0, 12}, {12, 20}}, {{0, 1}}},
        {"apart", {{0, 5}, {6, 10}}, {{0}, {1}}},
        {"nested", {{0, 100}, {10, 20}, {30, 40}}, {{0, 1, 2}}},
        // [30, 40] is passed over before [5, 31] widens the group to reach it.
        {"passed over stays for the next group", {{0, 10}, {30, 40}, {5, 31}, {35, 50}}, {{0, 2}, {1, 3}}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<PendingPiece> pieces;
        for (auto [left, right] : c.intervals) {
            // Grouping has to work from the left and right ends alone, as the pointer stays null
            // here.
            pieces.push_back({nullptr, left, right});
        }
        EXPECT_EQ(GroupPieces(pieces), c.groups) << c.name;
    }
}

class LinestyleBuild : public testing::SymbolFixture {
protected:
    // Returns the fixture's own layout, so a second call in the same test changes what the first
    // reference shows.
    const LinestyleLayout& Build(const Linestyle& style)
    {
        layout.Build(&renderer, &style);
        return layout;
    }
    LinestyleLayout layout;
};

TEST_F(LinestyleBuild, EmptyStyleDrawsNothing)
{
    const LinestyleLayout& built = Build(AddLinestyle("EMPTY1", 0, 0, {}));
    EXPECT_EQ(built.period, 0);
    EXPECT_EQ(built.start, 0);
    EXPECT_TRUE(built.pathItems.empty());
    EXPECT_TRUE(built.symbolGroups.empty());
}

TEST_F(LinestyleBuild, PenLineAndSymbolRightOfThePivot)
{
    // A 2 mm pen line 1 mm above the line from 1 mm right of the pivot, and a filled triangle
    // from 4 to 5 mm: everything right of the pivot, so the repetition begins at the pivot.
    const Linestyle& style = AddLinestyle(
        "RIGHT1", 0, 0,
        List(MakePath("ML\x01", {100, -100, 300, -100}, Pen("CHGRN", 1)),
             MakePath("ML\x02Z", {400, 0, 500, 0, 450, -100}, std::nullopt, SkPath::Brush{"CHRED"})));
    const LinestyleLayout& built = Build(style);
    // Sizes are asserted, not just expected, because the lines below index the first items.
    ASSERT_EQ(built.pathItems.size(), 1u);
    ASSERT_EQ(built.symbolGroups.size(), 1u);
    const LinestylePathItem& pen = *built.pathItems[0];
    EXPECT_EQ(pen.start, 5);
    EXPECT_EQ(pen.end, 15);
    EXPECT_EQ(pen.offset, 5);
    EXPECT_EQ(pen.color, (Rgba{0, 255, 0, 255}));
    EXPECT_FLOAT_EQ(pen.width, 1.0f);
    const LinestyleSymbolItem& group = *built.symbolGroups[0];
    EXPECT_EQ(group.start, 20);
    EXPECT_EQ(group.end, 25);
    EXPECT_FALSE(group.covered);
    EXPECT_EQ(group.color, (Rgba{255, 0, 0, 255}));  // the last pen or brush of the style
    EXPECT_EQ(built.start, 0);
    // The repetition runs from the pivot to the right end of the furthest piece: 500 units, or 25
    // pixels.
    EXPECT_EQ(built.period, 25);
    // The pen line lies 5 pixels off the line; the upper bound leaves one pixel for its width and
    // soft edge.
    EXPECT_GE(built.extent, 5);
    EXPECT_LE(built.extent, 6);
}

TEST_F(LinestyleBuild, PiecesLeftOfThePivotShiftTheRepetition)
{
    const Linestyle& style = AddLinestyle(
        "LEFT01", 0, 0,
        List(MakePath("ML\x02Z", {-600, 0, -500, 0, -550, 100}, std::nullopt, SkPath::Brush{"CHRED"}),
             MakePath("ML\x02Z", {-300, 0, -200, 0, -250, 100}, std::nullopt, SkPath::Brush{"CHRED"})));
    const LinestyleLayout& built = Build(style);
    ASSERT_EQ(built.symbolGroups.size(), 2u);
    EXPECT_EQ(built.start, 0);
    // From the leftmost piece (-30 px) to the pivot.
    EXPECT_EQ(built.period, 30);
    // Positions count from the repetition's left end, so 30 is added to each: the first triangle
    // moves from -30..-25 to 0..5, the second from -15..-10 to 15..20. The 10 empty pixels before
    // the pivot stay part of the period.
    EXPECT_EQ(built.symbolGroups[0]->start, 0);
    EXPECT_EQ(built.symbolGroups[0]->end, 5);
    EXPECT_EQ(built.symbolGroups[1]->start, 15);
    EXPECT_EQ(built.symbolGroups[1]->end, 20);
}

TEST_F(LinestyleBuild, CoverageAndSymbolCalls)
{
    // The dot must be in the library before the style is built, since the calls find it by name.
    // It reaches 40 units, or 2 pixels, to either side of its centre.
    AddPointSymbol("DOT001", 0, 0, List(MakePath("E", {-40, -40, 40, 40}, std::nullopt, SkPath::Brush{"CHGRN"})));
    // A pen line over 0..5 mm, a dot called at 2 mm (inside it) and one at 5 mm (reaching past).
    const Linestyle& style = AddLinestyle("COVER1", 0, 0,
                                          List(MakePath("ML\x01", {0, 0, 500, 0}, Pen("CHRED", 1)),
                                               std::make_unique<SkSC>(200, 0, "DOT001"),
                                               std::make_unique<SkSC>(500, 0, "DOT001")));
    const LinestyleLayout& built = Build(style);
    ASSERT_EQ(built.pathItems.size(), 1u);
    ASSERT_EQ(built.symbolGroups.size(), 2u);
    // The pen line spans 0..25 pixels. The first dot sits at 10 and covers about 8..12, inside it;
    // the second sits at 25 and sticks out to about 27, so it isn't covered. The two dots don't
    // meet, hence two groups.
    EXPECT_TRUE(built.symbolGroups[0]->covered);
    EXPECT_FALSE(built.symbolGroups[1]->covered);
    EXPECT_EQ(built.symbolGroups[0]->strokes.size(), 1u);
    // The colour walk reaches into the called dot: its brush comes last.
    EXPECT_EQ(built.symbolGroups[0]->color, (Rgba{0, 255, 0, 255}));
    // The second dot ends beyond the pen line, so it sets the period.
    EXPECT_EQ(built.period, built.symbolGroups[1]->end);
}

TEST_F(LinestyleBuild, RendererKeepsLayoutsUntilItsCachesClear)
{
    AddLinestyle("KEPT01", 0, 0, List(MakePath("ML\x01", {0, 0, 500, 0}, Pen("CHRED", 1))));
    const LinestyleLayout* first = renderer.LinestyleLayoutAt(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->period, 25);
    // The same pointer comes back, so the layout is kept and not built again on each request.
    EXPECT_EQ(renderer.LinestyleLayoutAt(0), first);
    // One style was added, so index 1 is past the end and gives null.
    EXPECT_EQ(renderer.LinestyleLayoutAt(1), nullptr);
    // A new scale makes the kept layouts stale. The pointer fetched before this call isn't read
    // again; the layout is asked for anew.
    renderer.SetSymbolScale(2);
    const LinestyleLayout* rebuilt = renderer.LinestyleLayoutAt(0);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->period, 50);
}

// A run of three points (0,0) → (10,0) → (10,10) whose first and last polyline segments are
// longer than the run's own first and last pieces.
LinestyleRun ThreePointRun()
{
    LinestyleRun run;
    // Distances are counted from 5 before the first point, so that point lies at d = 5 and the
    // last at 5 + 10 + 10 = 25.
    run.phase = 5;
    run.pointCount = 3;
    run.points = {{0, 0}, {10, 0}, {10, 10}};
    run.segmentLengths = {10, 10};
    // The first polyline segment starts 20 before the run's first point, which leaves room to step
    // backwards when d is less than the phase.
    run.firstVertex = {-20, 0};
    run.firstSegmentLength = 30;
    run.lastVertex = {10, 40};
    run.lastSegmentLength = 40;
    return run;
}

TEST(LinestyleRunPoints, PointAt)
{
    const LinestyleRun run = ThreePointRun();
    struct Case {
        double d;
        LinestylePoint expected;
    };
    // The expected fields are found, segment, inside, x and y. For d = 2 the point lies 5 - 2 = 3
    // before the start, at x = -3. A distance that lands exactly on a later vertex belongs to the
    // next segment with inside false, as 15 does. Past the end, 26 stays at the last point with
    // found false, although the last polyline segment runs on to (10, 40).
    const Case cases[] = {
        {2, {true, 0, true, -3, 0}},    // before the phase: backwards along the first segment
        {5, {true, 0, true, 0, 0}},     // the first point
        {10, {true, 0, true, 5, 0}},
        {15, {true, 1, false, 10, 0}},  // exactly the end of the first segment
        {20, {true, 1, true, 10, 5}},
        {25, {true, 2, false, 10, 10}},
        {26, {false, 2, false, 10, 10}},  // past the end
    };
    for (const Case& c : cases) {
        const LinestylePoint p = run.PointAt(c.d);
        EXPECT_EQ(p.found, c.expected.found) << c.d;
        EXPECT_EQ(p.segment, c.expected.segment) << c.d;
        EXPECT_EQ(p.inside, c.expected.inside) << c.d;
        EXPECT_EQ(p.x, c.expected.x) << c.d;
        EXPECT_EQ(p.y, c.expected.y) << c.d;
    }

    // A lone point has no segment to walk, so nothing is found, yet its coordinates are still
    // handed back.
    LinestyleRun single;
    single.pointCount = 1;
    single.points = {{7, 8}};
    const LinestylePoint alone = single.PointAt(3);
    EXPECT_FALSE(alone.found);
    EXPECT_EQ(alone.x, 7);
    // A run without points must answer not found and not reach into its empty point list.
    EXPECT_FALSE(LinestyleRun{}.PointAt(0).found);
}

}  // namespace
}  // namespace Tavrik

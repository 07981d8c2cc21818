// Strokes: the bounded command walk, path and drawn bounds, arcs, symbol calls and call cycles.
#include <gtest/gtest.h>

#include "presentation/presentation_library.h"

namespace Tavrik {
namespace {

std::unique_ptr<SkPath> Path(std::vector<std::uint8_t> commands, std::vector<std::int16_t> coords,
                             std::optional<SkPath::Pen> pen = std::nullopt)
{
    auto path = std::make_unique<SkPath>();
    EXPECT_TRUE(path->SetPath(std::move(commands), std::move(coords)));
    path->SetPen(std::move(pen));
    return path;
}

SkPath::Pen PenOf(std::uint8_t width, std::uint8_t join)
{
    return SkPath::Pen{"CHBLK", 255, width, 1, join};
}

void AddSymbol(PresentationLibrary& library, const std::string& name, std::int16_t px, std::int16_t py,
               std::unique_ptr<Stroke> stroke)
{
    auto symbol = std::make_unique<Symbol>();
    symbol->SetName(name);
    symbol->SetPivot(px, py);
    if (stroke) symbol->AddStroke(std::move(stroke));
    ASSERT_TRUE(library.GetSymbols().Append(std::move(symbol)));
}

TEST(PathWalker, StopsWhereTheCoordinatesOrParametersRunOut)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> commands;
        std::size_t coords;
        std::vector<std::uint8_t> ops;
        bool truncated;
    };
    const Case cases[] = {
        {"complete", {'M', 'L', 2, 'Z'}, 6, {'M', 'L', 'Z'}, false},
        {"line asks for more points", {'M', 'L', 200}, 6, {'M'}, true},
        {"cubic short", {'M', 'C'}, 6, {'M'}, true},
        {"ellipse short", {'E'}, 3, {}, true},
        {"arc without its flags", {'M', 'A', 0}, 5, {'M'}, true},
        {"line without its count", {'M', 'L'}, 4, {'M'}, true},
        {"unknown bytes skipped", {'x', 'M', 0, 'Z'}, 2, {'M', 'Z'}, false},
        {"a line of zero points", {'M', 'L', 0, 'Z'}, 2, {'M', 'L', 'Z'}, false},
    };
    for (const Case& c : cases) {
        const std::vector<std::int16_t> coords(c.coords, 7);
        PathWalker walker(c.commands, coords);
        std::vector<std::uint8_t> ops;
        PathCommand command;
        while (walker.Next(command)) {
            ops.push_back(command.op);
            for (std::int16_t v : command.coords) EXPECT_EQ(v, 7);
        }
        EXPECT_EQ(ops, c.ops) << c.what;
        EXPECT_EQ(walker.Truncated(), c.truncated) << c.what;
    }
}

TEST(PathBounds, FollowsTheCommands)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> commands;
        std::vector<std::int16_t> coords;
        SymbolBox box;
    };
    const Case cases[] = {
        {"first M sets the box", {'M', 'L', 1}, {100, 200, 300, 50}, {100, 50, 300, 200}},
        {"a first L reaches back to the origin", {'L', 1}, {100, 100}, {0, 0, 100, 100}},
        {"an M after another byte reaches back too", {'x', 'M'}, {100, 100}, {0, 0, 100, 100}},
        {"first E sets the box", {'E'}, {-50, -40, 50, 40}, {-50, -40, 50, 40}},
        {"commands without coordinates", {'M', 'Z'}, {}, {0, 0, 0, 0}},
        {"no commands", {}, {1, 2}, {0, 0, 0, 0}},
        {"cut path keeps what was walked", {'M', 'L', 9}, {10, 10, 90, 90}, {10, 10, 10, 10}},
        {"quad and cubic points count", {'M', 'Q', 'C'}, {0, 0, 10, -10, 20, 0, 30, 5, 40, 50, 60, 0}, {0, -10, 60, 50}},
    };
    for (const Case& c : cases) {
        const auto path = Path(c.commands, c.coords);
        EXPECT_EQ(path->PathBounds(nullptr), c.box) << c.what;
    }
}

TEST(PathBounds, ArcsAddTheExtremesTheyPassOver)
{
    // A half circle of radius 100 from (-100, 0) to (100, 0): clockwise on the screen (y down)
    // passes over the top, counter-clockwise over the bottom.
    EXPECT_EQ(ArcBounds(-100, 0, 100, 0, 100, false, false), (SymbolBox{-100, -100, 100, 0}));
    EXPECT_EQ(ArcBounds(-100, 0, 100, 0, 100, false, true), (SymbolBox{-100, 0, 100, 100}));
    // A quarter from (100, 0) to (0, 100): the small arc stays in that quarter; the large one
    // goes round the other three extremes.
    EXPECT_EQ(ArcBounds(100, 0, 0, 100, 100, false, false), (SymbolBox{0, 0, 100, 100}));
    EXPECT_EQ(ArcBounds(100, 0, 0, 100, 100, true, true), (SymbolBox{-100, -100, 100, 100}));
    // Ends farther apart than the diameter, coinciding ends, no radius: only the ends.
    EXPECT_EQ(ArcBounds(0, 0, 300, 0, 100, false, false), (SymbolBox{0, 0, 300, 0}));
    EXPECT_EQ(ArcBounds(5, 5, 5, 5, 100, true, false), (SymbolBox{5, 5, 5, 5}));
    EXPECT_EQ(ArcBounds(0, 0, 10, 0, 0, false, false), (SymbolBox{0, 0, 10, 0}));

    const auto path = Path({'M', 'A', 0, 0}, {-100, 0, 100, 0, 100});
    EXPECT_EQ(path->PathBounds(nullptr), (SymbolBox{-100, -100, 100, 0}));
}

TEST(DrawnBounds, GrowByHalfThePenInSinglePrecision)
{
    struct Case {
        std::uint8_t width;
        std::uint8_t join;
        std::int16_t margin;
    };
    const Case cases[] = {{0, 0, 10}, {1, 0, 10}, {2, 0, 20}, {3, 0, 31}, {1, 1, 100}, {2, 2, 20}};
    for (const Case& c : cases) {
        const auto path = Path({'M', 'L', 1}, {0, 0, 100, 0}, PenOf(c.width, c.join));
        EXPECT_EQ(path->DrawnBounds(nullptr), (SymbolBox{static_cast<std::int16_t>(-c.margin),
                                                         static_cast<std::int16_t>(-c.margin),
                                                         static_cast<std::int16_t>(100 + c.margin), c.margin}))
            << int(c.width) << "/" << int(c.join);
    }
    const auto brushOnly = Path({'M', 'L', 1}, {0, 0, 100, 0});
    brushOnly->SetBrush(SkPath::Brush{"CHBLK", 255});
    EXPECT_EQ(brushOnly->DrawnBounds(nullptr), (SymbolBox{0, 0, 100, 0}));
    // Boxes saturate instead of wrapping at the edge of the coordinate range.
    const auto edge = Path({'M'}, {32767, -32768}, PenOf(1, 1));
    EXPECT_EQ(edge->DrawnBounds(nullptr), (SymbolBox{32667, -32768, 32767, -32668}));
}

TEST(SymbolCall, BoundsComeFromTheCalledPointSymbol)
{
    PresentationLibrary library;
    AddSymbol(library, "DOT", 50, 50, Path({'M', 'L', 1}, {40, 40, 60, 60}, PenOf(1, 0)));
    AddSymbol(library, "EMPTY", 10, 10, nullptr);
    auto style = std::make_unique<Linestyle>();
    style->SetName("ONLYSTYLE");
    library.GetLinestyles().Append(std::move(style));

    const SkSC call(1000, 2000, "DOT");
    EXPECT_EQ(call.PathBounds(&library), (SymbolBox{990, 1990, 1010, 2010}));
    EXPECT_EQ(call.DrawnBounds(&library), (SymbolBox{980, 1980, 1020, 2020}));
    EXPECT_EQ(SkSC(0, 0, "DOT").DrawnBounds(nullptr), SymbolBox{});
    EXPECT_EQ(SkSC(0, 0, "NOSUCH").DrawnBounds(&library), SymbolBox{});
    // Only point symbols are called, even when a line style has the name.
    EXPECT_EQ(SkSC(0, 0, "ONLYSTYLE").DrawnBounds(&library), SymbolBox{});
    // A symbol without strokes is the empty box, moved to the call point.
    EXPECT_EQ(SkSC(30, 40, "EMPTY").PathBounds(&library), (SymbolBox{20, 30, 20, 30}));
    EXPECT_EQ(StrokesBounds({}, &library), SymbolBox{});
}

TEST(SymbolCall, CyclesEndAtTheDepthLimit)
{
    PresentationLibrary library;
    // SELF calls itself; PING and PONG call each other; each also draws a short line.
    auto self = std::make_unique<Symbol>();
    self->SetName("SELF");
    self->AddStroke(Path({'M', 'L', 1}, {0, 0, 10, 0}));
    self->AddStroke(std::make_unique<SkSC>(10, 0, "SELF"));
    library.GetSymbols().Append(std::move(self));
    AddSymbol(library, "PING", 0, 0, std::make_unique<SkSC>(0, 5, "PONG"));
    AddSymbol(library, "PONG", 0, 0, std::make_unique<SkSC>(0, 5, "PING"));

    const Symbol* selfSymbol = library.GetSymbols().Find("SELF");
    const SymbolBox selfBox = StrokesBounds(selfSymbol->Strokes(), &library);
    // Each level shifts by 10; the chain stops after kMaxSymbolCallDepth calls.
    EXPECT_EQ(selfBox, (SymbolBox{0, 0, static_cast<std::int16_t>(10 * (kMaxSymbolCallDepth + 1)), 0}));
    // The outer call sits at (0, 0); the kMaxSymbolCallDepth - 1 calls inside it move 5 down each.
    constexpr std::int16_t depthY = 5 * (kMaxSymbolCallDepth - 1);
    EXPECT_EQ(SkSC(0, 0, "PING").PathBounds(&library), (SymbolBox{0, depthY, 0, depthY}));
}

TEST(SkPath, SetPathRefusesMoreThanARecordCounts)
{
    SkPath path;
    EXPECT_FALSE(path.SetPath(std::vector<std::uint8_t>(kMaxPathElements + 1, 'Z'), {}));
    EXPECT_FALSE(path.SetPath({}, std::vector<std::int16_t>(kMaxPathElements + 1)));
    EXPECT_TRUE(path.SetPath(std::vector<std::uint8_t>(kMaxPathElements, 'Z'), {}));
}

}  // namespace
}  // namespace Tavrik

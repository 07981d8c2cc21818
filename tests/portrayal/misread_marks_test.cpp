// Marks of the Chart 1 plates and the NOAA cell that were drawn so that a mariner would misread
// them, or not at all, probed in the pictures the render tool draws of the converted real cells:
// daymarks keep the shape of their board (square, triangle point up, triangle point down; a rhombus
// daymark is S-52's square board, not a buoy's slanted topmark) in the magenta of paper-chart aids, a
// special-purpose can buoy is a can and not the unknown buoy's question mark, a log pond point is not
// left out, a radio tower that is not conspicuous is drawn in the land's brown and not in black, a
// conspicuous lighthouse is a black tower with its name, a traffic separation boundary is the 1 mm
// wide dashed line of S-52, obstructions that are always dry or awash are drawn, piles are S-52's
// black dot, the simplified symbols show no topmark, a DGPS station's letters are strokes of its
// symbol, the arrows of a two-way recommended route's centreline keep traffic to starboard,
// those of a one-way route's centreline point the way the line is drawn, on its right, and a
// beacon whose kind the data leaves open carries S-52's question mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/portrayal/converted_cells.h"
#include "tests/portrayal/render_view_runner.h"
#include "tests/portrayal/rendered_png.h"
#include "tests/support/gui_application.h"

namespace Tavrik {
namespace {

constexpr int kPictureSize = 200;
// The Chart 1 plates are drawn at 1:14,000 with 96 dpi pixels; the NOAA marks at 1:5,000.
constexpr int kPlateScale = 14000;
constexpr int kHarbourScale = 5000;
constexpr const char* kPlatePixelSize = "0.264583";

struct Rgb {
    int r, g, b;
};

Rgb Split(std::uint32_t rgb) {
    return {static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF)};
}

// The day magenta of paper-chart aids and traffic features (CHMGD, TRFCD: C6 4D BB) and its
// anti-aliased mixes with the pale sea and land; the light green the daymarks had is not of it.
bool Magenta(Rgb c) { return c.r > c.g + 40 && c.b > c.g + 40; }
// The full magenta of a line's body, not its anti-aliased edge.
bool StrongMagenta(Rgb c) { return std::abs(c.r - 0xC6) < 30 && std::abs(c.g - 0x4D) < 30 && std::abs(c.b - 0xBB) < 30; }
bool Black(Rgb c) { return c.r < 70 && c.g < 70 && c.b < 70; }
// The day brown of land features (LANDF: 93 74 27) and its mixes with the pale land.
bool Brown(Rgb c) { return c.r > c.b + 50 && c.g > c.b + 30 && c.r < 210 && c.r >= c.g; }
// The day fill (LANDA: CC C5 7B) and outline (CSTLN: 5F 6A 60) of an obstruction that is always dry.
bool Land(Rgb c) { return std::abs(c.r - 0xCC) < 25 && std::abs(c.g - 0xC5) < 25 && std::abs(c.b - 0x7B) < 30; }
bool Coastline(Rgb c) { return std::abs(c.r - 0x5F) < 30 && std::abs(c.g - 0x6A) < 30 && std::abs(c.b - 0x60) < 30; }

struct Picture {
    Image image;
    ImageLock pixels;
    int x = 0;  // the probed feature's pixel
    int y = 0;

    bool Inside(int px, int py) const { return px >= 0 && py >= 0 && px < image.Width() && py < image.Height(); }
    Rgb At(int px, int py) const { return Split(TavrikTest::RgbAt(pixels, px, py)); }

    // Pixels of the window [x+left, x+right] x [y+top, y+bottom] that `wanted` accepts.
    int Count(int left, int right, int top, int bottom, const std::function<bool(Rgb)>& wanted) const {
        int found = 0;
        for (int py = y + top; py <= y + bottom; ++py)
            for (int px = x + left; px <= x + right; ++px) found += Inside(px, py) && wanted(At(px, py)) ? 1 : 0;
        return found;
    }
};

enum class Board { Square, TriangleUp, TriangleDown, Unknown };

const char* Name(Board board) {
    switch (board) {
        case Board::Square: return "square";
        case Board::TriangleUp: return "triangle point up";
        case Board::TriangleDown: return "triangle point down";
        case Board::Unknown: break;
    }
    return "no magenta board";
}

// The daymark's board, from the magenta ink above its pivot: a square is as wide near its top as
// lower down, a triangle point up much narrower, one point down much wider. The board takes the
// upper 55 to 62 % of each symbol; its width is read at 10 % and 45 % of the ink's height.
Board BoardShape(const Picture& picture) {
    constexpr int kHalfWidth = 16;
    constexpr int kAbove = 34;
    constexpr int kBelow = 6;
    std::map<int, std::pair<int, int>> rows;  // row to the leftmost and rightmost ink
    for (int py = picture.y - kAbove; py <= picture.y + kBelow; ++py) {
        for (int px = picture.x - kHalfWidth; px <= picture.x + kHalfWidth; ++px) {
            if (!picture.Inside(px, py) || !Magenta(picture.At(px, py))) continue;
            auto [it, added] = rows.try_emplace(py, px, px);
            it->second.first = std::min(it->second.first, px);
            it->second.second = std::max(it->second.second, px);
        }
    }
    if (rows.size() < 8) return Board::Unknown;
    const int top = rows.begin()->first;
    const int height = rows.rbegin()->first - top + 1;
    const auto span = [&rows](int row) {
        const auto it = rows.lower_bound(row);
        return it == rows.end() ? 0 : it->second.second - it->second.first + 1;
    };
    const double upper = span(top + height / 10);
    const double lower = span(top + height * 45 / 100);
    if (lower <= 0) return Board::Unknown;
    const double ratio = upper / lower;
    if (ratio < 0.6) return Board::TriangleUp;
    if (ratio > 1.6) return Board::TriangleDown;
    if (ratio > 0.75 && ratio < 1.33) return Board::Square;
    return Board::Unknown;
}

// The longest vertical run of a line's full colour near the probe, over the columns of a few dashes.
int LineThickness(const Picture& picture) {
    constexpr int kColumns = 24;
    constexpr int kRows = 10;
    int thickest = 0;
    for (int px = picture.x - kColumns; px <= picture.x + kColumns; ++px) {
        int run = 0;
        for (int py = picture.y - kRows; py <= picture.y + kRows; ++py) {
            run = picture.Inside(px, py) && StrongMagenta(picture.At(px, py)) ? run + 1 : 0;
            thickest = std::max(thickest, run);
        }
    }
    return thickest;
}

enum class Heading { West, East, Unclear };

const char* Name(Heading heading) {
    return heading == Heading::West ? "west" : heading == Heading::East ? "east" : "unclear";
}

// The arrows drawn along a west-to-east line in the rows [top, bottom] relative to it, from west
// to east. Inked columns closer than a dash gap form one arrow; a piece shorter than an arrow (a
// question mark crossing the rows) is passed over. An arrow's head is its tallest column: at its
// west end for an arrow pointing west.
std::vector<Heading> ArrowsAlong(const Picture& picture, int top, int bottom) {
    constexpr int kJoined = 4;
    constexpr int kShortest = 16;
    std::vector<int> height(static_cast<std::size_t>(picture.image.Width()), 0);
    for (int px = 0; px < picture.image.Width(); ++px) {
        for (int py = picture.y + top; py <= picture.y + bottom; ++py) {
            height[static_cast<std::size_t>(px)] += picture.Inside(px, py) && Magenta(picture.At(px, py)) ? 1 : 0;
        }
    }
    std::vector<Heading> arrows;
    const auto judge = [&](int first, int last) {
        if (last - first + 1 < kShortest) return;
        int head = first;
        for (int px = first; px <= last; ++px) {
            if (height[static_cast<std::size_t>(px)] > height[static_cast<std::size_t>(head)]) head = px;
        }
        const int third = (last - first + 1) / 3;
        arrows.push_back(head < first + third ? Heading::West : head > last - third ? Heading::East : Heading::Unclear);
    };
    int first = -1;
    int last = -1;
    for (int px = 0; px < picture.image.Width(); ++px) {
        if (height[static_cast<std::size_t>(px)] == 0) continue;
        if (first >= 0 && px - last > kJoined) {
            judge(first, last);
            first = -1;
        }
        if (first < 0) first = px;
        last = px;
    }
    if (first >= 0) judge(first, last);
    return arrows;
}

// The rows beside a route's centreline where its arrows lie, clear of its own dashes.
constexpr int kNearestArrowRow = 3;
constexpr int kFarthestArrowRow = 12;

std::vector<Heading> ArrowsAbove(const Picture& p) { return ArrowsAlong(p, -kFarthestArrowRow, -kNearestArrowRow); }
std::vector<Heading> ArrowsBelow(const Picture& p) { return ArrowsAlong(p, kNearestArrowRow, kFarthestArrowRow); }

// A two-way route's centreline drawn west to east: the arrows above it (on its left) point west,
// those below point east, so that traffic keeps to starboard.
void ExpectTrafficKeepsToStarboard(const Picture& p) {
    const std::vector<Heading> above = ArrowsAbove(p);
    const std::vector<Heading> below = ArrowsBelow(p);
    EXPECT_FALSE(above.empty()) << "no arrow above the line";
    EXPECT_FALSE(below.empty()) << "no arrow below the line";
    for (const Heading heading : above) EXPECT_STREQ(Name(heading), "west") << "an arrow above the line";
    for (const Heading heading : below) EXPECT_STREQ(Name(heading), "east") << "an arrow below the line";
}

// A one-way route's centreline drawn west to east, the way its traffic goes: its arrows lie below
// it (on its right) and point east; none lies above it.
void ExpectOneWayAlongTheLine(const Picture& p) {
    const std::vector<Heading> above = ArrowsAbove(p);
    const std::vector<Heading> below = ArrowsBelow(p);
    EXPECT_TRUE(above.empty()) << above.size() << " arrows above the line, the first pointing " << Name(above.front());
    EXPECT_FALSE(below.empty()) << "no arrow below the line";
    for (const Heading heading : below) EXPECT_STREQ(Name(heading), "east") << "an arrow below the line";
}

struct Probe {
    const char* what;
    bool noaa;  // else a Chart 1 plate
    double lon, lat;
    std::function<void(const Picture&)> check;
    int width = kPictureSize;  // wide enough for a name beside its mark
    const char* points = "paper";
};

// An obstruction that is always dry or awash (WATLEV 1 or 2, no depth) is OBSTRN11: a square
// filled and outlined like land; without the symbol it left plain water.
void ExpectDryObstruction(const Picture& p) {
    EXPECT_GE(p.Count(-5, 5, -5, 5, Land), 10) << "the obstruction's fill is not drawn";
    EXPECT_GE(p.Count(-7, 7, -7, 7, Coastline), 20) << "the obstruction's outline is not drawn";
}

// A beacon without attributes is S-52's beacon of unknown kind, BCNGEN03: a beacon with a magenta
// question mark above its right; the file's entry drew a described beacon without it.
void ExpectUndescribedBeacon(const Picture& p) {
    EXPECT_GE(p.Count(-4, 4, -12, 2, Black), 30) << "the beacon is not drawn";
    EXPECT_GE(p.Count(4, 20, -20, 4, Magenta), 20) << "the beacon's question mark is not drawn";
}

void ExpectBoard(const Picture& picture, Board wanted, const char* what) {
    EXPECT_STREQ(Name(BoardShape(picture)), Name(wanted)) << what;
}

const std::vector<Probe>& Probes() {
    static const std::vector<Probe> probes = {
        {"page 248, DAYMAR TOPSHP 19", false, -5.09496, 15.04741,
         [](const Picture& p) { ExpectBoard(p, Board::Square, "square board"); }},
        {"page 248, DAYMAR TOPSHP 24", false, -5.092397, 15.04741,
         [](const Picture& p) { ExpectBoard(p, Board::TriangleUp, "triangle point up"); }},
        {"page 248, DAYMAR TOPSHP 25", false, -5.089785, 15.04741,
         [](const Picture& p) { ExpectBoard(p, Board::TriangleDown, "triangle point down"); }},
        // A red triangle (COLOUR 3,3) of the channel to Bay Bridge Marina.
        {"US4MD81M, DAYMAR TOPSHP 24", true, -76.3386667, 38.9803333,
         [](const Picture& p) { ExpectBoard(p, Board::TriangleUp, "red triangle"); }},
        {"page 248, BOYSPP BOYSHP 2 CATSPM 19", false, -5.084574, 15.058749,
         [](const Picture& p) {
             EXPECT_EQ(p.Count(-20, 20, -25, 8, Magenta), 0) << "the unknown buoy's question mark is drawn";
             EXPECT_GE(p.Count(-20, 20, -25, 8, Black), 20) << "the can buoy is not drawn";
         }},
        {"page 246, LOGPON point", false, -5.020504, 15.094289,
         [](const Picture& p) {
             const Rgb ground = p.At(p.x + 30, p.y + 30);
             const auto inked = [ground](Rgb c) {
                 return std::abs(c.r - ground.r) + std::abs(c.g - ground.g) + std::abs(c.b - ground.b) > 60;
             };
             EXPECT_GE(p.Count(-12, 12, -12, 12, inked), 10) << "the log pond point is not drawn";
         }},
        {"page 241, LNDMRK CATLMK 17 FUNCTN 31 CONVIS 2", false, -5.040725, 15.107213,
         [](const Picture& p) {
             EXPECT_GE(p.Count(-10, 10, -16, 6, Brown), 10) << "the radio tower is not drawn in the land's brown";
             EXPECT_EQ(p.Count(-10, 10, -16, 6, Black), 0) << "the radio tower is drawn conspicuous";
         }},
        {"page 245, TSSBND", false, -5.06285, 15.08119,
         [](const Picture& p) { EXPECT_GE(LineThickness(p), 3) << "the boundary is narrower than 1 mm"; }},
        // RCRTCL lines drawn west to east: without TRAFIC and CATTRK (S-52's RCRDEF11), and two-way
        // (TRAFIC 4) with CATTRK 1 and 2.
        {"page 245, RCRTCL without a direction", false, -5.0411245, 15.092861, ExpectTrafficKeepsToStarboard},
        {"page 245, RCRTCL CATTRK 1 TRAFIC 4", false, -5.050426, 15.091512, ExpectTrafficKeepsToStarboard},
        {"page 245, RCRTCL CATTRK 2 TRAFIC 4", false, -5.050426, 15.090162, ExpectTrafficKeepsToStarboard},
        // One-way (TRAFIC 3) lines drawn west to east, with CATTRK 1 and 2 (RCRTCL14 and RCRTCL12).
        {"page 245, RCRTCL CATTRK 1 TRAFIC 3", false, -5.05973, 15.091512, ExpectOneWayAlongTheLine},
        {"page 245, RCRTCL CATTRK 2 TRAFIC 3", false, -5.05973, 15.090162, ExpectOneWayAlongTheLine},
        // An orange and white rhombus on a beacon (TOPSHP 12), which the file's table gave the
        // topmark procedure and so a buoy's slanted board in black.
        {"US4MD81M, DAYMAR TOPSHP 12", true, -76.3931781, 38.8332981,
         [](const Picture& p) { ExpectBoard(p, Board::Square, "rhombus daymark"); }},
        // LNDMRK CATLMK 17, FUNCTN 33, COLOUR 1, CONVIS 1: the file's entry for a white tower named
        // a picture that the library holds as the brown radio tower, without the name.
        {"US4MD81M, Thomas Point Shoal Light", true, -76.4358149, 38.8990101,
         [](const Picture& p) {
             EXPECT_GE(p.Count(-3, 3, -22, -8, Black), 20) << "the tower is not black";
             EXPECT_EQ(p.Count(-8, 8, -28, -8, Brown), 0) << "the tower is drawn in the land's brown";
             EXPECT_GE(p.Count(12, 170, -20, -9, Black), 150) << "the light's name is not drawn beside it";
         },
         2 * kPictureSize},
        {"US4MD81M, OBSTRN WATLEV 2 at 76.52183 W", true, -76.5218264, 38.6416172, ExpectDryObstruction},
        {"US4MD81M, OBSTRN WATLEV 2 at 76.28641 W", true, -76.2864056, 38.5633599, ExpectDryObstruction},
        {"US4MD81M, OBSTRN WATLEV 2 at 76.22662 W", true, -76.2266164, 38.4259818, ExpectDryObstruction},
        {"US4MD81M, OBSTRN WATLEV 2 at 76.28425 W", true, -76.2842509, 38.4211804, ExpectDryObstruction},
        // PILPNT CATPLE 3: PILPNT02, a black dot, and no question mark: neither the unknown
        // symbol's (magenta, over the point) nor that of a position of low accuracy (black, at
        // the end of a leader some 12 mm up and to the left).
        {"US4MD81M, PILPNT CATPLE 3", true, -76.3410498, 38.8567158,
         [](const Picture& p) {
             EXPECT_GE(p.Count(-3, 3, -3, 3, Black), 30) << "the pile's dot is not drawn";
             EXPECT_EQ(p.Count(-20, 20, -30, 10, Magenta), 0) << "the unknown symbol is drawn at the pile";
             EXPECT_EQ(p.Count(-50, -4, -55, -4, Black), 0) << "a mark of low accuracy is drawn at the pile";
         }},
        // RDOSTA CATROS 10: S-52's DGPS station, its letters magenta strokes of the symbol below
        // and right of the circle; the file's entry drew a radio station with the letters in
        // black type beside it.
        {"page 247, RDOSTA CATROS 10", false, -5.118019, 15.049227,
         [](const Picture& p) {
             EXPECT_GE(p.Count(10, 32, 2, 13, Magenta), 20) << "the symbol's letters are not drawn";
             EXPECT_EQ(p.Count(-12, 60, -15, 15, Black), 0) << "the letters are typed beside the symbol";
         }},
        // BCNSPP without any attribute, one of five at the Bay Bridge, and a BCNLAT of the aids plate.
        {"US4MD81M, BCNSPP without attributes", true, -76.3795441, 38.9925848, ExpectUndescribedBeacon},
        {"page 248, BCNLAT without attributes", false, -5.074127, 15.054248, ExpectUndescribedBeacon},
        // A besom on a beacon (TOPMAR TOPSHP 15): the beacon is drawn, the besom above it is not.
        {"page 250, simplified TOPMAR TOPSHP 15", false, -5.049047, 15.047904,
         [](const Picture& p) {
             EXPECT_GE(p.Count(-6, 6, -8, 8, Black), 20) << "the beacon is not drawn";
             EXPECT_EQ(p.Count(-10, 10, -40, -12, Black), 0) << "a topmark is drawn on the simplified beacon";
         },
         kPictureSize, "simplified"},
    };
    return probes;
}

TEST(MisreadMarks, ChartOnePlatesAndTheNoaaCellDrawTheMarksAsS52Does) {
    const auto chart1 = TavrikTest::Chart1Cells();
    const auto noaa = TavrikTest::NoaaCells();
    if (chart1.empty() || noaa.empty()) GTEST_SKIP() << "the real cells, the stand-in or the converter's tables are missing";
    Tavrik::testing::EnsureGuiApplication();
    std::vector<std::string> arguments;
    std::vector<std::filesystem::path> outputs;
    for (std::size_t i = 0; i < Probes().size(); ++i) {
        const Probe& probe = Probes()[i];
        const std::string where = std::to_string(probe.lon) + "," + std::to_string(probe.lat);
        outputs.push_back(TavrikTest::RenderViewsFolder() / ("misread_marks_" + std::to_string(i) + ".png"));
        arguments.push_back("--data " + (probe.noaa ? noaa : chart1).string() + " --center " + where + " --scale " +
                            std::to_string(probe.noaa ? kHarbourScale : kPlateScale) + " --size " +
                            std::to_string(probe.width) + "x" + std::to_string(kPictureSize) +
                            " --pixel-size " + kPlatePixelSize + " --category all --boundaries symbolized --points " +
                            probe.points + " --no-date-filter --probe " + where + " --out " + outputs.back().string());
    }
    const auto runs = TavrikTest::RunRenderViews(arguments);
    for (std::size_t i = 0; i < Probes().size(); ++i) {
        const Probe& probe = Probes()[i];
        SCOPED_TRACE(std::string(probe.what) + ", see " + outputs[i].string());
        ASSERT_TRUE(runs[i].ok) << runs[i].output;
        const auto probed = TavrikTest::ProbedPixels(runs[i].output);
        ASSERT_EQ(probed.size(), 1u) << runs[i].output;
        Picture picture;
        ASSERT_TRUE(TavrikTest::LoadRenderedPng(outputs[i], picture.image, picture.pixels));
        picture.x = probed[0].x;
        picture.y = probed[0].y;
        probe.check(picture);
    }
}

}  // namespace
}  // namespace Tavrik

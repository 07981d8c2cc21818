// The coverage mask's bit layout and its even-odd scan-line fill.
#include "portrayal/frames/coverage_mask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/int_geometry.h"

namespace Tavrik {
namespace {

// The mask row by row as '#' (set) and '.' (clear).
std::string Picture(const CoverageMask& mask) {
    std::string picture;
    for (std::int32_t y = 0; y < mask.Height(); ++y) {
        for (std::int32_t x = 0; x < mask.Width(); ++x) {
            picture += mask.IsCovered(x, y) ? '#' : '.';
        }
        picture += '\n';
    }
    return picture;
}

void FillRing(CoverageMask& mask, const std::vector<IntPoint>& ring) {
    mask.Fill(CoveragePolygon{ring.data(), static_cast<std::int32_t>(ring.size()), nullptr, 0});
}

TEST(CoverageMask, ResetSetsTheUnusedBitsOfTheLastByte) {
    CoverageMask mask;
    mask.Reset(0, 0, 10, 1);
    EXPECT_EQ(mask.Bits(), (std::vector<std::uint8_t>{0x00, 0xFC}));
    mask.Reset(-4, -2, 4, 2);  // 8 × 4: whole bytes
    EXPECT_EQ(mask.Bits(), std::vector<std::uint8_t>(4, 0));
    mask.Reset(5, 5, 5, 9);  // no pixels
    EXPECT_TRUE(mask.Bits().empty());
    EXPECT_TRUE(mask.IsFull());
    EXPECT_FALSE(mask.IsCovered(5, 5));
}

TEST(CoverageMask, RectangleFillsItsBottomRowAndRightColumn) {
    CoverageMask mask;
    mask.Reset(0, 0, 14, 12);
    FillRing(mask, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    std::string expected;
    for (int y = 0; y < 12; ++y) {
        expected += y <= 10 ? std::string(11, '#') + "..." : std::string(14, '.');
        expected += '\n';
    }
    EXPECT_EQ(Picture(mask), expected);
}

TEST(CoverageMask, BitsAreLeastSignificantFirstInPassCoordinates) {
    CoverageMask mask;
    mask.Reset(100, 50, 116, 52);  // 16 × 2, origin (-100, -50)
    FillRing(mask, {{103, 50}, {109, 50}, {109, 51}, {103, 51}});
    // Rows 0 and 1, columns 3 to 9: bytes 0b11111000, 0b00000011 twice.
    EXPECT_EQ(mask.Bits(), (std::vector<std::uint8_t>{0xF8, 0x03, 0xF8, 0x03}));
    EXPECT_TRUE(mask.IsCovered(103, 51));
    EXPECT_FALSE(mask.IsCovered(102, 51));
    EXPECT_FALSE(mask.IsCovered(3, 1));  // a pass pixel outside the mask
}

TEST(CoverageMask, NestedRingsFillOnlyTheAreaBetweenThem) {
    CoverageMask mask;
    mask.Reset(0, 0, 8, 8);
    const std::vector<IntPoint> points{{0, 0}, {7, 0}, {7, 7}, {0, 7}, {2, 2}, {5, 2}, {5, 5}, {2, 5}};
    const std::int32_t sizes[] = {4, 4};
    mask.Fill(CoveragePolygon{points.data(), 8, sizes, 2});
    EXPECT_EQ(Picture(mask),
              "########\n"
              "########\n"
              "###..###\n"
              "###..###\n"
              "###..###\n"
              "########\n"
              "########\n"
              "########\n");
}

TEST(CoverageMask, ShortRingsAndFewPointsAddNothing) {
    CoverageMask mask;
    mask.Reset(0, 0, 8, 4);
    FillRing(mask, {{0, 0}, {7, 3}});
    EXPECT_EQ(mask.Bits(), std::vector<std::uint8_t>(4, 0));
    // A two-point ring, then a triangle that must be read from its own points.
    const std::vector<IntPoint> points{{0, 0}, {7, 3}, {4, 0}, {7, 3}, {1, 3}};
    const std::int32_t sizes[] = {2, 3};
    mask.Fill(CoveragePolygon{points.data(), 5, sizes, 2});
    EXPECT_EQ(Picture(mask),
              "....#...\n"
              "...###..\n"
              "..#####.\n"
              ".#######\n");
}

TEST(CoverageMask, EdgesOutsideAreDroppedOrEnteredAtTheTop) {
    CoverageMask mask;
    mask.Reset(0, 0, 12, 4);
    FillRing(mask, {{0, -20}, {5, -20}, {5, -10}, {0, -10}});  // wholly above
    FillRing(mask, {{0, 4}, {5, 4}, {5, 9}, {0, 9}});          // starts at the row below the last
    EXPECT_EQ(mask.Bits(), std::vector<std::uint8_t>(6, 0));
    // A triangle from above: its slanted edge enters at row 0 with x advanced to that row.
    FillRing(mask, {{0, -6}, {0, 3}, {9, 3}});
    EXPECT_EQ(Picture(mask),
              "#######.....\n"
              "########....\n"
              "#########...\n"
              "##########..\n");
}

TEST(CoverageMask, SpansAreClampedOrSkippedAtTheSides) {
    CoverageMask mask;
    mask.Reset(0, 0, 4, 3);
    FillRing(mask, {{-10, 0}, {-2, 0}, {-2, 0}, {-10, 2}});  // left of the mask: skipped
    EXPECT_EQ(Picture(mask), "....\n....\n....\n");
    FillRing(mask, {{-10, 0}, {2, 0}, {2, 1}, {-10, 1}});
    FillRing(mask, {{3, 2}, {40, 2}, {40, 5}, {3, 5}});
    EXPECT_EQ(Picture(mask), "###.\n###.\n...#\n");
}

TEST(CoverageMask, FullAfterCoveringTheWholePass) {
    CoverageMask mask;
    mask.Reset(-3, -3, 17, 8);
    EXPECT_FALSE(mask.IsFull());
    FillRing(mask, {{-3, -3}, {20, -3}, {20, 8}, {-3, 8}});
    EXPECT_TRUE(mask.IsFull());
    mask.Reset(0, 0, 64, 64);
    FillRing(mask, {{0, 0}, {63, 0}, {63, 62}, {0, 62}});
    EXPECT_FALSE(mask.IsFull());
}

}  // namespace
}  // namespace Tavrik

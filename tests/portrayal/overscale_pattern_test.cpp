// The overscale pattern (OVERSC01) of the Chart 1 information page: a box the page fills with
// AP(OVERSC01). S-52 marks an overscale area with thin vertical lines through which the chart
// stays readable; packed side by side they became a solid grey fill that hid everything beneath.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/portrayal/converted_cells.h"
#include "tests/portrayal/render_view_runner.h"
#include "tests/portrayal/rendered_png.h"
#include "tests/support/gui_application.h"

namespace Tavrik {
namespace {

// The patterned box of page 239 (a NEWOBJ area whose SYMINS is "AP(OVERSC01)").
constexpr double kWest = -5.114059;
constexpr double kSouth = 15.1;
constexpr double kEast = -5.106909;
constexpr double kNorth = 15.105556;
// Pixels kept clear of the box's outline, so only what is drawn inside counts.
constexpr int kInset = 4;

TEST(OverscalePattern, ThinVerticalLinesSpacedApartOverTheChart) {
    if (TavrikTest::Chart1Cells().empty()) {
        GTEST_SKIP() << "the Chart 1 cells, the stand-in or the converter's tables are missing";
    }
    Tavrik::testing::EnsureGuiApplication();
    const auto out = TavrikTest::RenderViewsFolder() / "overscale_pattern.png";
    const std::string arguments =
        "--data " + TavrikTest::Chart1Cells().string() + " --center " + std::to_string((kWest + kEast) / 2) + "," +
        std::to_string((kSouth + kNorth) / 2) +
        " --scale 14000 --size 400x300 --pixel-size 0.264583 --category all --boundaries symbolized --points paper"
        " --no-date-filter --probe " + std::to_string(kWest) + "," + std::to_string(kNorth) + " --probe " +
        std::to_string(kEast) + "," + std::to_string(kSouth) + " --out " + out.string();
    const auto runs = TavrikTest::RunRenderViews({arguments});
    ASSERT_TRUE(runs[0].ok) << runs[0].output;
    const auto corners = TavrikTest::ProbedPixels(runs[0].output);
    ASSERT_EQ(corners.size(), 2u) << runs[0].output;
    Image image;
    ImageLock pixels;
    ASSERT_TRUE(TavrikTest::LoadRenderedPng(out, image, pixels)) << out;
    const int left = corners[0].x + kInset, right = corners[1].x - kInset;
    const int top = corners[0].y + kInset, bottom = corners[1].y - kInset;
    ASSERT_GT(right - left, 150);
    ASSERT_GT(bottom - top, 80);

    std::map<std::uint32_t, int> colours;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) ++colours[TavrikTest::RgbAt(pixels, x, y)];
    const auto ground = std::max_element(colours.begin(), colours.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
    const int area = (right - left + 1) * (bottom - top + 1);
    // The sea shows between the lines: most of the box is its ground colour.
    EXPECT_GT(ground->second, area * 8 / 10);

    // A line is a column inked from top to bottom; its neighbours may share it (antialiasing).
    std::vector<int> lines;
    for (int x = left; x <= right; ++x) {
        int inked = 0;
        for (int y = top; y <= bottom; ++y) inked += TavrikTest::RgbAt(pixels, x, y) != ground->first ? 1 : 0;
        if (inked * 10 < (bottom - top + 1) * 9) continue;
        if (lines.empty() || x - lines.back() > 2) lines.push_back(x);
    }
    // 9 mm are 34 pixels of 0.2646 mm, and each line inks about 2 more: five or six lines across the box.
    ASSERT_GE(lines.size(), 4u);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_GE(lines[i] - lines[i - 1], 33) << i;
        EXPECT_LE(lines[i] - lines[i - 1], 38) << i;
    }
}

}  // namespace
}  // namespace Tavrik

// The quality-of-data zones (M_QUAL by CATZOC) of the Chart 1 depths page: their patterns belong to
// viewing group 31010, which the display settings switch off after start-up, so the program draws
// nothing inside them; with the group on (the render tool's switch, as the reference plots are
// drawn) each zone shows its own pattern.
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

struct Zone {
    const char* name;
    double west, south, east, north;
};

const Zone kZones[] = {
    {"zone A1 (CATZOC 1)", -5.128055, 15.08657, -5.121566, 15.090215},
    {"zone B (CATZOC 3)", -5.118845, 15.08657, -5.112356, 15.090215},
    {"zone D (CATZOC 5)", -5.109635, 15.08657, -5.103145, 15.090215},
    {"zone U (CATZOC 6)", -5.10963, 15.081795, -5.103142, 15.085491},
};

// Pixels kept clear of the zone's boundary, so only what is drawn inside counts.
constexpr int kInset = 4;

// Pixels inside each zone that differ from the commonest colour there, the ground.
std::vector<int> InkInsideZones(const std::string& extra, const std::string& file) {
    const auto cells = TavrikTest::Chart1Cells();
    const auto out = TavrikTest::RenderViewsFolder() / file;
    std::string arguments = "--data " + cells.string() +
                            " --center -5.11545,15.0825 --scale 14000 --size 885x884 --pixel-size 0.264583 "
                            "--category all --boundaries symbolized --points paper " + extra + " --out " +
                            out.string();
    for (const Zone& zone : kZones) {
        arguments += " --probe " + std::to_string(zone.west) + "," + std::to_string(zone.north) + " --probe " +
                     std::to_string(zone.east) + "," + std::to_string(zone.south);
    }
    const auto runs = TavrikTest::RunRenderViews({arguments});
    EXPECT_TRUE(runs[0].ok) << runs[0].output;
    const auto corners = TavrikTest::ProbedPixels(runs[0].output);
    if (corners.size() != 2 * std::size(kZones)) {
        ADD_FAILURE() << runs[0].output;
        return {};
    }
    Image image;
    ImageLock pixels;
    if (!TavrikTest::LoadRenderedPng(out, image, pixels)) {
        ADD_FAILURE() << "cannot read " << out;
        return {};
    }
    const auto colour = [&](int x, int y) { return TavrikTest::RgbAt(pixels, x, y); };
    std::vector<int> ink;
    for (std::size_t i = 0; i < std::size(kZones); ++i) {
        const auto topLeft = corners[2 * i];
        const auto bottomRight = corners[2 * i + 1];
        std::map<std::uint32_t, int> colours;
        for (int y = topLeft.y + kInset; y <= bottomRight.y - kInset; ++y) {
            for (int x = topLeft.x + kInset; x <= bottomRight.x - kInset; ++x) ++colours[colour(x, y)];
        }
        int area = 0;
        int ground = 0;
        for (const auto& [value, count] : colours) {
            area += count;
            ground = std::max(ground, count);
        }
        ink.push_back(area - ground);
    }
    return ink;
}

TEST(DataQualityZones, HiddenAfterStartUpAndPatternedWithTheirGroupOn) {
    if (TavrikTest::Chart1Cells().empty()) {
        GTEST_SKIP() << "the Chart 1 cells, the stand-in or the converter's tables are missing";
    }
    Tavrik::testing::EnsureGuiApplication();
    const std::vector<int> hidden = InkInsideZones("", "data_quality_hidden.png");
    const std::vector<int> shown = InkInsideZones("--data-quality", "data_quality_shown.png");
    ASSERT_EQ(hidden.size(), std::size(kZones));
    ASSERT_EQ(shown.size(), std::size(kZones));
    for (std::size_t i = 0; i < std::size(kZones); ++i) {
        SCOPED_TRACE(kZones[i].name);
        EXPECT_EQ(hidden[i], 0);
        // Each pattern's symbols cover several hundred pixels of a zone this size.
        EXPECT_GT(shown[i], 200);
    }
}

}  // namespace
}  // namespace Tavrik

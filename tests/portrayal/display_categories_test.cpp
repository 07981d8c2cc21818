// Features of the NOAA cell that S-52 4.0 shows in the standard display or in the display base,
// probed in the pictures the render tool draws of the converted cell at 1:20,000: in the standard
// display Fishing Creek (RIVERS) and a lake (LAKARE) are water, not land, and a fish trap and a
// line of fishing stakes (FSHFAC) are drawn; in the display base the creek is water and the piles
// off Saunders Point (PILPNT) are drawn. The chart service had given these classes a display
// category that left them out of those displays. What S-52 4.0 leaves out of the display base
// stays out: there the lake is land and the fish trap is not drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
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
constexpr int kScale = 20000;
constexpr const char* kPixelSize = "0.264583";
// The window about a probed mark in which its ink is counted, clear of the neighbouring marks.
constexpr int kMarkReach = 12;
// A pixel this far from the window's ground colour (the sum of the channels' differences) is ink.
constexpr int kInkDistance = 60;
// A mark is drawn with at least this many pixels of ink.
constexpr int kLeastInk = 10;

enum class Seen { Water, Land, Mark, Nothing };

const char* Name(Seen seen) {
    switch (seen) {
        case Seen::Water: return "water";
        case Seen::Land: return "land";
        case Seen::Mark: return "a mark";
        case Seen::Nothing: return "nothing";
    }
    return "?";
}

struct Probe {
    const char* what;
    double lon, lat;
    const char* category;  // as the render tool takes it
    Seen wanted;
};

const std::vector<Probe>& Probes() {
    static const std::vector<Probe> probes = {
        {"Fishing Creek (RIVERS)", -76.543266, 38.687312, "standard", Seen::Water},
        {"Fishing Creek (RIVERS)", -76.543266, 38.687312, "base", Seen::Water},
        {"a lake (LAKARE)", -76.254128, 38.467872, "standard", Seen::Water},
        {"a lake (LAKARE)", -76.254128, 38.467872, "base", Seen::Land},
        {"a fish trap (FSHFAC CATFIF 2)", -76.4785324, 38.8867832, "standard", Seen::Mark},
        {"a fish trap (FSHFAC CATFIF 2)", -76.4785324, 38.8867832, "base", Seen::Nothing},
        {"fishing stakes (FSHFAC CATFIF 1)", -76.3344791, 38.6462628, "standard", Seen::Mark},
        {"a pile off Saunders Point (PILPNT)", -76.4852549, 38.8870405, "base", Seen::Mark},
    };
    return probes;
}

int Red(std::uint32_t rgb) { return static_cast<int>(rgb >> 16); }
int Green(std::uint32_t rgb) { return static_cast<int>((rgb >> 8) & 0xFF); }
int Blue(std::uint32_t rgb) { return static_cast<int>(rgb & 0xFF); }

int Distance(std::uint32_t a, std::uint32_t b) {
    return std::abs(Red(a) - Red(b)) + std::abs(Green(a) - Green(b)) + std::abs(Blue(a) - Blue(b));
}

// The day's water colours are blue, the land's fill (LANDA) yellow-brown.
bool IsWater(std::uint32_t rgb) { return Blue(rgb) > Red(rgb) + 60; }
bool IsLand(std::uint32_t rgb) { return Red(rgb) > Blue(rgb) + 60; }

// An area is read from the probed pixel and the eight about it, all of which must agree; a mark
// from the ink in the window about it.
Seen WhatIsSeen(const ImageLock& pixels, int width, int height, int x, int y, bool area) {
    const auto inside = [&](int px, int py) { return px >= 0 && py >= 0 && px < width && py < height; };
    if (area) {
        int water = 0;
        int land = 0;
        for (int py = y - 1; py <= y + 1; ++py) {
            for (int px = x - 1; px <= x + 1; ++px) {
                if (!inside(px, py)) continue;
                water += IsWater(TavrikTest::RgbAt(pixels, px, py)) ? 1 : 0;
                land += IsLand(TavrikTest::RgbAt(pixels, px, py)) ? 1 : 0;
            }
        }
        return water == 9 ? Seen::Water : land == 9 ? Seen::Land : Seen::Nothing;
    }
    std::map<std::uint32_t, int> colours;
    for (int py = y - kMarkReach; py <= y + kMarkReach; ++py)
        for (int px = x - kMarkReach; px <= x + kMarkReach; ++px)
            if (inside(px, py)) ++colours[TavrikTest::RgbAt(pixels, px, py)];
    const auto ground = std::max_element(colours.begin(), colours.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
    int ink = 0;
    for (const auto& [colour, count] : colours) ink += Distance(colour, ground->first) > kInkDistance ? count : 0;
    return ink >= kLeastInk ? Seen::Mark : Seen::Nothing;
}

TEST(DisplayCategories, TheStandardDisplayAndTheDisplayBaseShowWhatS52ShowsInThem) {
    const auto noaa = TavrikTest::NoaaCells();
    if (noaa.empty()) GTEST_SKIP() << "the NOAA cell, the stand-in or the converter's tables are missing";
    Tavrik::testing::EnsureGuiApplication();
    std::vector<std::string> arguments;
    std::vector<std::filesystem::path> outputs;
    for (std::size_t i = 0; i < Probes().size(); ++i) {
        const Probe& probe = Probes()[i];
        const std::string where = std::to_string(probe.lon) + "," + std::to_string(probe.lat);
        outputs.push_back(TavrikTest::RenderViewsFolder() / ("display_categories_" + std::to_string(i) + ".png"));
        std::string command = "--data ";
        command.append(noaa.string()).append(" --center ").append(where);
        command.append(" --scale ").append(std::to_string(kScale)).append(" --size ");
        command.append(std::to_string(kPictureSize)).append("x").append(std::to_string(kPictureSize));
        command.append(" --pixel-size ").append(kPixelSize).append(" --category ").append(probe.category);
        command.append(" --boundaries symbolized --points paper --probe ").append(where);
        command.append(" --out ").append(outputs.back().string());
        arguments.push_back(command);
    }
    const auto runs = TavrikTest::RunRenderViews(arguments);
    for (std::size_t i = 0; i < Probes().size(); ++i) {
        const Probe& probe = Probes()[i];
        SCOPED_TRACE(std::string(probe.what) + " in the " + probe.category + " display, see " + outputs[i].string());
        ASSERT_TRUE(runs[i].ok) << runs[i].output;
        const auto probed = TavrikTest::ProbedPixels(runs[i].output);
        ASSERT_EQ(probed.size(), 1u) << runs[i].output;
        Image image;
        ImageLock pixels;
        ASSERT_TRUE(TavrikTest::LoadRenderedPng(outputs[i], image, pixels));
        const bool area = probe.wanted == Seen::Water || probe.wanted == Seen::Land;
        EXPECT_STREQ(Name(WhatIsSeen(pixels, image.Width(), image.Height(), probed[0].x, probed[0].y, area)),
                     Name(probe.wanted));
    }
}

}  // namespace
}  // namespace Tavrik

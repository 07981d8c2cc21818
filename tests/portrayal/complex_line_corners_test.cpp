// Complex line styles around the corners of real area boundaries: the symbols of the style stay on
// the boundary, none is drawn on the prolongation of a side past a corner.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/portrayal/converted_cells.h"
#include "tests/portrayal/render_view_runner.h"
#include "tests/portrayal/rendered_png.h"
#include "tests/support/gui_application.h"

namespace Tavrik {
namespace {

// A rectangular area of the Chart 1 cells whose boundary is drawn with a complex line style.
struct BoxedArea {
    const char* name;
    const char* file;
    double west, south, east, north;
};

const BoxedArea kAreas[] = {
    {"archipelagic sea lane (ARCSLN01, page 245)", "corners_arcsln.png", -5.062847, 15.075338, -5.056357, 15.079842},
    {"non-HO data boundary (NONHODAT, page 239)", "corners_nonhodat.png", -5.126401, 15.100556, -5.117798, 15.103611},
};

// How far outside the box a pixel of the style counts as off the line, and how far the search goes.
constexpr int kOnLine = 3;
constexpr int kSearched = 20;

using Pixel = TavrikTest::ProbedPixel;

int Channel(std::uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

bool Near(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > 8) return false;
    }
    return true;
}

// Whether `colour` is the style's colour over the background, whole or anti-aliased: it lies on the
// way from the background to the style's colour, at least half of the way.
bool StyleTint(std::uint32_t colour, std::uint32_t style, std::uint32_t background) {
    double along = 0;
    double length = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = Channel(style, shift) - Channel(background, shift);
        along += static_cast<double>(Channel(colour, shift) - Channel(background, shift)) * d;
        length += static_cast<double>(d) * d;
    }
    const double t = length > 0 ? along / length : 0;
    double residual = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double expected = Channel(background, shift) + t * (Channel(style, shift) - Channel(background, shift));
        residual += (Channel(colour, shift) - expected) * (Channel(colour, shift) - expected);
    }
    return t >= 0.5 && residual <= 12.0 * 12.0;
}

TEST(ComplexLineCorners, SymbolsStayOnTheBoundary) {
    const auto cells = TavrikTest::Chart1Cells();
    if (cells.empty()) GTEST_SKIP() << "the Chart 1 cells, the stand-in or the converter's tables are missing";
    Tavrik::testing::EnsureGuiApplication();
    for (const BoxedArea& area : kAreas) {
        SCOPED_TRACE(area.name);
        const auto out = TavrikTest::RenderViewsFolder() / area.file;
        char arguments[512];
        std::snprintf(arguments, sizeof arguments,
                      "--data %s --center %f,%f --scale 14000 --size 400x300 --pixel-size 0.264583 --category all "
                      "--boundaries symbolized --points paper --probe %f,%f --probe %f,%f --out %s",
                      cells.string().c_str(), (area.west + area.east) / 2, (area.south + area.north) / 2, area.west,
                      area.north, area.east, area.south, out.string().c_str());
        const auto runs = TavrikTest::RunRenderViews({arguments});
        ASSERT_TRUE(runs[0].ok) << runs[0].output;
        const std::vector<Pixel> corners = TavrikTest::ProbedPixels(runs[0].output);
        ASSERT_EQ(corners.size(), 2u) << runs[0].output;
        const Pixel topLeft = corners[0];
        const Pixel bottomRight = corners[1];

        Image image;
        ImageLock pixels;
        ASSERT_TRUE(TavrikTest::LoadRenderedPng(out, image, pixels)) << out;
        const auto inside = [&](int x, int y, int margin) {
            return x >= topLeft.x - margin && x <= bottomRight.x + margin && y >= topLeft.y - margin &&
                   y <= bottomRight.y + margin;
        };
        // The style's colour: the commonest one on the boundary that is not the background.
        const std::uint32_t background = TavrikTest::RgbAt(pixels, 0, 0);
        std::map<std::uint32_t, int> onBoundary;
        for (int y = topLeft.y - 1; y <= bottomRight.y + 1; ++y) {
            for (int x = topLeft.x - 1; x <= bottomRight.x + 1; ++x) {
                if (!inside(x, y, 1) || inside(x, y, -2)) continue;
                const std::uint32_t colour = TavrikTest::RgbAt(pixels, x, y);
                if (!Near(colour, background)) ++onBoundary[colour];
            }
        }
        ASSERT_FALSE(onBoundary.empty()) << "nothing drawn on the boundary";
        std::uint32_t style = onBoundary.begin()->first;
        for (const auto& [colour, count] : onBoundary) {
            if (count > onBoundary[style]) style = colour;
        }
        int offLine = 0;
        for (int y = topLeft.y - kSearched; y <= bottomRight.y + kSearched; ++y) {
            for (int x = topLeft.x - kSearched; x <= bottomRight.x + kSearched; ++x) {
                if (!inside(x, y, kOnLine) && StyleTint(TavrikTest::RgbAt(pixels, x, y), style, background)) ++offLine;
            }
        }
        EXPECT_EQ(offLine, 0) << "pixels of the line style off the boundary, see " << out;
    }
}

}  // namespace
}  // namespace Tavrik

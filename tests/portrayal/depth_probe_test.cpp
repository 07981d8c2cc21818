// Probes of rendered Chart 1 views: inside each depth area of the depth-zone cell the picture
// shows the palette colour of the fill that the depth-area procedure chooses for the area's
// depth range under the mariner's settings, in each colour scheme; the seabed plate's foul area
// shows its fill, its danger symbol and its pattern of crosses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "presentation/color_table.h"
#include "presentation/cs_depth_areas.h"
#include "presentation/display_settings.h"
#include "presentation/instruction.h"
#include "tests/portrayal/converted_cells.h"
#include "tests/portrayal/render_view_runner.h"
#include "tests/portrayal/procedure_fixture.h"
#include "tests/portrayal/rendered_png.h"
#include "tests/s57/gdal_reference.h"
#include "tests/s57/s57_test_data.h"
#include "tests/support/gui_application.h"

namespace Tavrik {
namespace {

struct DepthProbe {
    double lon;
    double lat;
    double drval1;
    double drval2;
};

// Points inside the depth areas of AA5C1HIO, away from their soundings, contours and labels.
const DepthProbe kProbes[] = {
    {-5.12546, 15.0700, 30, 100}, {-5.12800, 15.0759, 5, 10}, {-5.12800, 15.0791, -1, 0},
    {-5.11720, 15.0770, 0, 5},    {-5.11720, 15.0706, 30, 100}, {-5.11720, 15.0727, 10, 30},
    {-5.11720, 15.0749, 5, 10},
};

struct MarinerSettings {
    const char* arguments;
    double shallow, safety, deep;
    bool twoShades;
};

std::string Hex(const PaletteEntry& colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.r, colour.g, colour.b);
    return text;
}

class DepthProbes : public testing::ProcedureTest {};

TEST_F(DepthProbes, DepthAreasShowTheProcedureColour) {
    const auto cells = TavrikTest::Chart1Cells();
    if (cells.empty()) GTEST_SKIP() << "the Chart 1 cells, the stand-in or the converter's tables are missing";
    const MarinerSettings settings[] = {
        {"--shallow 5 --safety-contour 10 --deep 30 --safety-depth 10", 5, 10, 30, false},
        {"--shallow 2 --safety-contour 5 --deep 10 --safety-depth 5 --two-shades", 2, 5, 10, true},
    };
    std::string probes;
    for (const auto& probe : kProbes) probes += " --probe " + std::to_string(probe.lon) + "," + std::to_string(probe.lat);
    DisplaySettings& display = g_displaySettings;
    const auto saved = std::make_tuple(display.shallowContour, display.safetyContour, display.deepContour,
                                       display.twoShades, display.shallowPattern);
    const char* schemes[] = {"day", "dusk", "night"};
    std::vector<std::string> arguments;
    for (const auto& mariner : settings) {
        for (const char* scheme : schemes) {
            arguments.push_back("--data " + cells.string() + " --center -5.12,15.075 --scale 14000 --size 900x900" +
                                " --category all --pixel-size 0.264583 --scheme " + scheme + " " + mariner.arguments +
                                probes + " --out " + TavrikTest::RenderViewsFolder().string() + "/probes_" + scheme +
                                (mariner.twoShades ? "_two" : "") + ".png");
        }
    }
    const auto runs = TavrikTest::RunRenderViews(arguments);
    std::size_t next = 0;
    for (const auto& mariner : settings) {
        display.shallowContour = mariner.shallow;
        display.safetyContour = mariner.safety;
        display.deepContour = mariner.deep;
        display.twoShades = mariner.twoShades ? 1 : 0;
        display.shallowPattern = 0;
        for (std::uint8_t scheme = 0; scheme < 3; ++scheme) {
            const auto& run = runs[next++];
            ASSERT_TRUE(run.ok) << run.arguments << ": " << run.output;
            const Palette* palette = g_presentationLibrary->GetColorTable().FindPalette(scheme);
            ASSERT_NE(palette, nullptr);
            std::istringstream lines(run.output);
            for (const auto& probe : kProbes) {
                std::string word, where, x, y, colour;
                do {
                    ASSERT_TRUE(lines >> word) << run.output;
                } while (word != "probe");
                ASSERT_TRUE(lines >> where >> x >> y >> colour) << run.output;
                InstList fill;
                CsSEABED(probe.drval1, probe.drval2, fill);
                ASSERT_FALSE(fill.empty());
                ASSERT_EQ(fill.front()->type, kInstAC);
                const auto& area = static_cast<const InstAC&>(*fill.front());
                EXPECT_EQ(colour, Hex(palette->Color(area.color)))
                    << schemes[scheme] << " " << mariner.arguments << " at " << where << " (" << probe.drval1 << " to "
                    << probe.drval2 << " m), token " << g_presentationLibrary->GetColorTable().NameAt(area.color);
            }
        }
    }
    std::tie(display.shallowContour, display.safetyContour, display.deepContour, display.twoShades,
             display.shallowPattern) = saved;
}

// The foul area "dangerous for navigation" of AA5C1JKL lies on the very ring of its depth area.
// Found in that depth area it is a danger within the safety contour: very shallow fill and the
// isolated-danger symbol, in the base display and so in the standard one too.
TEST_F(DepthProbes, TheFoulAreaOnItsDepthAreasRingShowsAsADanger) {
    const auto cells = TavrikTest::Chart1Cells();
    if (cells.empty()) GTEST_SKIP() << "the Chart 1 cells, the stand-in or the converter's tables are missing";
    const struct {
        const char* where;
        const char* token;
    } probes[] = {{"-5.092636,15.08133", "DEPVS"}, {"-5.0922,15.0812", "ISDNG"}};
    std::vector<std::string> arguments;
    for (const char* category : {"base", "standard"}) {
        std::string run = "--data " + cells.string() + " --center -5.08295,15.0825 --scale 14000 --size 885x884" +
                          " --pixel-size 0.264583 --shallow 5 --safety-contour 10 --deep 30 --safety-depth 10" +
                          " --boundaries symbolized --points paper --no-date-filter --category " + category;
        for (const auto& probe : probes) run += std::string(" --probe ") + probe.where;
        arguments.push_back(run + " --out " + TavrikTest::RenderViewsFolder().string() + "/foul_area_" + category + ".png");
    }
    const ColorTable& colours = g_presentationLibrary->GetColorTable();
    const Palette* day = colours.FindPalette(0);
    ASSERT_NE(day, nullptr);
    for (const auto& run : TavrikTest::RunRenderViews(arguments)) {
        ASSERT_TRUE(run.ok) << run.arguments << ": " << run.output;
        std::istringstream lines(run.output);
        for (const auto& probe : probes) {
            std::string word, where, x, y, colour;
            do {
                ASSERT_TRUE(lines >> word) << run.output;
            } while (word != "probe");
            ASSERT_TRUE(lines >> where >> x >> y >> colour) << run.output;
            const int token = colours.IndexOf(probe.token);
            ASSERT_GE(token, 0) << probe.token;
            EXPECT_EQ(colour, Hex(day->Color(static_cast<std::uint8_t>(token)))) << run.arguments << " at " << where;
        }
    }
}


// The page's pixels are 96 dpi at 1:14,000.
constexpr double kPageMmPerPixel = 0.264583;

// The day colour of the foul-area crosses (CHGRD: 88 98 8B), as the pattern draws their middle.
bool CrossGrey(std::uint32_t rgb) {
    const int r = static_cast<int>(rgb >> 16), g = static_cast<int>((rgb >> 8) & 0xFF), b = static_cast<int>(rgb & 0xFF);
    return std::abs(r - 0x88) < 24 && std::abs(g - 0x98) < 24 && std::abs(b - 0x8B) < 24;
}

bool InsideRing(const std::vector<std::pair<double, double>>& ring, double x, double y) {
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const auto [xi, yi] = ring[i];
        const auto [xj, yj] = ring[j];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

// Counts over the rectangles of a grid of flags, each in constant time.
class AreaSums {
public:
    AreaSums(int width, int height, const std::vector<bool>& flags) : width_(width), sums_((width + 1) * (height + 1), 0) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                At(x + 1, y + 1) = At(x, y + 1) + At(x + 1, y) - At(x, y) + (flags[y * width + x] ? 1 : 0);
    }
    // Flags set in [x, x + w) x [y, y + h).
    int Count(int x, int y, int w, int h) const { return At(x + w, y + h) - At(x, y + h) - At(x + w, y) + At(x, y); }

private:
    int& At(int x, int y) { return sums_[y * (width_ + 1) + x]; }
    int At(int x, int y) const { return sums_[y * (width_ + 1) + x]; }
    int width_;
    std::vector<int> sums_;
};

// The foul area of AA5C1JKL (OBSTRN CATOBS 6) carries FOULAR01, S-52's tile of two crosses with
// 1.5 mm between tiles: at the page's 1:14,000 every 6 x 7 mm of the area holds part of a cross,
// so the area reads as foul however little of it the view shows. A cross every 12 mm left most
// of the area bare, and a foul area outside the mariner's safety contour, which has no fill, a
// dotted ring only.
TEST_F(DepthProbes, TheFoulAreaShowsACrossInEverySixBySevenMillimetres) {
    const auto cells = TavrikTest::Chart1Cells();
    if (cells.empty()) GTEST_SKIP() << "the Chart 1 cells, the stand-in or the converter's tables are missing";
    const auto source = TavrikTest::SharedS57("ecdis_chart1/ENC_ROOT/AA5C1JKL.000");
    if (!TavrikTest::PrepareGdalReadings({{source, false}})) GTEST_SKIP() << "ogrinfo is not installed";
    const auto reading = TavrikTest::GdalReading(source, false);
    ASSERT_TRUE(reading) << "ogrinfo does not read " << source;
    std::vector<std::pair<double, double>> ring;  // longitude, latitude
    for (const auto& feature : reading->features) {
        const auto* category = feature.Find("CATOBS");
        TavrikTest::WktShape shape;
        if (feature.layer != "OBSTRN" || category == nullptr || category->value != "6" ||
            !TavrikTest::ParseWkt(feature.geometry, shape) || shape.kind != "POLYGON") {
            continue;
        }
        for (const auto& point : shape.paths.front()) ring.emplace_back(point.x, point.y);
    }
    ASSERT_GT(ring.size(), 3u) << "no foul area in " << source;
    double west = ring[0].first, east = west, south = ring[0].second, north = south;
    for (const auto& [lon, lat] : ring) {
        west = std::min(west, lon);
        east = std::max(east, lon);
        south = std::min(south, lat);
        north = std::max(north, lat);
    }

    // The page's own settings, in the base display (the pattern belongs to it), without the
    // soundings and texts, whose grey would count as crosses.
    Tavrik::testing::EnsureGuiApplication();
    char corners[128];
    std::snprintf(corners, sizeof corners, " --probe %.7f,%.7f --probe %.7f,%.7f", west, north, east, south);
    char centre[64];
    std::snprintf(centre, sizeof centre, "%.7f,%.7f", (west + east) / 2, (south + north) / 2);
    const auto picture = TavrikTest::RenderViewsFolder() / "foul_area_pattern.png";
    const auto runs = TavrikTest::RunRenderViews(
        {"--data " + cells.string() + " --center " + centre + " --scale 14000 --size 200x200 --pixel-size 0.264583" +
         " --shallow 5 --safety-contour 10 --deep 30 --safety-depth 10 --boundaries symbolized --points paper" +
         " --no-date-filter --category base --no-soundings --no-text" + corners + " --out " + picture.string()});
    ASSERT_TRUE(runs[0].ok) << runs[0].output;
    const auto probed = TavrikTest::ProbedPixels(runs[0].output);
    ASSERT_EQ(probed.size(), 2u) << runs[0].output;
    Image image;
    ImageLock pixels;
    ASSERT_TRUE(TavrikTest::LoadRenderedPng(picture, image, pixels));

    // Pixels inside the area, by the two probed corners (over 300 m the chart's projection is
    // linear to a hundredth of a pixel), and the crosses' pixels.
    const double xPerLon = (probed[1].x - probed[0].x) / (east - west);
    const double yPerLat = (probed[1].y - probed[0].y) / (south - north);
    std::vector<std::pair<double, double>> pixelRing;
    for (const auto& [lon, lat] : ring) {
        pixelRing.emplace_back(probed[0].x + (lon - west) * xPerLon, probed[0].y + (lat - north) * yPerLat);
    }
    const int width = image.Width();
    const int height = image.Height();
    std::vector<bool> inside(static_cast<std::size_t>(width * height));
    std::vector<bool> cross(inside.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            inside[y * width + x] = InsideRing(pixelRing, x + 0.5, y + 0.5);
            cross[y * width + x] = CrossGrey(TavrikTest::RgbAt(pixels, x, y));
        }
    }
    const AreaSums insideSums(width, height, inside);
    const AreaSums crossSums(width, height, cross);
    const int w = static_cast<int>(std::lround(6.0 / kPageMmPerPixel));
    const int h = static_cast<int>(std::lround(7.0 / kPageMmPerPixel));
    int windows = 0;
    int bare = 0;
    std::string firstBare;
    for (int y = 0; y + h <= height; ++y) {
        for (int x = 0; x + w <= width; ++x) {
            if (insideSums.Count(x, y, w, h) != w * h) continue;
            ++windows;
            if (crossSums.Count(x, y, w, h) > 0) continue;
            if (bare++ == 0) firstBare = std::to_string(x) + "," + std::to_string(y);
        }
    }
    // The area holds a few hundred such windows at this scale.
    EXPECT_GT(windows, 100) << "the area's pixels were not found; see " << picture;
    EXPECT_EQ(bare, 0) << bare << " of " << windows << " windows of 6 x 7 mm inside the foul area show no cross, the first at "
                       << firstBare << " in " << picture;
}

}  // namespace
}  // namespace Tavrik

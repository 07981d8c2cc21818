// Probes of rendered Chart 1 views: inside each depth area of the depth-zone cell the picture
// shows the palette colour of the fill that the depth-area procedure chooses for the area's
// depth range under the mariner's settings, in each colour scheme.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace Tavrik

// The marks of the IHO presentation library that the default symbol source lacks, drawn with
// either library (the default build's are our own drawings of them): the new-object symbol of a
// NEWOBJ without symbol instructions, the date-dependent mark, the mariner's highlight and the marks
// of automatic updates, each at its feature on the Chart 1 information pages. The highlighted line
// INDHLT02 is not among them: the cells give it only in SYMINS texts with trailing junk after the
// command ("LC(INDHLT02)","8",...), which the SYMINS parser drops as unparsable.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/portrayal/converted_cells.h"
#include "tests/portrayal/render_view_runner.h"
#include "tests/portrayal/rendered_png.h"
#include "tests/support/gui_application.h"

namespace Tavrik {
namespace {

// The colours of the marks, by family: the library's day colours of CHMGD (magenta), CHCOR
// (orange) and CHYLW (yellow) and their anti-aliased mixes with the pale background of the pages.
enum class Family { Magenta, Orange, Yellow };

bool InFamily(int r, int g, int b, Family family) {
    switch (family) {
        case Family::Magenta:
            return r > 140 && b > 130 && g < r - 50 && g < b - 50;
        case Family::Orange:
            return r > 180 && g >= 70 && g <= 170 && b < 110 && r - g > 60;
        case Family::Yellow:
            return r > 180 && g > 170 && b < 140;
    }
    return false;
}

struct Mark {
    const char* name;
    double lon, lat;  // the feature's point, or a point on its line
    Family family;
};

struct Page {
    const char* file;
    double centreLon, centreLat;
    std::vector<Mark> marks;
};

const Page kPages[] = {
    {"iho_marks_239.png",
     -5.11545,
     15.11405,
     {{"CHDATD01 of a date-dependent object", -5.107075, 15.122222, Family::Magenta},
      {"INDHLT01 of a highlighted point", -5.114972, 15.11, Family::Yellow}}},
    {"iho_marks_240.png",
     -5.08295,
     15.11405,
     {{"NEWOBJ01 of a point without instructions", -5.095575, 15.102883, Family::Magenta},
      {"NEWOBJ01 centred in an area without instructions", -5.0751, 15.10279, Family::Magenta},
      {"CHRVDEL1 of a point deleted by an automatic update", -5.095564, 15.125078, Family::Orange},
      {"CHRVID01 of a point inserted by an automatic update", -5.095565, 15.122245, Family::Orange},
      {"CHRVDEL2 of a line deleted by an automatic update", -5.0870, 15.125055, Family::Orange},
      {"CHRVID02 of a line inserted by an automatic update", -5.0870, 15.122235, Family::Orange}}},
};

// How far from the feature's pixel the mark is looked for (INDHLT01 is a square of 44 pixels about
// its point), and how many of its pixels must show.
constexpr int kSearchRadius = 25;
constexpr int kEnoughPixels = 4;

TEST(IhoLibraryMarks, TheInformationPagesDrawTheMarksTheDefaultSourceLacks) {
    const auto cells = TavrikTest::Chart1Cells();
    if (cells.empty()) GTEST_SKIP() << "the Chart 1 cells, the stand-in or the converter's tables are missing";
    Tavrik::testing::EnsureGuiApplication();
    for (const Page& page : kPages) {
        SCOPED_TRACE(page.file);
        const auto out = TavrikTest::RenderViewsFolder() / page.file;
        std::string arguments = "--data " + cells.string() + " --center " + std::to_string(page.centreLon) + "," +
                                std::to_string(page.centreLat) +
                                " --scale 14000 --size 885x881 --pixel-size 0.264583 --category all "
                                "--boundaries symbolized --points paper --out " + out.string();
        for (const Mark& mark : page.marks) {
            arguments += " --probe " + std::to_string(mark.lon) + "," + std::to_string(mark.lat);
        }
        const auto runs = TavrikTest::RunRenderViews({arguments});
        ASSERT_TRUE(runs[0].ok) << runs[0].output;
        const auto probed = TavrikTest::ProbedPixels(runs[0].output);
        ASSERT_EQ(probed.size(), page.marks.size()) << runs[0].output;

        Image image;
        ImageLock pixels;
        ASSERT_TRUE(TavrikTest::LoadRenderedPng(out, image, pixels)) << out;
        for (std::size_t i = 0; i < page.marks.size(); ++i) {
            const Mark& mark = page.marks[i];
            int found = 0;
            for (int y = probed[i].y - kSearchRadius; y <= probed[i].y + kSearchRadius; ++y) {
                for (int x = probed[i].x - kSearchRadius; x <= probed[i].x + kSearchRadius; ++x) {
                    if (x < 0 || y < 0 || x >= image.Width() || y >= image.Height()) continue;
                    const std::uint32_t rgb = TavrikTest::RgbAt(pixels, x, y);
                    found += InFamily(static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF),
                                      static_cast<int>(rgb & 0xFF), mark.family)
                                 ? 1
                                 : 0;
                }
            }
            EXPECT_GE(found, kEnoughPixels) << mark.name << " is not drawn at pixel " << probed[i].x << ","
                                            << probed[i].y << ", see " << out;
        }
    }
}

}  // namespace
}  // namespace Tavrik

// Names and other texts never cover a sounding's digits: a depth hidden under a name is misread.
// The NOAA cell is drawn three times at each place: with soundings and texts, with soundings
// alone, and with neither. The sounding's pixels are those the soundings change; the texts must
// leave every one of them as the soundings drew it.
#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "tests/portrayal/converted_cells.h"
#include "tests/portrayal/render_view_runner.h"

namespace {

struct View {
    const char* name;
    const char* center;
    const char* scale;
};

TEST(TextsClearOfSoundings, NoTextCoversASoundingsDigits) {
    const auto cells = TavrikTest::NoaaCells();
    if (cells.empty()) GTEST_SKIP() << "the NOAA cell, the stand-in or the converter's tables are missing";
    // South River Junction Buoy SR at 1:80,000, where its name came to lie over a depth, and a
    // crowded harbour approach at 1:20,000.
    const View views[] = {{"south_river", "-76.4312,38.8943", "80000"}, {"annapolis", "-76.46,38.96", "20000"}};
    const char* variants[] = {"", " --no-text", " --no-text --no-soundings"};
    std::vector<std::string> arguments;
    for (const View& view : views) {
        for (int v = 0; v < 3; ++v) {
            arguments.push_back("--data " + cells.string() + " --center " + view.center + " --scale " + view.scale +
                                " --size 800x600 --category all --points paper --pixel-size 0.264583" + variants[v] +
                                " --out " + TavrikTest::RenderViewsFolder().string() + "/clear_" + view.name + "_" +
                                std::to_string(v) + ".png");
        }
    }
    const auto runs = TavrikTest::RunRenderViews(arguments);
    for (std::size_t i = 0; i < std::size(views); ++i) {
        QImage images[3];
        for (int v = 0; v < 3; ++v) {
            ASSERT_TRUE(runs[3 * i + v].ok) << runs[3 * i + v].arguments << "\n" << runs[3 * i + v].output;
            const std::string out = TavrikTest::RenderViewsFolder().string() + "/clear_" + views[i].name + "_" +
                                    std::to_string(v) + ".png";
            ASSERT_TRUE(images[v].load(QString::fromStdString(out))) << out;
        }
        int soundingPixels = 0;
        int covered = 0;
        for (int y = 0; y < images[0].height(); ++y) {
            for (int x = 0; x < images[0].width(); ++x) {
                if (images[1].pixel(x, y) == images[2].pixel(x, y)) continue;
                ++soundingPixels;
                if (images[0].pixel(x, y) != images[1].pixel(x, y)) ++covered;
            }
        }
        EXPECT_GT(soundingPixels, 1000) << views[i].name << ": the view shows soundings";
        EXPECT_EQ(covered, 0) << views[i].name << ": sounding pixels that a text changed, of " << soundingPixels;
    }
}

}  // namespace

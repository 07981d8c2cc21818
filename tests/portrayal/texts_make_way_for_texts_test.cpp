// A text makes way for the texts placed before it and for nothing else: the soundings, drawn by
// the tiles beneath the label pass, neither move a text nor drop one. The NOAA cell is drawn four
// times at each place, with and without soundings and with and without texts. Wherever the
// soundings leave a pixel as it was (the two pictures without texts agree there), the texts must
// look the same with the soundings as without them.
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

TEST(TextsMakeWayForTexts, SoundingsMoveNoTextAndDropNone) {
    const auto cells = TavrikTest::NoaaCells();
    if (cells.empty()) GTEST_SKIP() << "the NOAA cell, the stand-in or the converter's tables are missing";
    // Around Annapolis: the approach with Thomas Point Shoal and the South River at 1:80,000,
    // where light descriptions and buoy names lie among soundings, and the harbour entrance at
    // 1:20,000.
    const View views[] = {{"approach", "-76.4312,38.8943", "80000"}, {"harbour", "-76.46,38.96", "20000"}};
    // With everything, without soundings, without texts, without either.
    const char* variants[] = {"", " --no-soundings", " --no-text", " --no-text --no-soundings"};
    const auto out = [](const View& view, int variant) {
        return TavrikTest::RenderViewsFolder().string() + "/texts_" + view.name + "_" + std::to_string(variant) + ".png";
    };
    std::vector<std::string> arguments;
    for (const View& view : views) {
        for (int v = 0; v < 4; ++v) {
            arguments.push_back("--data " + cells.string() + " --center " + view.center + " --scale " + view.scale +
                                " --size 800x600 --category all --points paper --pixel-size 0.264583" + variants[v] +
                                " --out " + out(view, v));
        }
    }
    const auto runs = TavrikTest::RunRenderViews(arguments);
    for (std::size_t i = 0; i < std::size(views); ++i) {
        QImage images[4];
        for (int v = 0; v < 4; ++v) {
            ASSERT_TRUE(runs[4 * i + v].ok) << runs[4 * i + v].arguments << "\n" << runs[4 * i + v].output;
            ASSERT_TRUE(images[v].load(QString::fromStdString(out(views[i], v)))) << out(views[i], v);
        }
        int soundingPixels = 0;
        int textPixels = 0;
        int changed = 0;
        for (int y = 0; y < images[0].height(); ++y) {
            for (int x = 0; x < images[0].width(); ++x) {
                if (images[2].pixel(x, y) != images[3].pixel(x, y)) {
                    ++soundingPixels;
                    continue;
                }
                if (images[1].pixel(x, y) != images[3].pixel(x, y)) ++textPixels;
                if (images[0].pixel(x, y) != images[1].pixel(x, y)) ++changed;
            }
        }
        EXPECT_GT(soundingPixels, 1000) << views[i].name << ": the view shows soundings";
        EXPECT_GT(textPixels, 1000) << views[i].name << ": the view shows texts";
        EXPECT_EQ(changed, 0) << views[i].name << ": pixels away from the soundings where the soundings changed the texts";
    }
}

}  // namespace

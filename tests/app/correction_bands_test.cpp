// The correction layer's lines and areas drawn in bands on threads against the same paths drawn
// in one pass: the pictures must be the same byte for byte, for a table of styles and for the
// styles the program ships. The ThreadSanitizer build runs this program too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/layers/band_rows.h"
#include "app/layers/correction_bands.h"
#include "editing/composite_style_list.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "presentation/color_table.h"
#include "presentation/instruction_text.h"
#include "presentation/presentation_library.h"
#include "presentation/symbol.h"
#include "presentation/symbols.h"
#include "tests/portrayal/symbol_fixture.h"
#include "tests/support/gui_application.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace Tavrik::test {
namespace {

using Tavrik::testing::List;
using Tavrik::testing::MakePath;
using Tavrik::testing::Pen;

// An odd size, so that the bands are of unequal heights.
constexpr std::int32_t kWidth = 301;
constexpr std::int32_t kHeight = 211;

struct Styled {
    std::string label;
    InstList instructions;
    bool area = false;
};

class CorrectionBandsTest : public ::testing::Test {
protected:
    CorrectionBandsTest()
    {
        Tavrik::testing::EnsureGuiApplication();
        ColorTable& colours = library_.GetColorTable();
        for (const char* token : {"CHBLK", "CHRED", "CHGRN", "CHYLW", "CHMGD", "CHGRF", "LANDA"}) colours.AddName(token);
        colours.AddPalette(0, {{0, 0, 0, 255},
                               {255, 0, 0, 255},
                               {0, 255, 0, 255},
                               {255, 230, 0, 255},
                               {200, 0, 200, 255},
                               {120, 120, 120, 255},
                               {210, 180, 120, 255}});
        AddSymbol(library_.GetSymbols(), "DOT001",
                  List(MakePath("E", {-40, -40, 40, 40}, std::nullopt, SkPath::Brush{"CHGRN"})));
        // Line styles under the names of those the shipped styles call: a pen line with a
        // symbol called on it, an offset pen line, and a filled triangle that stands off the line.
        for (const char* name : {"CHCRDEL1", "NAVARE51", "CTNARE51"}) {
            AddSymbol(library_.GetLinestyles(), name,
                      List(MakePath("ML\x01", {0, 0, 500, 0}, Pen("CHMGD", 2)), std::make_unique<SkSC>(250, 0, "DOT001")));
        }
        AddSymbol(library_.GetLinestyles(), "RECTRC09",
                  List(MakePath("ML\x01", {0, -150, 400, -150}, Pen("CHBLK", 1)),
                       MakePath("ML\x01", {0, 100, 300, 100}, Pen("CHRED", 2))));
        AddSymbol(library_.GetLinestyles(), "CTYARE51",
                  List(MakePath("ML\x02Z", {100, 0, 300, 0, 200, -300}, std::nullopt, SkPath::Brush{"CHRED"})));
        // A staggered pattern of small squares, for areas whose pattern must stay put across bands.
        auto pattern = std::make_unique<Pattern>();
        pattern->SetName("SQUARE01");
        pattern->SetPivot(0, 0);
        pattern->AddStroke(MakePath("E", {0, 0, 150, 150}, std::nullopt, SkPath::Brush{"CHBLK"}));
        pattern->SetFill({2, 0, 250, 250, 250, 250});
        library_.GetPatterns().Append(std::move(pattern));
        previousLibrary_ = g_presentationLibrary;
        g_presentationLibrary = &library_;
    }
    ~CorrectionBandsTest() override { g_presentationLibrary = previousLibrary_; }

    void SetUp() override
    {
        ASSERT_TRUE(renderer_.Refresh());
        // Line widths in steps of 1.25 pixels: edges fall inside pixels.
        renderer_.SetPixelSize(0.2f);
        renderer_.clipRect = {0, 0, kWidth, kHeight};
    }

    void AddSymbol(Symbols& table, const std::string& name, std::vector<std::unique_ptr<Stroke>> strokes)
    {
        auto symbol = name == "DOT001" ? std::make_unique<Symbol>() : std::make_unique<Linestyle>();
        symbol->SetName(name);
        symbol->SetPivot(0, 0);
        for (auto& stroke : strokes) symbol->AddStroke(std::move(stroke));
        table.Append(std::move(symbol));
    }

    // Paths of 2 to 24 vertices and a radius up to `most` about random centres between the rows
    // `top` and `bottom`, some reaching over the image's edges, every 17th (of radius `largest`)
    // tall enough to cross several bands, one of a single repeated point; each takes the next
    // style of `styles` in turn.
    void MakeScene(const std::vector<Styled>& styles, int count, std::int32_t top = -30,
                   std::int32_t bottom = kHeight + 30, std::int32_t width = kWidth, std::int32_t largest = 120,
                   std::int32_t most = 40)
    {
        scene_.clear();
        std::mt19937 random(11);
        std::uniform_int_distribution<std::int32_t> x(-30, width + 30);
        std::uniform_int_distribution<std::int32_t> y(top, bottom);
        std::uniform_int_distribution<std::int32_t> radius(3, most);
        std::uniform_int_distribution<int> vertices(2, 24);
        for (int i = 0; i < count; ++i) {
            const Styled& style = styles[static_cast<std::size_t>(i) % styles.size()];
            const std::int32_t cx = x(random);
            const std::int32_t cy = y(random);
            const std::int32_t r = i % 17 == 0 ? largest : radius(random);
            const int n = i == 5 ? 3 : vertices(random);
            std::vector<IntPoint> points;
            for (int k = 0; k < n; ++k) {
                const double angle = 2 * M_PI * k / n;
                const std::int32_t wobble = r + static_cast<std::int32_t>(random() % 7) - 3;
                points.push_back(i == 5 ? IntPoint{cx, cy}
                                        : IntPoint{cx + static_cast<std::int32_t>(wobble * std::cos(angle)),
                                                   cy + static_cast<std::int32_t>(wobble * std::sin(angle))});
            }
            if (style.area) points.push_back(points.front());
            scene_.push_back({std::move(points), &style});
        }
    }

    // The scene drawn on white with `bands` bands (1: in one pass); the image's bytes.
    std::vector<std::uint8_t> Draw(std::int32_t bands, bool (*dropped)() noexcept = [] () noexcept { return false; })
    {
        CorrectionBands drawer(bands, 0);
        return Draw(drawer, kWidth, kHeight, "correction_bands_" + std::to_string(bands), dropped);
    }

    // The scene drawn by `drawer` on a white image of `width` x `height`, saved as `name`.png in
    // the build tree; the image's bytes.
    std::vector<std::uint8_t> Draw(CorrectionBands& drawer, std::int32_t width, std::int32_t height,
                                   const std::string& name,
                                   bool (*dropped)() noexcept = [] () noexcept { return false; })
    {
        Image image;
        EXPECT_TRUE(image.Create(width, height));
        Canvas canvas;
        EXPECT_TRUE(canvas.BeginImage(image));
        canvas.BeginDraw();
        canvas.Clear(255, 255, 255, 255);
        for (const auto& [points, style] : scene_)
            drawer.Add(points.data(), static_cast<std::int32_t>(points.size()), style->instructions, style->area);
        renderer_.clipRect = {0, 0, width, height};
        renderer_.BeginDraw(&canvas);
        drawer.Draw(canvas, renderer_, dropped);
        renderer_.EndDraw();
        canvas.EndDraw();
        canvas.ReleaseTarget();
        EXPECT_TRUE(drawer.Empty());
        image.SavePng(std::string(TAVRIK_BINARY_DIR) + "/tests/app/" + name + ".png");
        ImageLock lock;
        EXPECT_TRUE(lock.Lock(&image));
        return {lock.Data(), lock.Data() + lock.Size()};
    }

    // The index of the first byte where two pictures differ, or their size.
    static std::size_t FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
    {
        return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    }

    void ExpectBandsDrawTheSame()
    {
        const std::vector<std::uint8_t> onePass = Draw(1);
        for (const std::int32_t bands : {2, 3, 8}) {
            const std::vector<std::uint8_t> banded = Draw(bands);
            ASSERT_EQ(banded.size(), onePass.size());
            std::size_t differing = 0;
            std::size_t first = banded.size();
            for (std::size_t i = 0; i < banded.size(); ++i) {
                if (banded[i] != onePass[i]) {
                    ++differing;
                    first = std::min(first, i);
                }
            }
            EXPECT_EQ(differing, 0u) << bands << " bands; first at row " << first / (4 * kWidth) << ", column "
                                     << first % (4 * kWidth) / 4;
        }
    }

    PresentationLibrary library_;
    SymbolRenderer renderer_;
    std::vector<std::pair<std::vector<IntPoint>, const Styled*>> scene_;

private:
    PresentationLibrary* previousLibrary_ = nullptr;
};

Styled Parse(const std::string& text, bool area)
{
    Styled style{text, {}, area};
    ParseInstructions(text, style.instructions);
    EXPECT_FALSE(style.instructions.empty()) << text;
    return style;
}

// Lines and areas whose reach is known, patterns among them.
std::vector<Styled> PlainStyles()
{
    std::vector<Styled> styles;
    for (const char* style : {"LS(SOLD,2,CHRED)", "LS(DASH,2,CHGRN)", "SL(3,CHBLK,SQUARE,MITER)"})
        styles.push_back(Parse(style, false));
    styles.push_back(Parse("AC(CHYLW,128);LS(SOLD,1,CHBLK)", true));
    styles.push_back(Parse("AC(CHGRN,64);AP(SQUARE01)", true));
    return styles;
}

TEST_F(CorrectionBandsTest, BandsDrawATableOfStylesAsOnePassDoes)
{
    std::vector<Styled> styles;
    for (const char* line : {"LS(SOLD,1,CHRED)", "LS(SOLD,2,CHRED)", "LS(DASH,2,CHGRN)", "LS(DOTT,3,CHBLK)",
                             "LS(SOLD,4,CHMGD)", "SL(3,CHBLK,SQUARE,MITER)", "SL(2,CHRED,BUTT,BEVEL)",
                             "SL(5,CHGRN,ROUND,ROUND)", "LC(NAVARE51)", "LC(RECTRC09)", "LC(CTYARE51)"})
        styles.push_back(Parse(line, false));
    for (const char* area : {"AC(CHYLW,128);LS(SOLD,1,CHBLK)", "AC(CHGRN,64)", "AC(CHRED,255);LS(SOLD,2,CHBLK)",
                             "AC(CHBLK,200);SL(4,CHRED,SQUARE,MITER)", "AC(LANDA,128);LC(CTNARE51)",
                             "AC(CHGRN,64);AP(SQUARE01)"})
        styles.push_back(Parse(area, true));
    MakeScene(styles, 400);
    ExpectBandsDrawTheSame();
}

// Corrections gathered about a harbour: most bands then own a few rows among them, and the
// paths cross many band edges.
TEST_F(CorrectionBandsTest, BandsOverCorrectionsGatheredInAStripDrawAsOnePassDoes)
{
    const std::vector<Styled> styles = PlainStyles();
    MakeScene(styles, 300, 150, 175);
    ExpectBandsDrawTheSame();
}

TEST_F(CorrectionBandsTest, BandsDrawTheShippedStylesAsOnePassDoes)
{
    std::vector<Styled> styles;
    for (const std::uint8_t kind : {2, 3}) {
        CompositeStyleList list(kind);
        ASSERT_TRUE(list.ParseJson(std::string(CompositeStyleList::DefaultJson(kind))));
        for (auto& entry : list.entries) {
            if (!entry->instructions.empty()) styles.push_back({entry->name, std::move(entry->instructions), kind == 3});
        }
    }
    ASSERT_GE(styles.size(), 10u);
    MakeScene(styles, 400);
    ExpectBandsDrawTheSame();
}

TEST_F(CorrectionBandsTest, AFrameThatIsDroppedStopsEveryBand)
{
    std::vector<Styled> styles;
    styles.push_back(Parse("LS(SOLD,2,CHRED)", false));
    MakeScene(styles, 60);
    const auto inked = [](const std::vector<std::uint8_t>& pixels) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4) count += pixels[i] != 255 ? 1 : 0;
        return count;
    };
    const std::size_t whole = inked(Draw(3));
    // Each band stops after its first path.
    const std::size_t dropped = inked(Draw(3, [] () noexcept { return true; }));
    EXPECT_GT(dropped, 0u);
    EXPECT_LT(dropped, whole / 4);
}

// One drawer over frames whose corrections move from rows to rows and whose size changes, as a
// tour of the chart does: the bands that draw in the frame and the copies' shares of the scratch
// move with them, fewer bands draw where many large paths reach over many, a few large ones are
// drawn alone between runs of bands, the scratch grows and is made anew for another width, and
// every frame is still the one-pass picture.
TEST_F(CorrectionBandsTest, FramesWhoseBandsMoveDrawAsOnePassDoesAndTheScratchStaysWithinItsBound)
{
    const std::vector<Styled> styles = PlainStyles();
    struct Frame {
        const char* what;
        std::int32_t width, height;
        std::int32_t top, bottom;  // the rows the paths' centres lie in
        std::int32_t largest;      // every 17th path's radius
        std::int32_t most;         // the others' largest radius
        int paths;
    };
    const std::vector<Frame> frames = {
        {"small paths over the whole view", kWidth, kHeight, -10, kHeight + 10, 24, 8, 300},
        {"a strip near the bottom", kWidth, kHeight, 150, 175, 15, 5, 300},
        {"a strip near the top", kWidth, kHeight, 5, 40, 15, 5, 300},
        {"many paths around the whole view", kWidth, kHeight, -30, kHeight + 30, 300, 100, 300},
        {"a few paths around the whole view, each drawn alone", kWidth, 331, -10, 341, 300, 8, 120},
        {"a taller, narrower view", 203, 331, -10, 341, 24, 8, 300},
        {"a thin strip in the middle", kWidth, kHeight, 100, 110, 9, 3, 300},
        {"small paths over the whole view again", kWidth, kHeight, -10, kHeight + 10, 24, 8, 300},
    };
    CorrectionBands drawer(8, 0);
    for (const Frame& frame : frames) {
        MakeScene(styles, frame.paths, frame.top, frame.bottom, frame.width, frame.largest, frame.most);
        CorrectionBands onePass(1, 0);
        const std::vector<std::uint8_t> expected = Draw(onePass, frame.width, frame.height, "correction_bands_frame_1");
        const std::vector<std::uint8_t> banded = Draw(drawer, frame.width, frame.height, "correction_bands_frame_8");
        ASSERT_EQ(banded.size(), expected.size()) << frame.what;
        const std::size_t first = FirstDifference(banded, expected);
        EXPECT_EQ(first, banded.size()) << frame.what << ": first difference at row " << first / (4 * frame.width)
                                        << ", column " << first % (4 * frame.width) / 4;
        // The scratch's bound (two frames' rows) with its headroom.
        EXPECT_LE(drawer.ScratchBytes(), 2 * expected.size() + expected.size() / 4) << frame.what;
    }
}

TEST(BandTops, BandsShareTheWorkAsEvenlyAsWholeRowsAllow)
{
    struct Case {
        const char* what;
        std::vector<std::uint64_t> weights;
        std::int32_t bands;
        std::vector<std::int32_t> tops;
    };
    const std::vector<Case> cases = {
        {"no work: even rows", std::vector<std::uint64_t>(10, 0), 3, {0, 3, 6, 10}},
        {"even work: even rows", std::vector<std::uint64_t>(8, 5), 4, {0, 2, 4, 6, 8}},
        {"work in rows 4 to 7 only", {0, 0, 0, 0, 1, 1, 1, 1, 0, 0}, 2, {0, 6, 10}},
        {"heavy last row", {1, 1, 1, 1, 1, 1, 1, 1, 1, 9}, 2, {0, 9, 10}},
        {"all work on one row: the other bands own none", {0, 0, 7, 0, 0}, 3, {0, 3, 3, 5}},
        {"one band", {3, 1, 4}, 1, {0, 3}},
        {"more bands than rows", {1, 1}, 4, {0, 1, 1, 2, 2}},
        {"no rows", {}, 2, {0, 0, 0}},
        {"weights near the top of their type", {~std::uint64_t{0} / 2, ~std::uint64_t{0} / 2}, 2, {0, 1, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(BandTops(c.weights, c.bands), c.tops) << c.what;
}

TEST(InPlaceBands, BandsThatShareNoRowDrawInTheFrameCoveringTheMostRows)
{
    struct Case {
        const char* what;
        std::vector<BandReach> reaches;
        std::vector<bool> inPlace;
    };
    const std::vector<Case> cases = {
        {"no band", {}, {}},
        {"reaches apart or touching: all", {{0, 10}, {10, 20}, {25, 40}}, {true, true, true}},
        {"each reaching into its neighbours: every other one", {{0, 12}, {8, 22}, {18, 32}, {28, 40}},
         {true, false, true, false}},
        {"every other one, the larger set", {{0, 5}, {3, 30}, {28, 33}, {31, 60}}, {false, true, false, true}},
        {"one band reaching over all: the largest one", {{0, 40}, {0, 100}, {0, 100}, {60, 100}}, {false, true, false, false}},
        {"bands that paint nothing are never chosen and part nothing", {{0, 12}, {12, 12}, {8, 30}, {30, 30}, {28, 40}},
         {true, false, false, false, true}},
        {"a band reaching two below it", {{0, 50}, {20, 50}, {40, 60}, {55, 70}}, {true, false, false, true}},
    };
    for (const Case& c : cases) EXPECT_EQ(InPlaceBands(c.reaches), c.inPlace) << c.what;
}

}  // namespace
}  // namespace Tavrik::test

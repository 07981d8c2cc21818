// The outlines of the catalogue entries drawn at the end of the label pass: their colours for
// drawn and other entries, the names of entries large on the screen, and no frame for hidden
// ones. The entries' cells are absent from the data folder, so every outline is the extent.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/view_transform.h"
#include "portrayal/frames/image_canvas.h"
#include "portrayal/frames/render_pass_state.h"
#include "portrayal/labels/text_style.h"
#include "portrayal/view/chart.h"
#include "portrayal/view/pixel_size.h"
#include "core/shape_ref.h"
#include "portrayal/draw_lists/pixel_transform.h"
#include "store/chart_library.h"
#include "store/data_source.h"
#include "store/sqlite_base.h"
#include "tests/portrayal/render_view_runner.h"
#include "tests/portrayal/symbol_fixture.h"
#include "tests/store/chart_test_support.h"
#include "tests/support/temp_folder.h"

namespace Tavrik {
namespace {

constexpr std::int32_t kEdge = 400;
// At 0.25 mm pixels and ten metres a pixel, one screen millimetre is 40 metres.
constexpr double kMm = 40.0;

// Ink of each frame colour inside a screen box: CHBRN is red, CHGRN green and SCLBR blue here,
// so a pixel counts for the channel that dominates it, whatever its antialiasing.
struct Ink {
    int brown = 0;
    int green = 0;
    int name = 0;
};

class CellFrames : public testing::SymbolFixture {
protected:
    CellFrames() {
        ColorTable& colors = library.GetColorTable();
        colors.Clear();
        for (const char* token : {"CHBLK", "CHBRN", "CHGRN", "SCLBR"}) colors.AddName(token);
        colors.AddPalette(0, {{0, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}});
    }

    void SetUp() override {
        previousPixelSize_ = g_pixelSizeMm;
        g_pixelSizeMm = 0.25f;
        SymbolFixture::SetUp();
        ASSERT_TRUE(image.IsValid());
        previousStyle_ = g_textStyle;
        previousRenderer_ = g_symbolRenderer;
        g_textStyle = &style;
        g_symbolRenderer = &renderer;
        GetChartLibrary().SetFolder((folder.Path() / "").string());
        view.width = kEdge;
        view.height = kEdge;
        view.snap = false;
        view.resolution = 0.1;
        view.CenterOn(0, 0);
    }
    void TearDown() override {
        GetChartLibrary().SetFolder("");
        g_textStyle = previousStyle_;
        g_symbolRenderer = previousRenderer_;
        g_pixelSizeMm = previousPixelSize_;
    }

    // Loads the entries as the catalogue and draws their frames on a fresh image.
    void Draw(const std::vector<CellEntry>& entries, const std::set<std::string>& drawnNames) {
        ChartLibrary& chartLibrary = GetChartLibrary();
        ASSERT_TRUE(chartLibrary.LoadCatalogBytes(test::CatalogImage(entries)));
        std::set<const CellEntry*> drawn;
        for (const std::string& name : drawnNames) drawn.insert(chartLibrary.FindEntry(name));
        ASSERT_TRUE(image.Resize(kEdge, kEdge));
        image.GetCanvas().BeginDraw();
        renderer.BeginDraw(&image.GetCanvas());
        style.Attach(&image.GetCanvas());
        chart.DrawCellFrames(view, drawn);
        renderer.EndDraw();
        image.GetCanvas().EndDraw();
    }

    // The ink inside the screen box of a world rectangle grown by `grow` pixels (and `below`
    // more pixels downwards, where a name written at the top-left corner runs).
    Ink InkAround(const CellEntry& entry, std::int32_t grow = 2, std::int32_t below = 0) {
        const IntPoint a = view.WorldToScreen(entry.extent[0], entry.extent[3]);
        const IntPoint b = view.WorldToScreen(entry.extent[2], entry.extent[1]);
        EXPECT_TRUE(a.x <= b.x && a.y <= b.y) << "the screen's y runs down";
        Ink ink;
        ImageLock lock;
        if (!lock.Lock(&image.GetImage())) return ink;
        for (std::int32_t y = std::max(0, a.y - grow); y < std::min(kEdge, b.y + grow + below + 1); ++y) {
            for (std::int32_t x = std::max(0, a.x - grow); x < std::min(kEdge, b.x + grow + 1); ++x) {
                const std::uint8_t* p = lock.Data() + y * lock.Stride() + x * 4;
                const int blue = p[0], green = p[1], red = p[2];
                if (p[3] == 0) continue;
                if (red > green && red > blue) ++ink.brown;
                if (green > red && green > blue) ++ink.green;
                if (blue > red && blue > green) ++ink.name;
            }
        }
        return ink;
    }

    test::TempFolder folder;
    ImageCanvas image{kEdge};
    TextStyle style;
    Chart chart;
    ViewTransform view;

private:
    float previousPixelSize_ = 0;
    TextStyle* previousStyle_ = nullptr;
    SymbolRenderer* previousRenderer_ = nullptr;
};

// Entries laid out apart from one another in a view of 100 x 100 mm around the origin.
CellEntry Entry(const std::string& name, double minXMm, double minYMm, double widthMm, double heightMm) {
    return test::MakeEntry(name, 3, 20000, minXMm * kMm, minYMm * kMm, (minXMm + widthMm) * kMm,
                           (minYMm + heightMm) * kMm);
}

TEST_F(CellFrames, DrawnEntriesBrownOthersGreenHiddenNone) {
    const CellEntry drawnEntry = Entry("DRAWN", -45, 25, 20, 20);
    const CellEntry otherEntry = Entry("OTHER", 25, 25, 20, 20);
    CellEntry hiddenEntry = Entry("HIDDEN", -45, -45, 20, 20);
    hiddenEntry.hidden = 1;
    const CellEntry tinyEntry = Entry("TINY", 30, -40, 0.8, 0.8);
    Draw({drawnEntry, otherEntry, hiddenEntry, tinyEntry}, {"DRAWN"});
    const Ink drawn = InkAround(drawnEntry);
    EXPECT_GT(drawn.brown, 4 * 80);  // the four sides of 80 pixels
    EXPECT_EQ(drawn.green, 0);
    const Ink other = InkAround(otherEntry);
    EXPECT_GT(other.green, 4 * 80);
    EXPECT_EQ(other.brown, 0);
    const Ink hidden = InkAround(hiddenEntry);
    EXPECT_EQ(hidden.brown + hidden.green + hidden.name, 0);
    // Under a millimetre both ways the extent is still outlined.
    EXPECT_GT(InkAround(tinyEntry).green, 0);
    // Without the frame flag nothing is drawn.
    chart.cellFrames = false;
    Draw({drawnEntry, otherEntry}, {"DRAWN"});
    EXPECT_EQ(InkAround(drawnEntry).brown, 0);
    EXPECT_EQ(InkAround(otherEntry).green, 0);
}

TEST_F(CellFrames, NamesFromThirtyMillimetresEitherWay) {
    chart.cellNames = true;
    const struct {
        CellEntry entry;
        bool named;
    } cases[] = {
        {Entry("WIDE", -45, 35, 30, 2), true},    // 30 mm wide, 2 mm high
        {Entry("HIGH", -45, -45, 2, 30), true},   // 2 mm wide, 30 mm high
        {Entry("SHORT", -5, -45, 29, 29), false},  // just under 30 mm both ways
        {Entry("TINY", 35, 0, 0.8, 0.8), false},   // under a millimetre: never a name
    };
    std::vector<CellEntry> entries;
    for (const auto& c : cases) entries.push_back(c.entry);
    Draw(entries, {});
    for (const auto& c : cases) {
        // The name hangs from the top-left corner of the frame.
        const Ink ink = InkAround(c.entry, 2, 20);
        EXPECT_GT(ink.green, 0) << c.entry.name;
        EXPECT_EQ(ink.name > 0, c.named) << c.entry.name;
    }
    // With the name flag off the same entries are outlined only.
    chart.cellNames = false;
    Draw(entries, {});
    for (const auto& c : cases) EXPECT_EQ(InkAround(c.entry, 2, 20).name, 0) << c.entry.name;
}

// Every name that is wanted is written at its label point, the top-left corner of its frame, even
// where other names are written there too: none is moved down or left out. Three auxiliary charts
// of one area (an area, its coast and its soundings, say) share that corner.
TEST_F(CellFrames, EveryNameIsWrittenAtItsLabelPoint) {
    chart.cellNames = true;
    CellEntry area = Entry("BOHAI_AREA", -45, -45, 40, 40);
    CellEntry coast = Entry("BOHAI_COAST", -45, -45, 40, 40);
    CellEntry depths = Entry("BOHAI_DEPTHS", -45, -45, 40, 40);
    area.kind = coast.kind = depths.kind = kCellKindOde;
    // The rows below the frame's upper edge that hold name ink, from the corner down.
    const auto nameRows = [this](const CellEntry& entry) {
        const IntPoint corner = view.WorldToScreen(entry.extent[0], entry.extent[3]);
        ImageLock lock;
        std::vector<bool> rows;
        if (!lock.Lock(&image.GetImage())) return rows;
        for (std::int32_t y = corner.y; y < std::min(kEdge, corner.y + 80); ++y) {
            bool ink = false;
            for (std::int32_t x = corner.x + 2; x < std::min(kEdge, corner.x + 150) && !ink; ++x) {
                const std::uint8_t* p = lock.Data() + y * lock.Stride() + x * 4;
                ink = p[3] != 0 && p[0] > p[1] && p[0] > p[2];
            }
            rows.push_back(ink);
        }
        return rows;
    };
    Draw({area}, {});
    const std::vector<bool> one = nameRows(area);
    ASSERT_GT(std::count(one.begin(), one.end(), true), 3);
    EXPECT_NE(std::find(one.begin(), one.begin() + 6, true), one.begin() + 6) << "the name hangs from the corner";
    Draw({area, coast, depths}, {});
    image.GetImage().SavePng(TavrikTest::RenderViewsFolder().string() + "/cell_frames_shared_corner.png");
    EXPECT_EQ(nameRows(area), one) << "the three names lie over one another in the first one's lines";
}

// An auxiliary chart of the data folder whose store holds a coverage outline (world metres).
void WriteAuxiliaryChart(const std::filesystem::path& file, const std::vector<IntPoint>& ringMetres) {
    DataSource store;
    ASSERT_TRUE(store.Create(file.string()));
    ASSERT_TRUE(store.SetMetaExtent({0, 0, 1, 1}));
    std::vector<IntPoint> ring;
    for (const IntPoint& p : ringMetres) ring.push_back({p.x * 100, p.y * 100});
    std::vector<std::uint8_t> blob;
    ShapeRef{kShapeAreas, static_cast<std::int32_t>(ring.size()), 0, nullptr, ring.data()}.Serialize(blob);
    SqliteStatement update = store.PrepareStatement("UPDATE TAVRIK_REGISTRY SET RESERVED2=? WHERE NAME='TAVRIK_META'");
    ASSERT_TRUE(update.BindBlob(1, blob));
    ASSERT_TRUE(update.StepDone());
    update.Finalize();
    store.Close();
}

TEST_F(CellFrames, AnAuxiliaryChartIsOutlinedByItsCoverageAndNamedAtItsLeftmostVertex) {
    // A triangle in the lower-left half of its 40 x 40 mm extent; a second chart without outline.
    CellEntry triangle = Entry("TRIANGLE", -45, -45, 40, 40);
    triangle.kind = kCellKindOde;
    const auto mm = [](double v) { return static_cast<std::int32_t>(v * kMm); };
    WriteAuxiliaryChart(folder.Path() / "TRIANGLE.ode", {{mm(-45), mm(-5)}, {mm(-45), mm(-45)}, {mm(-5), mm(-45)}});
    CellEntry plain = Entry("PLAIN", 5, 5, 40, 40);
    plain.kind = kCellKindOde;
    WriteAuxiliaryChart(folder.Path() / "PLAIN.ode", {});
    chart.cellNames = true;
    g_passTransform.Setup(view, 0);
    Draw({triangle, plain}, {"TRIANGLE"});
    image.GetImage().SavePng(TavrikTest::RenderViewsFolder().string() + "/cell_frames_auxiliary.png");

    // The triangle's three sides are drawn, the extent's far corner is not.
    const IntPoint upperLeft = view.WorldToScreen(mm(-45), mm(-5));
    const IntPoint lowerRight = view.WorldToScreen(mm(-5), mm(-45));
    const IntPoint diagonal{(upperLeft.x + lowerRight.x) / 2, (upperLeft.y + lowerRight.y) / 2};
    const auto inkAt = [&](const IntPoint& p) {
        CellEntry probe = Entry("", 0, 0, 0, 0);
        double x = 0, y = 0;
        view.ScreenToWorld(p.x, p.y, x, y);
        probe.extent[0] = probe.extent[2] = x;
        probe.extent[1] = probe.extent[3] = y;
        return InkAround(probe, 2).brown;
    };
    EXPECT_GT(inkAt(diagonal), 0) << "the hypotenuse";
    EXPECT_GT(inkAt({upperLeft.x, diagonal.y}), 0) << "the west side";
    EXPECT_EQ(inkAt({lowerRight.x, upperLeft.y}), 0) << "the extent's north-east corner";
    EXPECT_EQ(inkAt({(upperLeft.x + lowerRight.x) / 2, upperLeft.y}), 0) << "the extent's north side";
    // The name hangs from the outline's leftmost (and then topmost) vertex, the north-west one.
    EXPECT_GT(InkAround(Entry("", -45, -12, 15, 7), 0).name, 0);
    // A store without an outline is framed by its extent.
    EXPECT_GT(InkAround(plain).green, 4 * 140);
}

}  // namespace
}  // namespace Tavrik

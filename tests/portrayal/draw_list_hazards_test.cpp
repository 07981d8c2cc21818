// Obstructions and wrecks in the two draw lists, over a small cell written by the cell writer:
// the label pass draws the symbol an area's procedure centres in it once, at the area's label
// anchor, and records line edges only for the looks it labels; points are left to the tile
// pass, which takes the same procedure output as the label pass for areas.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/view_transform.h"
#include "portrayal/draw_lists/pixel_transform.h"
#include "portrayal/draw_lists/s57_draw_c.h"
#include "portrayal/draw_lists/s57_draw_t.h"
#include "portrayal/draw_lists/view_clipping.h"
#include "portrayal/frames/coverage_mask.h"
#include "portrayal/frames/image_canvas.h"
#include "portrayal/frames/render_pass_state.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "portrayal/view/pixel_size.h"
#include "presentation/conditional_symbology.h"
#include "presentation/instruction.h"
#include "presentation/symbols.h"
#include "store/oec_layout.h"
#include "tests/portrayal/converted_cells.h"
#include "tests/portrayal/image_compare.h"
#include "tests/portrayal/procedure_fixture.h"
#include "tests/s57/oec_cell_fixture.h"
#include "tests/support/gui_application.h"
#include "tests/support/temp_folder.h"

namespace Tavrik {
namespace {

using testing::AttributeTexts;
using testing::Describe;

constexpr std::int32_t kView = 400;
// World hundredths map one to one onto pixels, y upwards; the view shows 0..400 on both axes.
constexpr double kResolution = 100.0;

// A square ring of world hundredths from (left, bottom), `side` wide.
std::vector<IntPoint> Square(std::int32_t left, std::int32_t bottom, std::int32_t side) {
    return {{left, bottom}, {left + side, bottom}, {left + side, bottom + side}, {left, bottom + side}, {left, bottom}};
}

class DrawListHazards : public testing::ProcedureTest {
protected:
    void SetUp() override {
        previousSettings_ = {g_displaySettings.safetyContour, g_displaySettings.shallowDangers,
                             g_displaySettings.dangerNoScaleMin, g_displaySettings.displayCategory,
                             g_passRect, g_labelRect, g_clipRect, g_passWorldBox, g_passTransform};
        ProcedureTest::SetUp();
        if (IsSkipped()) return;
        Tavrik::testing::EnsureGuiApplication();
        g_displaySettings.safetyContour = 10;
        g_displaySettings.shallowDangers = 0;
        g_displaySettings.dangerNoScaleMin = 0;
        g_displaySettings.displayCategory = 3;
        previousPixelSize_ = g_pixelSizeMm;
        g_pixelSizeMm = 0.2f;  // areas take labels from 75 pixels
        previousRenderer_ = g_symbolRenderer;
        ASSERT_TRUE(renderer_.Refresh());
        g_symbolRenderer = &renderer_;
        ViewTransform view;
        view.width = kView;
        view.height = kView;
        view.resolution = kResolution;
        view.originX = 0;
        view.originY = kView;
        g_passTransform.Setup(view, 1);
        g_passRect = IntRect{0, 0, kView, kView};
        g_labelRect = g_passRect;
        g_clipRect = g_passRect;
        renderer_.clipRect = ClipRect{0, 0, kView, kView};
        g_passWorldBox = g_passTransform.ScreenBoxToWorld(g_passRect);
    }
    void TearDown() override {
        S57DrawC::Instance().coverageMask = nullptr;
        S57DrawC::Instance().Reset();
        S57DrawT::Instance().Reset();
        if (previousPixelSize_ > 0) g_pixelSizeMm = previousPixelSize_;
        g_symbolRenderer = previousRenderer_;
        g_displaySettings.safetyContour = previousSettings_.safetyContour;
        g_displaySettings.shallowDangers = previousSettings_.shallowDangers;
        g_displaySettings.dangerNoScaleMin = previousSettings_.dangerNoScaleMin;
        g_displaySettings.displayCategory = previousSettings_.displayCategory;
        g_passRect = previousSettings_.passRect;
        g_labelRect = previousSettings_.labelRect;
        g_clipRect = previousSettings_.clipRect;
        g_passWorldBox = previousSettings_.passWorldBox;
        g_passTransform = previousSettings_.passTransform;
        ProcedureTest::TearDown();
    }

    static std::int32_t Class(const char* acronym) { return g_dictionary.ClassCode(acronym); }
    static TavrikTest::Attributes Codes(const AttributeTexts& texts) {
        TavrikTest::Attributes attributes;
        for (const auto& [acronym, value] : texts) attributes.push_back({g_dictionary.AttributeCode(acronym)->code, value});
        return attributes;
    }
    static std::unique_ptr<GeomExtPairs> SeabedDepth(double depth) {
        auto record = std::make_unique<GeomExtPairs>();
        record->values = {depth};
        return record;
    }

    // Appends a rule calling the procedure, with a text when asked; the layers added next use it.
    void UseRule(std::uint8_t procedure, bool withText) {
        InstList list;
        auto call = std::make_unique<InstCS>();
        call->procedure = procedure;
        list.push_back(std::move(call));
        if (withText) {
            auto text = std::make_unique<InstTX>();
            text->text = "OBJNAM";
            list.push_back(std::move(text));
        }
        AppendOecRuleHead(4, 0, 1, 34050, cell_.ruleBlock);
        WriteInstList(list, cell_.ruleBlock, nullptr);
        ++rules_;
        cell_.SetRules(rules_, rules_);
    }
    // A square area of the class with its seabed depth stored beside it.
    void AddArea(const char* acronym, const std::vector<IntPoint>& ring, const AttributeTexts& attributes) {
        auto& area = cell_.AddArea(Class(acronym), {&cell_.Edge(ring)}, {1}, {1}, {1}, Codes(attributes));
        cell_.SetGeomExt(area, SeabedDepth(30));
    }
    // An obstruction line, with the seabed depth beside it only when its own depth is known.
    void AddLine(const std::vector<IntPoint>& points, const AttributeTexts& attributes) {
        auto& line = cell_.AddLine(Class("OBSTRN"), {&cell_.Edge(points)}, {1}, {2}, Codes(attributes));
        if (!attributes.empty()) cell_.SetGeomExt(line, SeabedDepth(30));
    }
    void AddPoint(const char* acronym, std::int32_t x, std::int32_t y, const AttributeTexts& attributes) {
        auto& point = cell_.AddPoint(Class(acronym), x, y, Codes(attributes));
        cell_.SetGeomExt(point, SeabedDepth(30));
    }

    std::string CellPath() const { return (folder_.Path() / "hazards.oec").string(); }
    // Writes the cell and opens it.
    void Open() {
        ASSERT_TRUE(cell_.Write(CellPath()));
        ASSERT_TRUE(file_.Open(CellPath()));
    }

    // The label pass over the cell into the image: Collect, then Draw.
    void DrawLabels(CoverageMask* mask = nullptr) {
        S57DrawC& labels = S57DrawC::Instance();
        labels.coverageMask = mask;
        image_.GetCanvas().BeginDraw();
        renderer_.BeginDraw(&image_.GetCanvas());
        labels.Collect(file_);
        labels.Draw();
        renderer_.EndDraw();
        image_.GetCanvas().EndDraw();
        labels.Reset();
        labels.coverageMask = nullptr;
    }

    // Draws the symbol with its pivot at (x, y) onto the expected image.
    void DrawExpected(const char* symbol, std::int32_t x, std::int32_t y) {
        const std::int32_t index = g_presentationLibrary->GetSymbols().IndexOf(symbol);
        ASSERT_GE(index, 0) << symbol;
        expected_.GetCanvas().BeginDraw();
        renderer_.BeginDraw(&expected_.GetCanvas());
        renderer_.DrawSymbol(index, x, y, 0);
        renderer_.EndDraw();
        expected_.GetCanvas().EndDraw();
    }

    std::int32_t Differences() { return testing::DifferentPixels(image_.GetImage(), expected_.GetImage()); }

    TavrikTest::OecCellFixture cell_;
    OECFile file_;
    SymbolRenderer renderer_;
    ImageCanvas image_{static_cast<std::uint32_t>(kView)};
    ImageCanvas expected_{static_cast<std::uint32_t>(kView)};

private:
    Tavrik::test::TempFolder folder_;
    std::int32_t rules_ = 0;
    float previousPixelSize_ = 0;
    // The display settings and pass geometry the tests change, given back to the tests that
    // follow (a pass rectangle left this small clips their drawing).
    struct ChangedSettings {
        double safetyContour;
        std::uint8_t shallowDangers;
        std::uint8_t dangerNoScaleMin;
        std::uint8_t displayCategory;
        IntRect passRect;
        IntRect labelRect;
        IntRect clipRect;
        IntRect passWorldBox;
        PixelTransform passTransform;
    } previousSettings_{};
    SymbolRenderer* previousRenderer_ = nullptr;
};

// A shallow obstruction or wreck over deep water is an isolated danger: the area's procedure
// centres the danger symbol in it, which the label pass alone draws.
TEST_F(DrawListHazards, LabelPassCentresTheDangerSymbolOnceInLargeAreas) {
    UseRule(kCsOBSTRN, false);
    AddArea("OBSTRN", Square(20, 20, 150), {{"VALSOU", "5"}});  // anchor at its centre, (95, 305)
    UseRule(kCsWRECKS, false);
    AddArea("WRECKS", Square(200, 200, 180), {{"VALSOU", "5"}});  // (290, 110)
    Open();
    S57DrawC& labels = S57DrawC::Instance();
    labels.Collect(file_);
    ASSERT_EQ(labels.areaItems.size(), 2u);
    for (const auto& item : labels.areaItems) {
        ASSERT_EQ(item->Kind(), 1);
        EXPECT_NE(Describe(*item->Elements()).find("SY(ISODGR01)"), std::string::npos) << Describe(*item->Elements());
    }
    EXPECT_TRUE(labels.pointItems.empty());
    labels.Reset();

    DrawLabels();
    DrawExpected("ISODGR01", 95, 305);
    DrawExpected("ISODGR01", 290, 110);
    EXPECT_EQ(Differences(), 0);
    // A second copy of a symbol darkens its soft edges: the comparison would see one.
    DrawExpected("ISODGR01", 95, 305);
    EXPECT_GT(Differences(), 0);
}

TEST_F(DrawListHazards, NoCentredSymbolInSmallOrCoveredAreas) {
    UseRule(kCsOBSTRN, false);
    AddArea("OBSTRN", Square(20, 20, 60), {{"VALSOU", "5"}});     // 60 pixels: under the label size
    AddArea("OBSTRN", Square(150, 150, 200), {{"VALSOU", "5"}});  // anchor (250, 150)
    Open();
    CoverageMask mask;
    mask.Reset(0, 0, kView, kView);
    const IntPoint cover[] = {{240, 140}, {260, 140}, {260, 160}, {240, 160}};
    mask.Fill(CoveragePolygon{cover, 4, nullptr, 1});
    DrawLabels(&mask);
    EXPECT_EQ(Differences(), 0);  // both images empty
    // Without the mask the large area gets its symbol.
    DrawLabels();
    DrawExpected("ISODGR01", 250, 150);
    EXPECT_EQ(Differences(), 0);
}

TEST_F(DrawListHazards, PointsAreLeftToTheTilePassEvenWithTexts) {
    UseRule(kCsOBSTRN, true);
    AddPoint("OBSTRN", 100, 100, {{"VALSOU", "5"}, {"OBJNAM", "Rock"}});
    UseRule(kCsWRECKS, true);
    AddPoint("WRECKS", 300, 300, {{"VALSOU", "5"}, {"OBJNAM", "Wreck"}});
    Open();
    S57DrawC& labels = S57DrawC::Instance();
    labels.Collect(file_);
    EXPECT_TRUE(labels.pointItems.empty());
    EXPECT_TRUE(labels.areaItems.empty());
    labels.Draw();
    EXPECT_TRUE(labels.texts.empty());
    labels.Reset();

    S57DrawT& tiles = S57DrawT::Instance();
    tiles.Collect(file_);
    ASSERT_EQ(tiles.pointItems.size(), 2u);
    for (const auto& item : tiles.pointItems) {
        ASSERT_EQ(item->Kind(), 2);
        EXPECT_EQ(Describe(*item->Elements()), "SY(ISODGR01)");
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> positions;
    for (const auto& item : tiles.pointItems) {
        const auto& point = static_cast<const S57Draw::DrawItemP&>(*item);
        positions.emplace_back(point.x, point.y);
    }
    std::sort(positions.begin(), positions.end());
    EXPECT_EQ(positions, (std::vector<std::pair<std::int32_t, std::int32_t>>{{100, 300}, {300, 100}}));
}

TEST_F(DrawListHazards, LabelPassRecordsLineEdgesOnlyForLabelledLooks) {
    UseRule(kCsOBSTRN, false);
    AddLine({{50, 50}, {350, 50}}, {});                     // depth unknown: a dotted line only
    AddLine({{50, 200}, {350, 200}}, {{"VALSOU", "15"}});   // a sounding figure along the line
    Open();
    S57DrawC& labels = S57DrawC::Instance();
    labels.Collect(file_);
    ASSERT_EQ(labels.Edges().size(), 1u);
    const S57Draw::EdgeRecord& edge = labels.Edges().begin()->second;
    EXPECT_EQ(Describe(*edge.instructions), "LS(DOTT,2,CHBLK);SYS(SOUNDG11,SOUNDG05)");
    EXPECT_EQ(edge.areaFlag, 0);
    labels.Reset();

    S57DrawT& tiles = S57DrawT::Instance();
    tiles.Collect(file_);
    EXPECT_EQ(tiles.Edges().size(), 2u);  // the tile pass draws both lines
}

TEST_F(DrawListHazards, ALineWhoseBlockDisagreesWithItsEntryIsSkippedAndMarksTheCell) {
    UseRule(kCsOBSTRN, false);
    AddLine({{50, 50}, {350, 50}}, {});
    AddLine({{50, 200}, {350, 200}}, {});
    Open();
    // The block of the line at y = 200 claims no edges: it still reads, but is no longer its
    // entry's size.
    const std::string path = CellPath();
    std::int32_t blockAt = -1;
    for (const OecDescriptor& layer : file_.Descriptors()) {
        if (layer.prim != kOecPrimLine) continue;
        OECFile::FeatureIterator lines;
        lines.StartAll(file_.Stream(), layer);
        while (lines.Next()) {
            OecExtentEntry entry;
            lines.GetExtentEntry(entry);
            if (entry.box.minY == 200) blockAt = entry.offset;
        }
    }
    ASSERT_GE(blockAt, 0);
    file_.Close();
    {
        std::fstream bytes(path, std::ios::in | std::ios::out | std::ios::binary);
        bytes.seekp(blockAt);
        const char noEdges[4] = {0, 0, 0, 0};
        bytes.write(noEdges, sizeof noEdges);
    }
    ASSERT_TRUE(file_.Open(path));
    EXPECT_FALSE(file_.IsDamaged());
    S57DrawT& tiles = S57DrawT::Instance();
    tiles.Collect(file_);
    EXPECT_EQ(tiles.Edges().size(), 1u);  // only the sound line
    EXPECT_TRUE(file_.IsDamaged());
}

TEST_F(DrawListHazards, BothPassesTakeTheSameAreaOutput) {
    UseRule(kCsOBSTRN, false);
    AddArea("OBSTRN", Square(100, 100, 200), {{"VALSOU", "5"}});
    UseRule(kCsWRECKS, false);
    AddArea("WRECKS", Square(50, 50, 100), {{"VALSOU", "15"}});
    Open();
    S57DrawC& labels = S57DrawC::Instance();
    S57DrawT& tiles = S57DrawT::Instance();
    labels.Collect(file_);
    tiles.Collect(file_);
    ASSERT_EQ(labels.areaItems.size(), 2u);
    ASSERT_EQ(tiles.areaItems.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Describe(*labels.areaItems[i]->Elements()), Describe(*tiles.areaItems[i]->Elements()));
        EXPECT_EQ(labels.areaItems[i]->Priority(), tiles.areaItems[i]->Priority());
    }
    // Boundaries are drawn per tile; the label pass keeps none.
    EXPECT_TRUE(labels.Edges().empty());
    EXPECT_EQ(tiles.Edges().size(), 2u);
}

// The NOAA cell holds 27 obstruction and 2 wreck areas. Over the whole cell, the label pass
// collects each area the procedures portray with the same instructions as the tile pass.
TEST_F(DrawListHazards, NoaaCellAreasTakeTheSameOutputInBothPasses) {
    const auto cells = TavrikTest::NoaaCells();
    if (cells.empty()) GTEST_SKIP() << "the NOAA cell, the stand-in or the converter's tables are missing";
    ASSERT_TRUE(file_.Open((cells / "US4MD81M.oec").string()));
    ViewTransform world;  // the whole world in the view
    world.resolution = kView / ViewTransform::kWorldWidth;
    world.originX = kView / 2.0;
    world.originY = kView / 2.0;
    g_passTransform.Setup(world, 1);
    g_passWorldBox = g_passTransform.ScreenBoxToWorld(g_passRect);
    std::map<std::int32_t, std::string> hazards;  // geometry offset of each hazard area
    for (const OecDescriptor& layer : file_.Descriptors()) {
        if (layer.prim != kOecPrimArea || (layer.classCode != Class("OBSTRN") && layer.classCode != Class("WRECKS"))) {
            continue;
        }
        OECFile::FeatureIterator areas;
        areas.StartAll(file_.Stream(), layer);
        while (areas.Next()) {
            OecExtentEntry entry;
            areas.GetExtentEntry(entry);
            hazards[entry.offset];
        }
    }
    ASSERT_EQ(hazards.size(), 29u);
    const auto outputs = [&](S57Draw& pass) {
        std::map<std::int32_t, std::string> found;
        for (const auto& item : pass.areaItems) {
            if (item->Kind() != 1) continue;
            const auto& area = static_cast<const S57Draw::DrawItemA&>(*item);
            if (hazards.count(area.geometryOffset) != 0) found[area.geometryOffset] = Describe(area.instructions);
        }
        return found;
    };
    S57DrawC& labels = S57DrawC::Instance();
    labels.Collect(file_);
    S57DrawT& tiles = S57DrawT::Instance();
    tiles.Collect(file_);
    const auto labelled = outputs(labels);
    EXPECT_EQ(labelled, outputs(tiles));
    EXPECT_EQ(labelled.size(), hazards.size());
}

}  // namespace
}  // namespace Tavrik

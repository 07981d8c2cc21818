// The chart library over real converted cells: US4MD81M (band 4, 1:80000, with its updates) and
// the fourteen ECDIS Chart 1 cells (AA4C1XMS, band 4, 1:60000, around thirteen band-5 cells of
// 1:14000), converted as the import converts them into one data folder. The catalogue is built,
// saved and read back to the same bytes; views across the cells choose the cells the rules give;
// opened cells carry the class scales and hidden objects of the folder.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>

#include "store/chart_library.h"
#include "store/hidden_object_table.h"
#include "store/object_scale_table.h"
#include "store/oec_cell_store.h"
#include "tests/s57/converted_cells.h"
#include "tests/s57/s57_test_data.h"
#include "tests/s57/to_oec_support.h"

namespace {

using namespace Tavrik;
using namespace TavrikTest;

// A common desktop display: 0.28 mm pixels.
constexpr float kPixelMm = 0.28f;

const char* const kChart1Cells[] = {"AA4C1XMS", "AA5C1AB1", "AA5C1AB2", "AA5C1CDE", "AA5C1FOO",
                                    "AA5C1HIO", "AA5C1JKL", "AA5C1MNS", "AA5C1MOO", "AA5C1NOO",
                                    "AA5C1PRS", "AA5C1QO1", "AA5C1QO2", "AA5C1WOO"};

std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> EntryNames(const std::vector<const CellEntry*>& list) {
  std::vector<std::string> names;
  for (const CellEntry* entry : list) names.push_back(entry->name);
  return names;
}

class ChartLibraryCells : public testing::Test {
 protected:
  // Converts every cell once for the whole suite; a cell that cannot be converted is left out
  // and the tests that need it skip.
  static void SetUpTestSuite() {
    folder_ = std::make_unique<TempFolder>();
    if (!std::filesystem::exists(NoaaCell())) return;
    ConverterGlobals globals;
    if (!globals.Ready()) return;
    std::vector<std::pair<std::filesystem::path, std::string>> cells = {{NoaaCell(), "US4MD81M"}};
    for (const char* name : kChart1Cells)
      cells.emplace_back(SharedS57(std::string("ecdis_chart1/ENC_ROOT/") + name + ".000"), name);
    ConvertCellsWithStandin(cells, folder_->Path());
  }
  static void TearDownTestSuite() { folder_.reset(); }

  void SetUp() override {
    for (const char* name : {"US4MD81M", "AA4C1XMS", "AA5C1AB1"}) {
      if (!std::filesystem::exists(folder_->Path() / (std::string(name) + ".oec")))
        GTEST_SKIP() << "the shared cells, the stand-in or the converter's tables are missing";
    }
    library_.SetFolder(folder_->Path().string());
    ASSERT_NE(library_.AddOecCell("US4MD81M"), nullptr);
    for (const char* name : kChart1Cells) ASSERT_NE(library_.AddOecCell(name), nullptr) << name;
  }

  // The view centred on the middle of the entry at the scale, 1600 x 1000 pixels.
  std::vector<std::string> Chosen(const std::string& centre, double scale, double shiftX = 0) {
    const CellEntry* entry = library_.FindEntry(centre);
    const double x = (entry->extent[0] + entry->extent[2]) / 2 + shiftX;
    const double y = (entry->extent[1] + entry->extent[3]) / 2;
    ViewTransform view;
    view.width = 1600;
    view.height = 1000;
    view.snap = false;
    view.CenterOn(x, y);
    view.SetScaleAt(scale, x, y, library_.Projection(), kPixelMm);
    std::vector<const CellEntry*> chosen;
    library_.CellsForView(view, kPixelMm, chosen);
    return EntryNames(chosen);
  }

  static inline std::unique_ptr<TempFolder> folder_;
  ChartLibrary library_;
};

TEST_F(ChartLibraryCells, CatalogueOfTheConvertedCellsRoundTrips) {
  const CellEntry* noaa = library_.FindEntry("US4MD81M");
  EXPECT_EQ(noaa->band, 4);
  EXPECT_EQ(noaa->scale, 80000);
  const CellEntry* overview = library_.FindEntry("AA4C1XMS");
  EXPECT_EQ(overview->band, 4);
  EXPECT_EQ(overview->scale, 60000);
  for (const char* name : kChart1Cells) {
    const CellEntry* cell = library_.FindEntry(name);
    if (cell == overview) continue;
    EXPECT_EQ(cell->band, 5) << name;
    EXPECT_EQ(cell->scale, 14000) << name;
    EXPECT_TRUE(overview->extent[0] <= cell->extent[0] && cell->extent[2] <= overview->extent[2] &&
                overview->extent[1] <= cell->extent[1] && cell->extent[3] <= overview->extent[3])
        << name << " lies inside the overview cell";
  }
  ASSERT_TRUE(library_.SaveCatalog());
  const auto saved = FileBytes(folder_->Path() / "cells.cat");
  EXPECT_EQ(saved.size(), 12u + 15 * (4 + 54 + 8));
  ChartLibrary loaded;
  loaded.SetFolder(folder_->Path().string());
  ASSERT_TRUE(loaded.LoadCatalog());
  EXPECT_EQ(loaded.Entries().size(), 15u);
  EXPECT_EQ(loaded.CatalogBytes(), saved);
  ASSERT_TRUE(loaded.SaveCatalog());
  EXPECT_EQ(FileBytes(folder_->Path() / "cells.cat"), saved);
}

// The Chart 1 cells lie near 15 degrees north: a 4 x 4 grid of band-5 cells 3.4 km wide (one
// place empty) inside the band-4 overview. The view is 448 x 280 mm.
TEST_F(ChartLibraryCells, ViewsChooseTheCellsByTheRules) {
  using Names = std::vector<std::string>;
  const Names inner = {"AA4C1XMS", "AA5C1JKL", "AA5C1MOO", "AA5C1QO1", "AA5C1QO2"};
  const Names middleRows = {"AA4C1XMS", "AA5C1HIO", "AA5C1JKL", "AA5C1MOO", "AA5C1NOO",
                            "AA5C1PRS", "AA5C1QO1", "AA5C1QO2", "AA5C1WOO"};
  // At 1:10000 the view holds the four central cells; at 1:20000 the two middle rows. The
  // overview comes first (coarser scale), the detailed cells after it by name.
  EXPECT_EQ(Chosen("AA4C1XMS", 10000), inner);
  EXPECT_EQ(Chosen("AA4C1XMS", 20000), middleRows);
  // At 1:30000 the band-5 cells pass the scale filter but are shown beyond twice their scale,
  // smaller than 600 mm and inside the overview of 1:60000 (< 8 x 14000): thinned.
  EXPECT_EQ(Chosen("AA4C1XMS", 30000), Names{"AA4C1XMS"});
  // Beyond four times their scale and below 100 mm they fail the filter itself.
  EXPECT_EQ(Chosen("AA4C1XMS", 80000), Names{"AA4C1XMS"});
  EXPECT_EQ(Chosen("AA4C1XMS", 200000), Names{"AA4C1XMS"});
  // The overview itself, 15 km wide, is below 30 mm at 1:1000000.
  EXPECT_EQ(Chosen("AA4C1XMS", 1000000), Names{});
  EXPECT_EQ(Chosen("US4MD81M", 30000), Names{"US4MD81M"});
  EXPECT_EQ(Chosen("US4MD81M", 200000), Names{"US4MD81M"});
  // Between the two regions there is nothing.
  EXPECT_EQ(Chosen("AA4C1XMS", 50000, 2e6), Names{});
  // With a draw order of its own the overview goes after the cells that have none.
  library_.FindEntry("AA4C1XMS")->drawOrder = 0;
  EXPECT_EQ(Chosen("AA4C1XMS", 10000),
            (Names{"AA5C1JKL", "AA5C1MOO", "AA5C1QO1", "AA5C1QO2", "AA4C1XMS"}));
}

TEST_F(ChartLibraryCells, OpenedCellsCarryTheClassScalesAndHiddenObjectsOfTheFolder) {
  // Hide the first line and the first point that each cell's key block lists.
  HiddenObjectTable hidden;
  std::map<std::string, std::pair<int32_t, int32_t>> expected;  // cell -> (point, line) references
  for (const char* name : {"US4MD81M", "AA5C1AB1"}) {
    OECFile cell;
    ASSERT_TRUE(cell.Open(folder_->File(std::string(name) + ".oec")));
    OecKeyCounts counts{};
    std::vector<OecKeyEntry> entries;
    ASSERT_TRUE(cell.ReadKeyBlock(counts, entries)) << name;
    ASSERT_GT(counts[0], 0) << name;
    ASSERT_GT(counts[2], 0) << name;
    const OecKeyEntry& point = entries[0];
    const OecKeyEntry& line = entries[static_cast<size_t>(counts[0] + counts[1])];
    HiddenObjectTable::Entry(hidden.points, FeatureKey::FromPacked(point.key)) = {0, 0, 0};
    HiddenObjectTable::Entry(hidden.lines, FeatureKey::FromPacked(line.key)) = {0, 0, 0};
    expected[name] = {point.offset, line.offset};
  }
  ASSERT_TRUE(hidden.Save(folder_->File(kHiddenObjectFileName)));
  constexpr int32_t kDepthArea = 42;
  ObjectScaleTable scales;
  scales.values[{kDepthArea, kOecPrimArea}] = 50000;
  ASSERT_TRUE(scales.Save(folder_->File(ObjectScaleTable::kFileName)));

  for (const auto& [name, references] : expected) {
    OECFile* cell = library_.CellStore().GetCell(name);
    ASSERT_NE(cell, nullptr) << name;
    ASSERT_NE(cell->HiddenFeatures(), nullptr) << name;
    EXPECT_TRUE(cell->HiddenFeatures()->Contains(kOecPrimPoint, references.first)) << name;
    EXPECT_TRUE(cell->HiddenFeatures()->Contains(kOecPrimLine, references.second)) << name;
    // The scale factor at the cell's centre on the ellipsoid: the parallel's radius over a.
    const auto& e = cell->Header().extent;
    double longitude = 0;
    double latitude = 0;
    library_.Projection().Inverse((e[0] + e[2]) / 2, (e[1] + e[3]) / 2, longitude, latitude);
    const double factor = library_.Projection().ParallelRadius(latitude) / library_.Projection().a;
    bool found = false;
    for (const OecDescriptor& descriptor : cell->Descriptors()) {
      if (descriptor.classCode != kDepthArea || descriptor.prim != kOecPrimArea) continue;
      EXPECT_EQ(descriptor.scamin, static_cast<int32_t>(std::lround(50000 * factor))) << name;
      found = true;
    }
    EXPECT_TRUE(found) << name << " has depth areas";
  }
  std::filesystem::remove(folder_->File(kHiddenObjectFileName));
  std::filesystem::remove(folder_->File(ObjectScaleTable::kFileName));
}

}  // namespace

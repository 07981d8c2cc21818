// Renders chart views of real converted cells through render_view into PNGs of the build tree.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/portrayal/converted_cells.h"
#include "tests/portrayal/render_view_runner.h"

namespace {

// Every view in day, dusk and night when TAVRIK_RENDER_ALL_VIEWS is set; otherwise each Chart 1
// view in its own scheme and the whole NOAA cell in day only, which keeps the test short.
bool AllSchemes() { return std::getenv("TAVRIK_RENDER_ALL_VIEWS") != nullptr; }

void ExpectAllRendered(const std::vector<std::string>& arguments) {
  for (const auto& run : TavrikTest::RunRenderViews(arguments)) {
    EXPECT_TRUE(run.ok) << run.arguments << ": " << run.output;
  }
}

TEST(RenderViews, NoaaCellWholeAndAtTheMouthOfTheSevern) {
  const auto cells = TavrikTest::NoaaCells();
  if (cells.empty()) GTEST_SKIP() << "the NOAA cell, the stand-in or the converter's tables are missing";
  std::vector<std::string> runs;
  for (const char* scheme : {"day", "dusk", "night"}) {
    const std::string common = "--data " + cells.string() + " --category all --pixel-size 0.28 --scheme " + scheme;
    runs.push_back(common + " --center -76.46,38.97 --scale 20000 --size 1600x1000 --out " +
                   (TavrikTest::RenderViewsFolder() / (std::string("US4MD81M_20000_") + scheme + ".png")).string());
    // The whole cell (its coverage spans 76.62 to 76.00 W and 38.35 to 39.05 N).
    if (std::string(scheme) != "day" && !AllSchemes()) continue;
    runs.push_back(common + " --center -76.3099,38.70 --scale 80000 --size 2450x3520 --out " +
                   (TavrikTest::RenderViewsFolder() / (std::string("US4MD81M_80000_") + scheme + ".png")).string());
  }
  ExpectAllRendered(runs);
}

}  // namespace

namespace {

// The ECDIS Chart 1 reference views, with the mariner settings they were drawn with, in the three
// colour schemes.
TEST(RenderViews, Chart1ReferenceViews) {
  const auto viewsFile = std::filesystem::path(TAVRIK_SHARED_DATA) / "s52/chart1_views/chart1_views.json";
  if (!std::filesystem::exists(viewsFile)) GTEST_SKIP() << "the Chart 1 views are missing: " << viewsFile;
  const auto cells = TavrikTest::Chart1Cells();
  if (cells.empty()) GTEST_SKIP() << "the Chart 1 cells, the stand-in or the converter's tables are missing";
  std::ifstream in(viewsFile);
  const nlohmann::json views = nlohmann::json::parse(in);
  const auto& mariner = views.at("mariner_settings");
  const std::string settings =
      " --shallow " + std::to_string(mariner.at("shallow_contour_m").get<double>()) + " --safety-contour " +
      std::to_string(mariner.at("safety_contour_m").get<double>()) + " --deep " +
      std::to_string(mariner.at("deep_contour_m").get<double>()) + " --safety-depth " +
      std::to_string(mariner.at("safety_depth_m").get<double>()) +
      " --category all --boundaries symbolized --points paper --pixel-size 0.264583" +
      (mariner.at("data_quality_overlay").get<bool>() ? " --data-quality" : "") +
      (mariner.at("date_dependent_filter").get<std::string>() == "off" ? " --no-date-filter" : "");
  std::vector<std::string> runs;
  for (const auto& view : views.at("views")) {
    const auto centre = view.at("center_lon_lat");
    const auto size = view.at("size_px_at_96dpi");
    for (const char* scheme : {"day", "dusk", "night"}) {
      if (!AllSchemes() && view.at("scheme").get<std::string>() != scheme) continue;
      const auto out = TavrikTest::RenderViewsFolder() / ("chart1_" + std::to_string(view.at("page").get<int>()) + "_" +
                                         view.at("name").get<std::string>() + "_" + scheme + ".png");
      runs.push_back("--data " + cells.string() + " --center " + std::to_string(centre[0].get<double>()) + "," +
                            std::to_string(centre[1].get<double>()) + " --scale " +
                            std::to_string(view.at("scale").get<int>()) + " --size " +
                            std::to_string(size[0].get<int>()) + "x" + std::to_string(size[1].get<int>()) +
                            " --scheme " + scheme + settings + " --out " + out.string());
    }
  }
  ExpectAllRendered(runs);
}

}  // namespace

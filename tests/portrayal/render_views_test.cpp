// Renders chart views of real converted cells through render_view into PNGs of the build tree.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/portrayal/converted_cells.h"

namespace {

std::filesystem::path OutputFolder() {
  const auto folder = std::filesystem::path(TAVRIK_BINARY_DIR) / "render_views";
  std::filesystem::create_directories(folder);
  return folder;
}

std::string RenderView() { return std::string(TAVRIK_BINARY_DIR) + "/tools/render_view/render_view"; }

// Runs render_view with the arguments; its standard output, or "" with `ok` false.
std::string RunRenderView(const std::string& arguments, bool& ok) {
  const std::string command = RenderView() + " " + arguments + " 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ok = false;
    return output;
  }
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  ok = pclose(pipe) == 0;
  return output;
}

TEST(RenderViews, NoaaCellAtTheMouthOfTheSevern) {
  const auto cells = TavrikTest::NoaaCells();
  if (cells.empty()) GTEST_SKIP() << "the NOAA cell, the stand-in or the converter's tables are missing";
  for (const char* scheme : {"day", "dusk", "night"}) {
    bool ok = false;
    const auto out = OutputFolder() / (std::string("US4MD81M_20000_") + scheme + ".png");
    const std::string output = RunRenderView("--data " + cells.string() + " --center -76.46,38.97 --scale 20000 --size 1200x900" +
                                       " --scheme " + scheme + " --out " + out.string() + " --timings",
                                   ok);
    EXPECT_TRUE(ok) << output;
    std::printf("%s", output.c_str());
  }
}

}  // namespace

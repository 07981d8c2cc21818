// The shared real cells converted to chart cells once, into a folder of the build tree that later
// runs reuse: the fourteen ECDIS Chart 1 cells and the NOAA cell US4MD81M with its updates. The
// conversion asks the stand-in chart service for the rules, as the import does.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/s57/converted_cells.h"
#include "tests/s57/s57_test_data.h"
#include "tests/s57/to_oec_support.h"

namespace TavrikTest {

inline const std::vector<std::string>& Chart1CellNames() {
  static const std::vector<std::string> names = {"AA4C1XMS", "AA5C1AB1", "AA5C1AB2", "AA5C1CDE", "AA5C1FOO",
                                                 "AA5C1HIO", "AA5C1JKL", "AA5C1MNS", "AA5C1MOO", "AA5C1NOO",
                                                 "AA5C1PRS", "AA5C1QO1", "AA5C1QO2", "AA5C1WOO"};
  return names;
}

// The folder `name` under the build tree's converted cells, holding the given cells; empty when
// the shared data, the stand-in or the converter's tables are missing.
inline std::filesystem::path ConvertedCells(const std::string& name, const std::vector<std::pair<std::filesystem::path, std::string>>& cells) {
  const std::filesystem::path folder = std::filesystem::path(TAVRIK_BINARY_DIR) / "converted_cells" / name;
  bool complete = true;
  for (const auto& [source, cell] : cells) complete = complete && std::filesystem::exists(folder / (cell + ".oec"));
  if (complete) return folder;
  for (const auto& [source, cell] : cells) {
    if (!std::filesystem::exists(source)) return {};
  }
  std::filesystem::create_directories(folder);
  ConverterGlobals globals;
  if (!globals.Ready() || !ConvertCellsWithStandin(cells, folder)) return {};
  for (const auto& [source, cell] : cells) {
    if (!std::filesystem::exists(folder / (cell + ".oec"))) return {};
  }
  return folder;
}

inline std::filesystem::path Chart1Cells() {
  std::vector<std::pair<std::filesystem::path, std::string>> cells;
  for (const auto& name : Chart1CellNames()) cells.emplace_back(SharedS57("ecdis_chart1/ENC_ROOT/" + name + ".000"), name);
  return ConvertedCells("chart1", cells);
}

inline std::filesystem::path NoaaCells() { return ConvertedCells("noaa", {{NoaaCell(), "US4MD81M"}}); }

}  // namespace TavrikTest

// The shared real cells converted to chart cells once, into a folder of the build tree that later
// runs reuse: the fourteen ECDIS Chart 1 cells and the NOAA cell US4MD81M with its updates. The
// conversion asks the stand-in chart service for the rules, as the import does.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "net/raw_http.h"
#include "net/request_cipher.h"
#include "s57/chart_rule_request.h"
#include "s57/s57_reader.h"
#include "s57/to_oec.h"
#include "tests/net/standin_process.h"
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
  Tavrik::Testing::StandinProcess standin;
  if (!globals.Ready() || !standin.Started()) return {};
  Tavrik::InitRequestCipher();
  Tavrik::g_chartServiceHost = "127.0.0.1";
  Tavrik::g_chartServicePort = standin.Port();
  Tavrik::RawHttp client;
  client.sendTimeout = 30;
  client.receiveTimeout = 30;
  client.firstAnswerTimeout = 120;
  for (const auto& [source, cell] : cells) {
    Tavrik::S57Reader reader(&Tavrik::g_dictionary, 0);
    Tavrik::ToOEC converter(false);
    const std::string temporary = (folder / (cell + ".part")).string();
    if (reader.ReadCell(source.string(), true) &&
        converter.BuildFeatures(reader, 1, client, "workspace", "tester", 0x5EEDull) &&
        converter.WriteOEC(temporary)) {
      std::filesystem::rename(temporary, folder / (cell + ".oec"));
    }
  }
  Tavrik::g_chartServicePort = Tavrik::kDefaultChartServicePort;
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

// Where the tests find the shared real S-57 cells, and temporary folders for fixtures.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

namespace TavrikTest {

inline std::filesystem::path SharedS57(const std::string& relative) {
  return std::filesystem::path(TAVRIK_SHARED_DATA) / "s57" / relative;
}

inline std::filesystem::path NoaaCell(const std::string& extension = "000") {
  return SharedS57("noaa_US4MD81M/US4MD81M." + extension);
}

using Tavrik::test::TempFolder;

// The validation cells that GDAL reads and we refuse on purpose, by test name and reading: how
// our refusal's text begins. AA400004 holds one feature record fewer than its DSSI declares;
// AA500009's update has edition 0 and so cancels the cell.
inline std::string RefusalByDesign(const std::string& cellName, bool withUpdates) {
  if (cellName == "s58_AA400004_ENC_ROOT_AA400004") return "AA400004.000：DSSI字段声明了40个要素记录";
  if (cellName == "s58_AA500009_ENC_ROOT_AA500009" && withUpdates) return "AA500009.001：该更新取消了此海图";
  return "";
}

}  // namespace TavrikTest

#define TAVRIK_REQUIRE_FILE(path)                                        \
  do {                                                                   \
    if (!std::filesystem::exists(path)) {                                \
      GTEST_SKIP() << "shared S-57 data missing: " << (path);            \
    }                                                                    \
  } while (false)

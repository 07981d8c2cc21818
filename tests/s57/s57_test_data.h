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

}  // namespace TavrikTest

#define TAVRIK_REQUIRE_FILE(path)                                        \
  do {                                                                   \
    if (!std::filesystem::exists(path)) {                                \
      GTEST_SKIP() << "shared S-57 data missing: " << (path);            \
    }                                                                    \
  } while (false)

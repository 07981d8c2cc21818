// Where the tests find the shared real S-57 cells, and temporary folders for fixtures.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace TavrikTest {

inline std::filesystem::path SharedS57(const std::string& relative) {
  return std::filesystem::path(TAVRIK_SHARED_DATA) / "s57" / relative;
}

inline std::filesystem::path NoaaCell(const std::string& extension = "000") {
  return SharedS57("noaa_US4MD81M/US4MD81M." + extension);
}

// A folder of its own for one test, removed with the object.
class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("tavrik_s57_" + std::to_string(random()) + "_" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace TavrikTest

#define TAVRIK_REQUIRE_FILE(path)                                        \
  do {                                                                   \
    if (!std::filesystem::exists(path)) {                                \
      GTEST_SKIP() << "shared S-57 data missing: " << (path);            \
    }                                                                    \
  } while (false)

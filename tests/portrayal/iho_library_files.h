// Where the portrayal tests find the IHO presentation library in its DAI form (in the shared data,
// which may lack it) and the library builder's own files (beside its sources).
#pragma once

#include <filesystem>

namespace TavrikTest {

inline std::filesystem::path IhoLibraryFile() {
    return std::filesystem::path(TAVRIK_SHARED_DATA) / "s52/iho_preslib_4.0/PresLib_e4.0.0.dai";
}

inline std::filesystem::path LibraryBuilderFolder() {
    return std::filesystem::path(TAVRIK_SOURCE_DIR) / "tools/pslb_builder";
}

}  // namespace TavrikTest

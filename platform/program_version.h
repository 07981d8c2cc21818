// The running program's version text, "major.minor.build.revision". The build names it
// (TAVRIK_FILE_VERSION in CMake) and it is compiled into the executable, which makes it part of
// the file the way a version resource would be.
#pragma once

#include <string>

namespace Tavrik {

std::string GetFileVersionString();

}  // namespace Tavrik

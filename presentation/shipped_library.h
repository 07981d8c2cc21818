// Where the program's presentation library comes from: the container embedded in the program as
// the resource IDR_TAVRIK_PSLB, or, when the program holds none, a container file.
#pragma once

#include <string>

namespace Tavrik {

class PresentationLibrary;

// The file read when the program has no embedded container.
inline constexpr const char* kPresentationLibraryFile = "tavrik.pslb";

// Loads `library` from the embedded container, else from the container file at `fallbackPath`.
// False when neither is there or the one found does not load.
bool LoadShippedPresentationLibrary(PresentationLibrary& library,
                                    const std::string& fallbackPath = kPresentationLibraryFile);

}  // namespace Tavrik

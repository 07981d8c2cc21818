// The program's own tables as the benchmark programs load them before their timed loops: the
// embedded S-57 dictionary into g_dictionary and the shipped presentation library.
#pragma once

#include "core/reader.h"
#include "platform/resources.h"
#include "presentation/presentation_library.h"
#include "presentation/shipped_library.h"
#include "store/s57_dictionary.h"

#include <string>

namespace Tavrik::Bench {

// Loads both, `library` becoming g_presentationLibrary; empty, or which of them is not embedded.
inline std::string LoadEmbeddedTables(PresentationLibrary& library)
{
    const auto bytes = FindResource("IDR_TAVRIK_DICT");
    MemReader dictionary(bytes);
    if (bytes.empty() || !g_dictionary.Load(&dictionary)) return "the dictionary is not embedded";
    if (!LoadShippedPresentationLibrary(library)) return "the presentation library is not embedded";
    g_presentationLibrary = &library;
    return {};
}

}  // namespace Tavrik::Bench

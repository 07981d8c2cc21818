// Stored instruction lists and both instruction text forms on arbitrary bytes: stored lists come
// from imported cells and the chart service, SYMINS texts from chart attributes. Reading must stay
// in bounds, and a list read once must store and read back to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "presentation/inst_list.h"
#include "presentation/instruction_text.h"
#include "presentation/presentation_library.h"
#include "presentation/shipped_library.h"

namespace {

// Instruction texts and stored lists are a few hundred bytes; the look-up table file that seeds
// this target is far larger, and only its beginning is worth mutating.
constexpr std::size_t kMaxInputBytes = 4096;

const Tavrik::PresentationLibrary* Library() {
    static Tavrik::PresentationLibrary library;
    static const bool loaded = Tavrik::LoadShippedPresentationLibrary(library);
    if (loaded) {
        Tavrik::g_presentationLibrary = &library;
    }
    return loaded ? &library : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Tavrik::PresentationLibrary* library = Library();
    size = std::min(size, kMaxInputBytes);

    Tavrik::InstList list;
    if (Tavrik::ReadStoredInstList(list, data, size, library)) {
        std::vector<std::uint8_t> once;
        Tavrik::WriteInstList(list, once, library);
        Tavrik::InstList again;
        if (!Tavrik::ReadStoredInstList(again, once.data(), once.size(), library)) {
            std::abort();
        }
        std::vector<std::uint8_t> twice;
        Tavrik::WriteInstList(again, twice, library);
        if (once != twice) {
            std::abort();
        }
    }

    const std::string text(reinterpret_cast<const char*>(data), size);
    Tavrik::InstList parsed;
    Tavrik::ParseInstructions(text, parsed);
    Tavrik::ParseSyminsInstructions(text, parsed);
    return 0;
}

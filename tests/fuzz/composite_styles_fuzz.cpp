// The composite style lists on any configuration text: the first byte picks the kind, the rest is
// the JSON. A failed parse changes nothing; a successful one leaves every name mapped to a style
// of the list and only the instructions that the kind keeps.
#include <cstdint>
#include <string>

#include "editing/composite_style_list.h"
#include "presentation/presentation_library.h"
#include "presentation/shipped_library.h"

namespace {

bool LibraryLoaded()
{
    static Tavrik::PresentationLibrary library;
    static const bool loaded = [] {
        const bool ok = Tavrik::LoadShippedPresentationLibrary(library);
        if (ok) Tavrik::g_presentationLibrary = &library;
        return ok;
    }();
    return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    LibraryLoaded();
    CompositeStyleList list(static_cast<std::uint8_t>(data[0] % 5));
    list.ParseJson(R"json([{"name":"before","inst":"LS(SOLD,1,CHRED);AC(CHYLW)"}])json");
    const std::size_t before = list.entries.size();
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (!list.ParseJson(text)) {
        if (list.entries.size() != before) __builtin_trap();
        return 0;
    }
    for (const auto& [name, style] : list.byName) {
        bool listed = false;
        for (const auto& entry : list.entries) listed = listed || entry.get() == style;
        if (!listed || style->name != name) __builtin_trap();
    }
    for (const auto& entry : list.entries) {
        if (list.Find(entry->name) == nullptr) __builtin_trap();
        for (const auto& instruction : entry->instructions) {
            if (!CompositeStyleList::KeepsInstruction(list.kind, instruction->type)) __builtin_trap();
        }
    }
    return 0;
}

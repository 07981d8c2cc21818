// Reference look-ups against the loaded presentation library.
#include "presentation/library_refs.h"

#include <cstdint>
#include <limits>

#include "presentation/presentation_library.h"

namespace Tavrik {
namespace {

const Symbols& Table(const PresentationLibrary& library, LibraryTable table) noexcept {
    switch (table) {
        case LibraryTable::kLinestyles: return library.GetLinestyles();
        case LibraryTable::kPatterns: return library.GetPatterns();
        case LibraryTable::kSymbols: break;
    }
    return library.GetSymbols();
}

// Instructions hold int16 indices; an entry beyond that range cannot be referred to.
std::int16_t ToReference(std::int32_t index) noexcept {
    if (index < 0 || index > std::numeric_limits<std::int16_t>::max()) {
        return -1;
    }
    return static_cast<std::int16_t>(index);
}

// The stored index as the unsigned 16-bit number that names a table position.
std::int32_t ToPosition(std::int16_t index) noexcept { return static_cast<std::uint16_t>(index); }

}  // namespace

std::int16_t ColorIndexOf(const PresentationLibrary* library, const std::string& name) {
    return library != nullptr ? ToReference(library->GetColorTable().IndexOf(name)) : -1;
}

std::int16_t ItemIndexOf(const PresentationLibrary* library, LibraryTable table, const std::string& name) {
    return library != nullptr ? ToReference(Table(*library, table).IndexOf(name)) : -1;
}

const std::string* ColorNameAt(const PresentationLibrary* library, std::int16_t index) {
    if (library == nullptr) {
        return nullptr;
    }
    const ColorTable& colors = library->GetColorTable();
    const std::int32_t position = ToPosition(index);
    return position < colors.Count() ? &colors.NameAt(position) : nullptr;
}

const std::string* ItemNameAt(const PresentationLibrary* library, LibraryTable table, std::int16_t index) {
    if (library == nullptr) {
        return nullptr;
    }
    const Symbol* entry = Table(*library, table).At(ToPosition(index));
    return entry != nullptr ? &entry->Name() : nullptr;
}

}  // namespace Tavrik

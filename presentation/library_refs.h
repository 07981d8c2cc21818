// Name <-> index look-ups of the references that instructions hold (colours, symbols, line
// styles, patterns) against one loaded presentation library. Instructions keep int16 indices;
// the stored and text forms name the entries. A missing library resolves nothing.
#pragma once

#include <cstdint>
#include <string>

namespace Tavrik {

class PresentationLibrary;

// The three item tables of the library that instructions refer to.
enum class LibraryTable { kSymbols, kLinestyles, kPatterns };

// Position of a colour token in the colour table; -1 when unknown (exact, case-sensitive) or when
// the position does not fit an int16.
std::int16_t ColorIndexOf(const PresentationLibrary* library, const std::string& name);

// Position of a named entry in one item table; -1 as for colours.
std::int16_t ItemIndexOf(const PresentationLibrary* library, LibraryTable table, const std::string& name);

// The name stored for a reference: the entry at `index` taken as unsigned 16-bit, or null when
// that is not a position of the table (so -1 is written as the empty name).
const std::string* ColorNameAt(const PresentationLibrary* library, std::int16_t index);
const std::string* ItemNameAt(const PresentationLibrary* library, LibraryTable table, std::int16_t index);

}  // namespace Tavrik

// The few questions the S-57 reader and feature model ask of the S-57 dictionary, in one place:
// an attribute's code from its acronym and a class's kind from its code. A null dictionary knows
// nothing.
#pragma once

#include <cstdint>
#include <string_view>

namespace Tavrik {

class S57Dictionary;

// Kind of a class that the dictionary does not know.
inline constexpr int kUnknownClassKind = -1;

// The attribute code of an acronym, 0 when the dictionary is null or lacks it.
int32_t AttributeCodeOf(const S57Dictionary* dictionary, std::string_view acronym);

// The class kind (0 geographic, 1 meta, 2 collection, 3 cartographic) of an object class code,
// kUnknownClassKind when the dictionary is null or lacks it.
int ClassKindOf(const S57Dictionary* dictionary, int32_t objectClass);

}  // namespace Tavrik

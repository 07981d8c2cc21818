// The dictionary stream the program loads: "DIC", a zero byte, the int32 version, the class and
// attribute counts, then one length-prefixed record per class and per attribute, each with
// exactly one translation, locale "zh_CN".
#pragma once

#include <cstdint>
#include <vector>

#include "tools/dict_builder/dictionary_entry.h"

namespace Tavrik::DictBuilder {

// The version the program's dictionary carries, written as a decimal date.
inline constexpr std::int32_t kDictionaryVersion = 20170405;

// The group byte: 8 for the classes and attributes of the registers beyond the S-57 catalogue
// (codes from 17000 up), 9 for the catalogue's own.
inline constexpr std::int32_t kFirstExtensionCode = 17000;
inline constexpr std::uint8_t kExtensionGroup = 8;
inline constexpr std::uint8_t kCatalogueGroup = 9;

// The stream of `entries` in their order. Throws std::runtime_error when a string is too long
// for its 16-bit length.
std::vector<std::uint8_t> EncodeDictionary(std::int32_t version, const DictionaryEntries& entries);

}  // namespace Tavrik::DictBuilder

// The builder's own tab-separated tables in the repository: the classes and attributes the S-57
// catalogue files lack, and the Chinese name of every class and attribute. Lines beginning
// with '#' and empty lines are comments. The first column is "C" for a class, "A" for an
// attribute.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "tools/dict_builder/dictionary_entry.h"

namespace Tavrik::DictBuilder {

// Code, acronym, English name, then the kind of a class or the attribute class and value type
// of an attribute. Appends to `out`; throws std::runtime_error on a malformed row.
void ReadExtraDefinitions(const std::string& path, DictionaryEntries& out);

// A row of the name table: the acronym it is written for and the name.
struct LocalName {
    std::string acronym;
    std::string name;
};
// Keyed by table letter and code.
using LocalNameTable = std::map<std::pair<char, std::int32_t>, LocalName>;

// Code, acronym, name. Throws std::runtime_error on a malformed or repeated row.
LocalNameTable ReadLocalNames(const std::string& path);

}  // namespace Tavrik::DictBuilder

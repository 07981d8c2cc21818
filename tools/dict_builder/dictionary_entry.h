// One class or attribute as the dictionary builder assembles it from its sources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tavrik::DictBuilder {

struct DictionaryEntry {
    std::int32_t code = 0;
    // Class kind, or the attribute class of an attribute.
    std::uint8_t kind = 0;
    // Value type; attributes only.
    std::uint8_t valueType = 0;
    std::string acronym;
    std::string name;       // English
    std::string localName;  // zh_CN
};

struct DictionaryEntries {
    std::vector<DictionaryEntry> classes;
    std::vector<DictionaryEntry> attributes;
};

}  // namespace Tavrik::DictBuilder

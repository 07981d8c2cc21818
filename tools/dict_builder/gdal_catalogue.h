// Reads the S-57 object catalogue from GDAL's data files s57objectclasses.csv and
// s57attributes.csv: code, acronym, English name, and the class kind or the attribute class and
// value type. The files also carry other registers (inland, military) and placeholder rows;
// only the codes the caller's ranges name are taken.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/dict_builder/dictionary_entry.h"

namespace Tavrik::DictBuilder {

struct CodeRange {
    std::int32_t first;
    std::int32_t last;
};

// Splits one CSV line (fields separated by commas, optionally quoted with doubled quotes inside).
std::vector<std::string> SplitCsvLine(const std::string& line);

// Appends the classes (attributes) of `path` whose codes lie in one of `ranges`. Throws
// std::runtime_error on an unreadable file or a row it cannot interpret.
void ReadGdalClasses(const std::string& path, std::span<const CodeRange> ranges, std::vector<DictionaryEntry>& out);
void ReadGdalAttributes(const std::string& path, std::span<const CodeRange> ranges,
                        std::vector<DictionaryEntry>& out);

}  // namespace Tavrik::DictBuilder

// The object classes of the dictionary as the filter and display-scale dialogs list them, and
// their keyword search.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ClassListRow {
    std::int32_t code = 0;
    std::string acronym;  // UTF-8
    std::string chinese;  // the "zh_CN" description, empty when none
};

// Every class of the dictionary in its stored order.
std::vector<ClassListRow> DictionaryClassRows();

// The classes whose acronym holds the keyword (ASCII letters compared upper-cased), or else whose
// Chinese description holds the upper-cased keyword as stored; an empty keyword matches all.
// In the order the dialogs show them: each match is inserted at the top, so the last comes first.
std::vector<ClassListRow> ClassRowsMatching(const std::string& keywordUtf8);

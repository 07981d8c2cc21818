// The class list of the filter and display-scale dialogs; see class_list.h.
#include "editing/class_list.h"

#include "editing/object_filter.h"
#include "store/s57_dictionary.h"

// Builds the dialogs' rows from the global dictionary and searches them; each search makes the
// full row list anew, filters it and moves the matches out, so nothing is cached between calls.
std::vector<ClassListRow> DictionaryClassRows()
{
    std::vector<ClassListRow> rows;
    for (const auto& definition : Tavrik::g_dictionary.Classes()) {
        const auto chinese = definition->names.find("zh_CN");
        rows.push_back({definition->code, definition->acronym,
                        chinese != definition->names.end() ? chinese->second : std::string()});
    }
    return rows;
}

std::vector<ClassListRow> ClassRowsMatching(const std::string& keywordUtf8)
{
    const std::string keyword = UpperAscii(keywordUtf8);
    std::vector<ClassListRow> matches;
    for (ClassListRow& row : DictionaryClassRows()) {
        const bool inAcronym = UpperAscii(row.acronym).find(keyword) != std::string::npos;
        // Only the keyword is upper-cased here, so small ASCII letters in the stored description
        // do not match typed ones.
        const bool inChinese = !row.chinese.empty() && row.chinese.find(keyword) != std::string::npos;
        if (inAcronym || inChinese) matches.push_back(std::move(row));
    }
    return {matches.rbegin(), matches.rend()};
}

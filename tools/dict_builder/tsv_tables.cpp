// Readers of the builder's tab-separated tables.
#include "tools/dict_builder/tsv_tables.h"

#include <stdexcept>
#include <vector>

#include "tools/dict_builder/source_text.h"

namespace Tavrik::DictBuilder {
namespace {

// Highest stored values of the class kind, attribute class and value type.
constexpr std::int32_t kMaxClassKind = 3;
constexpr std::int32_t kMaxAttributeClass = 2;
constexpr std::int32_t kMaxValueType = 5;

// `where` is the path and line number that begin every error message about the row.
struct Row {
    std::string where;
    std::vector<std::string> fields;
};

// The non-comment rows of `path`, split at tabs.
std::vector<Row> ReadRows(const std::string& path)
{
    std::vector<Row> rows;
    const std::vector<std::string> lines = ReadLines(path);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty() || line.front() == '#') continue;
        // Skipped lines count too, so the number is the line's place in the file, from 1.
        Row row{path + ":" + std::to_string(i + 1), {}};
        std::size_t start = 0;
        for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
            row.fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        // What follows the last tab is a field even when empty: "C\t5\t" gives "C", "5" and "". A
        // row therefore has at least one field, which IsClassRow relies on when it calls front().
        row.fields.push_back(line.substr(start));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The range is checked before the value is narrowed to a byte; otherwise 256 would be stored as 0.
std::uint8_t SmallValue(const std::string& text, std::int32_t max, const std::string& where)
{
    const std::int32_t value = ParseInt32(text, where);
    if (value < 0 || value > max) throw std::runtime_error(where + ": value out of range: " + text);
    return static_cast<std::uint8_t>(value);
}

bool IsClassRow(const Row& row)
{
    if (row.fields.front() == "C") return true;
    if (row.fields.front() == "A") return false;
    throw std::runtime_error(row.where + ": table must be C or A");
}

}  // namespace

// Repeated codes are not looked for here. The rows join the entries already read from GDAL's
// files, and SortAndCheck in main.cpp later refuses a code or acronym found twice. When a row
// throws, the rows before it have already been appended.
void ReadExtraDefinitions(const std::string& path, DictionaryEntries& out)
{
    constexpr std::size_t kClassFields = 5;
    constexpr std::size_t kAttributeFields = 6;
    for (const Row& row : ReadRows(path)) {
        const bool isClass = IsClassRow(row);
        // The count must match exactly, which also keeps the indexing below within the row. A
        // class row with a tab after its kind has six fields and is refused.
        if (row.fields.size() != (isClass ? kClassFields : kAttributeFields))
            throw std::runtime_error(row.where + ": wrong number of fields");
        DictionaryEntry entry;
        entry.code = ParseInt32(row.fields[1], row.where);
        entry.acronym = row.fields[2];
        entry.name = row.fields[3];
        entry.kind = SmallValue(row.fields[4], isClass ? kMaxClassKind : kMaxAttributeClass, row.where);
        // Class rows have no sixth field, so their valueType stays as DictionaryEntry initialises
        // it.
        if (!isClass) entry.valueType = SmallValue(row.fields[5], kMaxValueType, row.where);
        (isClass ? out.classes : out.attributes).push_back(std::move(entry));
    }
}

LocalNameTable ReadLocalNames(const std::string& path)
{
    constexpr std::size_t kFields = 4;
    LocalNameTable table;
    for (const Row& row : ReadRows(path)) {
        if (row.fields.size() != kFields || row.fields[3].empty())
            throw std::runtime_error(row.where + ": expected table, code, acronym and a name");
        const char letter = IsClassRow(row) ? 'C' : 'A';
        const std::int32_t code = ParseInt32(row.fields[1], row.where);
        // The letter is part of the key, so class 5 and attribute 5 can both stand in the table,
        // while a second "C 5" fails to insert and throws. The acronym is only stored here;
        // AttachNames compares it with the dictionary's.
        if (!table.emplace(std::pair{letter, code}, LocalName{row.fields[2], row.fields[3]}).second)
            throw std::runtime_error(row.where + ": repeated row");
    }
    return table;
}

}  // namespace Tavrik::DictBuilder

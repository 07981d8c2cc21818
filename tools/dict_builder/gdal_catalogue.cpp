// GDAL's S-57 catalogue files. Their first line names the columns; the columns used here are
// found by name so that a reordered file still reads.
#include "tools/dict_builder/gdal_catalogue.h"

#include <algorithm>
#include <stdexcept>

#include "tools/dict_builder/source_text.h"

namespace Tavrik::DictBuilder {
namespace {

struct Column {
    const char* title;
    std::size_t index = 0;
};

// Locates every column of `columns` in the header line; throws when one is missing.
void FindColumns(const std::string& path, const std::vector<std::string>& lines, std::span<Column> columns)
{
    if (lines.empty()) throw std::runtime_error(path + ": empty");
    const std::vector<std::string> header = SplitCsvLine(lines.front());
    for (Column& column : columns) {
        const auto found = std::find(header.begin(), header.end(), column.title);
        if (found == header.end()) throw std::runtime_error(path + ": no column " + column.title);
        column.index = static_cast<std::size_t>(found - header.begin());
    }
}

bool InRanges(std::int32_t code, std::span<const CodeRange> ranges)
{
    return std::any_of(ranges.begin(), ranges.end(),
                       [code](const CodeRange& range) { return code >= range.first && code <= range.last; });
}

// The position of the one-letter `field` in `letters`, which lists the codes' letters in the order of their
// stored values.
std::uint8_t LetterValue(const std::string& field, const std::string& letters, const std::string& where)
{
    const auto index = field.size() == 1 ? letters.find(field.front()) : std::string::npos;
    if (index == std::string::npos) throw std::runtime_error(where + ": unknown letter \"" + field + "\"");
    return static_cast<std::uint8_t>(index);
}

// Geographic, meta, collection, cartographic.
constexpr const char* kClassKindLetters = "GMC$";
// Enumerated, list, float, integer, coded string, free text.
constexpr const char* kValueTypeLetters = "ELFIAS";
// Feature, national, spatial.
constexpr const char* kAttributeClassLetters = "FNS";

// The attributes of the cartographic objects ("$") are feature attributes of those objects.
std::uint8_t AttributeClassValue(const std::string& field, const std::string& where)
{
    if (field == "$") return 0;
    return LetterValue(field, kAttributeClassLetters, where);
}

// Appends an entry for each row of `path` whose code lies in `ranges`. `columns` name the code,
// the acronym and the English name first; `fillTypes` sets the type bytes from the row's fields
// (in `columns` order).
template <typename FillTypes>
void ReadRows(const std::string& path, std::span<const CodeRange> ranges, std::span<Column> columns,
              std::vector<DictionaryEntry>& out, FillTypes fillTypes)
{
    const std::vector<std::string> lines = ReadLines(path);
    FindColumns(path, lines, columns);
    for (std::size_t row = 1; row < lines.size(); ++row) {
        if (lines[row].empty()) continue;
        const std::vector<std::string> fields = SplitCsvLine(lines[row]);
        const std::string where = path + ":" + std::to_string(row + 1);
        // Comment rows carry the code 0, which lies in no range, and may lack the other fields.
        const std::size_t codeIndex = columns.front().index;
        if (codeIndex >= fields.size()) throw std::runtime_error(where + ": no code");
        const std::int32_t code = ParseInt32(fields[codeIndex], where);
        if (!InRanges(code, ranges)) continue;
        std::vector<std::string> picked;
        for (const Column& column : columns) {
            if (column.index >= fields.size()) throw std::runtime_error(where + ": too few fields");
            picked.push_back(fields[column.index]);
        }
        DictionaryEntry entry;
        entry.code = code;
        entry.acronym = picked[1];
        entry.name = CleanLatin1(picked[2]);
        fillTypes(entry, picked, where);
        out.push_back(std::move(entry));
    }
}

}  // namespace

std::vector<std::string> SplitCsvLine(const std::string& line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"') {
                fields.back().push_back(c);
            } else if (i + 1 < line.size() && line[i + 1] == '"') {
                fields.back().push_back('"');
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back().push_back(c);
        }
    }
    return fields;
}

void ReadGdalClasses(const std::string& path, std::span<const CodeRange> ranges, std::vector<DictionaryEntry>& out)
{
    Column columns[] = {{"Code"}, {"Acronym"}, {"ObjectClass"}, {"Class"}};
    ReadRows(path, ranges, columns, out,
             [](DictionaryEntry& entry, const std::vector<std::string>& fields, const std::string& where) {
                 entry.kind = LetterValue(fields[3], kClassKindLetters, where);
             });
}

void ReadGdalAttributes(const std::string& path, std::span<const CodeRange> ranges,
                        std::vector<DictionaryEntry>& out)
{
    Column columns[] = {{"Code"}, {"Acronym"}, {"Attribute"}, {"Class"}, {"Attributetype"}};
    ReadRows(path, ranges, columns, out,
             [](DictionaryEntry& entry, const std::vector<std::string>& fields, const std::string& where) {
                 entry.kind = AttributeClassValue(fields[3], where);
                 entry.valueType = LetterValue(fields[4], kValueTypeLetters, where);
             });
}

}  // namespace Tavrik::DictBuilder

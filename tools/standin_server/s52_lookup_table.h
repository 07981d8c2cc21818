// The S-52 look-up tables of the chart service, read from the look-up section of a
// chartsymbols.xml file: per table (simplified and paper-chart points, lines, symbolized and
// plain area boundaries) the entries of every object class with their attribute conditions,
// instruction text, display priority, radar flag, display category and viewing group.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tavrik {
class S57Dictionary;
}

namespace Tavrik::Standin {

enum class LookupTableKind : std::uint8_t { SimplifiedPoints, PaperPoints, Lines, SymbolizedAreas, PlainAreas };
inline constexpr std::size_t kLookupTableCount = 5;

struct LookupEntry {
    int id = 0;                       // position in the file, unique per entry
    std::string objectClass;          // acronym, "######" for the fallback
    std::vector<std::string> conditions;  // acronym (6 characters) followed by the wanted value
    std::string instruction;          // S-52 instruction text
    std::uint8_t displayPriority = 0;
    std::uint8_t radarFlag = 0;       // 'O' over radar, 'S' suppressed
    std::uint8_t displayCategory = 0;  // 1 base, 2 standard, 3 other, 4 mariner's
    std::int32_t viewingGroup = 0;
};

// A feature's attributes by acronym.
using FeatureAttributes = std::map<std::string, std::string>;

class LookupTables {
public:
    // The class of the S-52 fallback entries, chosen for classes a table does not know.
    static constexpr const char* kFallbackClass = "######";

    // False when the file cannot be read or holds no look-up entries.
    bool Load(const std::string& chartSymbolsPath);

    // The entry S-52 look-up matching chooses for a feature: among the class's entries whose
    // conditions all match, the one with most conditions (the first of equals); else the
    // class's entry without conditions; else the table's fallback. Null when even that is missing.
    const LookupEntry* Find(LookupTableKind table, const std::string& objectClass, const FeatureAttributes& attributes,
                            const S57Dictionary& dictionary) const;

    std::size_t EntryCount() const noexcept { return entryCount_; }

    template <typename Visit>
    void ForEachEntry(Visit visit) const {
        for (const ClassEntries& table : tables_)
            for (const auto& [objectClass, entries] : table)
                for (const LookupEntry& entry : entries) visit(entry);
    }

private:
    friend struct LookupParser;
    using ClassEntries = std::unordered_map<std::string, std::vector<LookupEntry>>;
    ClassEntries tables_[kLookupTableCount];
    std::size_t entryCount_ = 0;
};

// Whether one condition holds for the feature's attributes: a blank value asks for the
// attribute with any value, "?" for its absence, anything else for that value (numbers compared
// as numbers, lists as written).
bool ConditionHolds(const std::string& condition, const FeatureAttributes& attributes, const S57Dictionary& dictionary);

}  // namespace Tavrik::Standin

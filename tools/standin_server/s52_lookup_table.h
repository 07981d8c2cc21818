// The S-52 look-up tables of the chart service, read from the look-up section of a
// chartsymbols.xml file or from an IHO library's DAI file: per table (simplified and paper-chart points, lines, symbolized and
// plain area boundaries) the entries of every object class with their attribute conditions,
// instruction text, display priority, radar flag, display category and viewing group.
#pragma once

#include <cstdint>
#include <functional>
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
    int id = 0;                       // unique per entry, in load order
    int fileId = 0;                   // the file's own id; its corrections repeat an earlier one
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

    // Reads the look-up section of a chartsymbols.xml file, or the look-up modules of an IHO
    // library in its DAI exchange form (a path ending in ".dai"). False when the file cannot be
    // read or holds no look-up entries. The entries of a chartsymbols.xml file that S-52 4.0
    // gives otherwise, in ways a mariner would misread, are read as S-52 4.0 has them, and so are
    // the display categories and viewing groups of all its entries.
    bool Load(const std::string& path);

    // Which entries the service can answer in full; the others are passed over by Find.
    using EntryUsable = std::function<bool(const LookupEntry&)>;

    // The entry S-52 look-up matching chooses for a feature: among the class's usable entries
    // whose conditions all match, the one with most conditions (the first of equals); else the
    // class's usable entry without conditions; else the table's fallback. Null when even that is
    // missing.
    const LookupEntry* Find(LookupTableKind table, const std::string& objectClass, const FeatureAttributes& attributes,
                            const S57Dictionary& dictionary, const EntryUsable& usable = {}) const;

    std::size_t EntryCount() const noexcept { return entryCount_; }

    template <typename Visit>
    void ForEachEntry(Visit visit) const {
        for (const ClassEntries& table : tables_)
            for (const auto& [objectClass, entries] : table)
                for (const LookupEntry& entry : entries) visit(entry);
    }

    // visit(table, objectClass, entries) for the entries of every class of every table.
    template <typename Visit>
    void ForEachClass(Visit visit) const {
        for (std::size_t table = 0; table < kLookupTableCount; ++table)
            for (const auto& [objectClass, entries] : tables_[table])
                visit(static_cast<LookupTableKind>(table), objectClass, entries);
    }

private:
    friend struct LookupParser;
    void Add(LookupTableKind kind, LookupEntry entry);
    bool LoadXml(const std::string& path);
    bool LoadDai(const std::string& path);
    void ApplyClassOverrides();
    void ApplyCategoryCorrections();
    void ApplyEntryCorrections();

    using ClassEntries = std::unordered_map<std::string, std::vector<LookupEntry>>;
    ClassEntries tables_[kLookupTableCount];
    std::size_t entryCount_ = 0;
    int nextId_ = 0;
};

// Whether one condition holds for the feature's attributes: a blank value asks for the
// attribute with any value, "?" for its absence, anything else for that value (numbers compared
// as numbers, lists as written).
bool ConditionHolds(const std::string& condition, const FeatureAttributes& attributes, const S57Dictionary& dictionary);

}  // namespace Tavrik::Standin

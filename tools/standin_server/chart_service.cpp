// Choosing and encoding the presentation rules of the stand-in chart service.
#include "tools/standin_server/chart_service.h"

#include "core/compression.h"
#include "presentation/inst_list.h"
#include "presentation/instruction_text.h"
#include "presentation/presentation_library.h"
#include "tools/standin_server/request_field.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>

namespace Tavrik::Standin {

namespace {

constexpr std::size_t kListLengthBytes = 4;

// True when every name the instruction refers to was found in the library.
bool ReferencesKnown(const InstBS& instruction) {
    switch (instruction.type) {
    case kInstTX:
    case kInstTE: {
        const auto& text = static_cast<const InstTX&>(instruction);
        return text.color >= 0 && (!text.hasHalo || text.haloColor >= 0);
    }
    case kInstSY:
    case kInstSYA:
    case kInstSYD: return static_cast<const InstSY&>(instruction).symbol >= 0;
    case kInstSYS:
        for (const std::int16_t symbol : static_cast<const InstSYS&>(instruction).symbols)
            if (symbol < 0) return false;
        return true;
    case kInstSEC: return static_cast<const InstSEC&>(instruction).color >= 0;
    case kInstLS: return static_cast<const InstLS&>(instruction).color >= 0;
    case kInstLC: return static_cast<const InstLC&>(instruction).linestyle >= 0;
    case kInstAC: return static_cast<const InstAC&>(instruction).color >= 0;
    case kInstAP: return static_cast<const InstAP&>(instruction).pattern >= 0;
    case kInstSL: return static_cast<const InstSL&>(instruction).color >= 0;
    default: return true;
    }
}

bool IsSymbol(const InstBS& instruction) {
    return instruction.type == kInstSY || instruction.type == kInstSYA || instruction.type == kInstSYD ||
           instruction.type == kInstSYS;
}

// The SY commands of an instruction text.
std::size_t SymbolCommands(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = text.find("SY("); at != std::string::npos; at = text.find("SY(", at + 1))
        if (at == 0 || text[at - 1] == ';') ++count;
    return count;
}

ServiceRule MakeRule(const LookupEntry& entry, const PresentationLibrary& library, bool& lacksSymbol,
                     bool& drawsNothing) {
    InstList list;
    ParseSyminsInstructions(entry.instruction, list);
    // An empty instruction is S-52's own "draw nothing"; one whose every command names what the
    // library lacks is not.
    const bool named = entry.instruction.find_first_not_of(' ') != std::string::npos;
    // The parser drops a symbol the library lacks; the rest is checked here.
    std::erase_if(list, [](const std::unique_ptr<InstBS>& instruction) { return !ReferencesKnown(*instruction); });
    drawsNothing = named && list.empty();
    lacksSymbol = static_cast<std::size_t>(std::count_if(list.begin(), list.end(), [](const auto& instruction) {
                      return IsSymbol(*instruction);
                  })) < SymbolCommands(entry.instruction);
    std::vector<std::uint8_t> stored;
    WriteInstList(list, stored, &library);
    ServiceRule rule;
    rule.displayPriority = entry.displayPriority;
    rule.radarFlag = entry.radarFlag;
    rule.displayCategory = entry.displayCategory;
    rule.viewingGroup = entry.viewingGroup;
    rule.instructions.assign(stored.begin() + kListLengthBytes, stored.end());
    return rule;
}

// The look-up tables that give the first and second rule of each group (lines have one).
struct GroupTables {
    LookupTableKind first;
    LookupTableKind second;
};
constexpr GroupTables kGroupTables[kRuleGroupCount] = {
    {LookupTableKind::SimplifiedPoints, LookupTableKind::PaperPoints},
    {LookupTableKind::SimplifiedPoints, LookupTableKind::PaperPoints},
    {LookupTableKind::Lines, LookupTableKind::Lines},
    {LookupTableKind::SymbolizedAreas, LookupTableKind::PlainAreas},
};
constexpr const char* kSoundingClass = "SOUNDG";

// The acronym of a class or an attribute code; empty when the dictionary does not know it.
std::string ClassAcronym(const S57Dictionary& dictionary, std::int32_t code) {
    const S57ClassDef* definition = dictionary.FindClass(code);
    return definition != nullptr ? definition->acronym : std::string();
}

std::string AttributeAcronym(const S57Dictionary& dictionary, std::int32_t code) {
    const S57AttrDef* definition = dictionary.FindAttribute(code);
    return definition != nullptr ? definition->acronym : std::string();
}

// The bytes that identify what a feature's look-up depends on: its group, class and attributes
// in the order sent (an attribute given twice keeps its first value, as in FeatureAttributes, so
// the order is part of the key).
void CombinationKey(std::size_t group, const RuleFeature& feature, std::string& key) {
    key.clear();
    const auto appendInt = [&key](std::int32_t value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
    appendInt(static_cast<std::int32_t>(group));
    appendInt(feature.classCode);
    for (const auto& [code, value] : feature.attributes) {
        appendInt(code);
        appendInt(static_cast<std::int32_t>(value.size()));
        key += value;
    }
}

}  // namespace

ChartService::ChartService(const LookupTables& tables, const S57Dictionary& dictionary, PresentationLibrary& library)
    : tables_(tables), dictionary_(dictionary) {
    // The instruction parser resolves names through the program-wide library.
    PresentationLibrary* previous = g_presentationLibrary;
    g_presentationLibrary = &library;
    tables_.ForEachEntry([this, &library](const LookupEntry& entry) {
        bool lacksSymbol = false;
        bool drawsNothing = false;
        rules_.emplace(entry.id, MakeRule(entry, library, lacksSymbol, drawsNothing));
        if (lacksSymbol) lackingSymbol_.insert(entry.id);
        if (drawsNothing) drawingNothing_.insert(entry.id);
    });
    g_presentationLibrary = previous;
}

const LookupEntry* ChartService::Choose(LookupTableKind table, const std::string& objectClass,
                                        const FeatureAttributes& attributes,
                                        const LookupTables::EntryUsable& usable) const {
    const LookupEntry* entry = tables_.Find(table, objectClass, attributes, dictionary_, usable);
    // A class none of whose matching entries the library can draw whole keeps its own entry
    // rather than the fallback's question mark.
    if (usable && (entry == nullptr || entry->objectClass != objectClass))
        entry = tables_.Find(table, objectClass, attributes, dictionary_);
    // An entry that names only what the library lacks would make its feature vanish: the
    // feature takes the table's fallback, the question mark S-52 draws for what it cannot show.
    if (entry != nullptr && drawingNothing_.contains(entry->id))
        entry = tables_.Find(table, LookupTables::kFallbackClass, attributes, dictionary_);
    return entry;
}

std::vector<std::uint8_t> ChartService::BuildRecords(const RulePayload& payload) const {
    std::vector<const LookupEntry*> used;
    std::map<int, std::int32_t> positionOf;  // entry id to 1-based rule position
    std::array<std::vector<std::int32_t>, kRuleGroupCount> positions;
    const auto positionFor = [&](const LookupEntry* entry) -> std::int32_t {
        if (!entry) return 0;
        auto [it, added] = positionOf.emplace(entry->id, static_cast<std::int32_t>(used.size() + 1));
        if (added) used.push_back(entry);
        return it->second;
    };
    // A point is its symbol: an entry whose symbol the library lacks would leave the point
    // without a body (bitmap-only symbols of the file), so the next best entry is chosen.
    const LookupTables::EntryUsable pointUsable = [this](const LookupEntry& entry) {
        return !lackingSymbol_.contains(entry.id);
    };
    // The entries chosen depend only on the group, the class and the attributes, and a cell
    // repeats those often (soundings, depth contours, buoys of one kind), so each combination is
    // looked up once per request.
    std::unordered_map<std::string, std::pair<const LookupEntry*, const LookupEntry*>> chosen;
    std::string combination;
    for (std::size_t g = 0; g < kRuleGroupCount; ++g) {
        const auto group = static_cast<RuleGroup>(g);
        const bool points = group == RuleGroup::Points || group == RuleGroup::Soundings;
        const bool twoRules = RulePositionsPerFeature(group) == 2;
        const LookupTables::EntryUsable usable = points ? pointUsable : LookupTables::EntryUsable();
        for (const RuleFeature& feature : payload.groups[g]) {
            CombinationKey(g, feature, combination);
            auto [found, added] = chosen.try_emplace(combination);
            if (added) {
                FeatureAttributes attributes;
                for (const auto& [code, value] : feature.attributes)
                    attributes.emplace(AttributeAcronym(dictionary_, code), value);
                const std::string objectClass = group == RuleGroup::Soundings
                                                    ? std::string(kSoundingClass)
                                                    : ClassAcronym(dictionary_, feature.classCode);
                found->second.first = Choose(kGroupTables[g].first, objectClass, attributes, usable);
                if (twoRules) found->second.second = Choose(kGroupTables[g].second, objectClass, attributes, usable);
            }
            positions[g].push_back(positionFor(found->second.first));
            if (twoRules) positions[g].push_back(positionFor(found->second.second));
        }
    }
    std::vector<std::uint8_t> records;
    AppendRulePosition(records, static_cast<std::int32_t>(used.size()));
    for (const LookupEntry* entry : used) AppendServiceRule(records, rules_.at(entry->id));
    for (const auto& group : positions)
        for (const std::int32_t position : group) AppendRulePosition(records, position);
    return records;
}

int ChartService::Answer(const std::string& body, std::vector<std::uint8_t>& records) const {
    const std::vector<std::uint8_t> bytes(body.begin(), body.end());
    std::size_t offset = 0;
    std::string headerText;
    if (!ReadBoundedRequestField(bytes, offset, headerText)) return kChartServiceBadHeader;
    const nlohmann::json header = nlohmann::json::parse(headerText, nullptr, false);
    if (!header.is_object() || !header.contains("spaceName") || !header.contains("user") || !header.contains("hash"))
        return kChartServiceBadHeader;
    std::vector<std::uint8_t> payloadBytes;
    const std::size_t tail = bytes.size() - offset;
    if (tail == 0 || tail > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return kChartServiceBadPayload;
    const std::int32_t inflated = InflateToVector(bytes.data() + offset, static_cast<std::int32_t>(tail), payloadBytes);
    if (inflated <= 0) return kChartServiceBadPayload;
    const auto payload = ParseRulePayload(payloadBytes.data(), static_cast<std::size_t>(inflated));
    if (!payload) return kChartServiceBadPayload;
    records = BuildRecords(*payload);
    return kChartServiceOk;
}

}  // namespace Tavrik::Standin

// Reading and matching the S-52 look-up tables.
#include "tools/standin_server/s52_lookup_table.h"

#include "store/s57_dictionary.h"

#include <expat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace Tavrik::Standin {

namespace {

// Fills look-up tables keyed by object class and picks from them the entry that fits a feature's
// attributes. Load chooses the reader by the path's suffix. For XML, expat calls LookupParser back
// tag by tag, and each finished element whose table is known goes through Add, which also numbers
// the entries. The override and correction steps run only after a successful read. Find then walks
// one class's entries and has ConditionHolds test their conditions, with the dictionary deciding
// whether values compare as numbers or as text.
constexpr std::size_t kAcronymLength = 6;
constexpr std::size_t kReadChunk = 64 * 1024;

struct PriorityName {
    const char* name;
    std::uint8_t value;
};
// S-52 display priorities 0 to 9 by the names the file uses.
constexpr PriorityName kPriorities[] = {
    {"No data", 0}, {"Group 1", 1},     {"Area 1", 2},  {"Area 2", 3},  {"Point Symbol", 4},
    {"Line Symbol", 5}, {"Area Symbol", 6}, {"Routing", 7}, {"Hazards", 8}, {"Mariners", 9},
};

// The same name and value pairs serve for display categories, so ValueOf can search either array.
constexpr PriorityName kCategories[] = {
    {"Displaybase", 1}, {"Standard", 2}, {"Other", 3}, {"Mariners", 4},
};

template <std::size_t N>
std::uint8_t ValueOf(const PriorityName (&names)[N], const std::string& text, std::uint8_t fallback) {
    for (const auto& entry : names)
        if (text == entry.name) return entry.value;
    return fallback;
}

// Lines have a single table, so their table name is not checked. On false, kind is left unset and
// must not be read.
bool TableOf(const std::string& type, const std::string& table, LookupTableKind& kind) {
    if (type == "Point" && table == "Simplified") kind = LookupTableKind::SimplifiedPoints;
    else if (type == "Point" && table == "Paper") kind = LookupTableKind::PaperPoints;
    else if (type == "Line") kind = LookupTableKind::Lines;
    else if (type == "Area" && table == "Symbolized") kind = LookupTableKind::SymbolizedAreas;
    else if (type == "Area" && table == "Plain") kind = LookupTableKind::PlainAreas;
    else return false;
    return true;
}

// The whole text has to be a number: "4.0" parses, while "4,5" stops at the comma and fails, which
// keeps lists from comparing equal by their first element.
bool ParseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0';
}

std::string WithoutBlanks(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (c != ' ') out += c;
    return out;
}

}  // namespace

// Collects one <lookup> element at a time from the expat callbacks.
struct LookupParser {
    explicit LookupParser(LookupTables& owner) noexcept : tables(owner) {}
    LookupTables& tables;
    bool inLookups = false;
    bool inLookup = false;
    std::string text;
    LookupEntry entry;
    std::string type;
    std::string tableName;

    void Start(const char* name, const char** attributes) {
        // Drops the white space gathered since the previous tag, so that End sees only the text of
        // the element it closes.
        text.clear();
        if (std::strcmp(name, "lookups") == 0) inLookups = true;
        if (!inLookups || std::strcmp(name, "lookup") != 0) return;
        inLookup = true;
        entry = LookupEntry{};
        type.clear();
        tableName.clear();
        // Expat passes names and values alternately in one array that ends with a null pointer,
        // hence the step of two.
        for (int i = 0; attributes[i]; i += 2) {
            if (std::strcmp(attributes[i], "name") == 0) entry.objectClass = attributes[i + 1];
            if (std::strcmp(attributes[i], "id") == 0) entry.fileId = std::atoi(attributes[i + 1]);
        }
    }

    void End(const char* name) {
        if (std::strcmp(name, "lookups") == 0) inLookups = false;
        if (!inLookup) return;
        if (std::strcmp(name, "type") == 0) type = text;
        else if (std::strcmp(name, "table-name") == 0) tableName = text;
        else if (std::strcmp(name, "attrib-code") == 0) entry.conditions.push_back(text);
        else if (std::strcmp(name, "instruction") == 0) entry.instruction = text;
        else if (std::strcmp(name, "disp-prio") == 0) entry.displayPriority = ValueOf(kPriorities, text, 0);
        else if (std::strcmp(name, "radar-prio") == 0) entry.radarFlag = text == "On Top" ? 'O' : 'S';
        else if (std::strcmp(name, "display-cat") == 0) entry.displayCategory = ValueOf(kCategories, text, 3);
        else if (std::strcmp(name, "comment") == 0) entry.viewingGroup = std::atoi(text.c_str());
        else if (std::strcmp(name, "lookup") == 0) {
            inLookup = false;
            LookupTableKind kind;
            // An element with an unknown type and table pair is dropped without failing the load.
            if (!TableOf(type, tableName, kind)) return;
            tables.Add(kind, entry);
        }
        text.clear();
    }
};

// The file ends with corrections of earlier entries: an entry repeating the id and the conditions
// of an earlier one of the same class and table takes its place. Ids alone are not unique:
// unrelated classes, and entries of one class with other conditions, share some.
void LookupTables::Add(LookupTableKind kind, LookupEntry entry) {
    // Indexing creates the class's list on first use.
    std::vector<LookupEntry>& entries = tables_[static_cast<std::size_t>(kind)][entry.objectClass];
    entry.id = nextId_++;
    for (LookupEntry& earlier : entries) {
        if (earlier.fileId == entry.fileId && earlier.conditions == entry.conditions) {
            // The replacement keeps the earlier position, which matters because Find prefers the
            // first of equal matches. It takes a new id and leaves entryCount_ alone, so ids can
            // have gaps and exceed the count.
            earlier = entry;
            return;
        }
    }
    entries.push_back(entry);
    ++entryCount_;
}

bool LookupTables::Load(const std::string& path) {
    // The suffix test knows just these two spellings; a path ending in ".Dai" is read as XML.
    const bool dai = path.ends_with(".dai") || path.ends_with(".DAI");
    if (!(dai ? LoadDai(path) : LoadXml(path))) return false;
    ApplyClassOverrides();
    if (!dai) {
        ApplyCategoryCorrections();
        ApplyEntryCorrections();
    }
    return true;
}

bool LookupTables::LoadXml(const std::string& chartSymbolsPath) {
    std::ifstream file(chartSymbolsPath, std::ios::binary);
    if (!file) return false;
    LookupParser state(*this);
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) return false;
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser, [](void* data, const XML_Char* name, const XML_Char** attributes) { static_cast<LookupParser*>(data)->Start(name, attributes); },
        [](void* data, const XML_Char* name) { static_cast<LookupParser*>(data)->End(name); });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* chars, int length) {
        auto* state = static_cast<LookupParser*>(data);
        // Expat may deliver one element's text in several calls, so the pieces are appended.
        if (state->inLookup) state->text.append(chars, static_cast<std::size_t>(length));
    });
    std::vector<char> buffer(kReadChunk);
    bool ok = true;
    while (ok) {
        file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<int>(file.gcount());
        // A short read sets the stream's end state and is the last one. A file of exactly 65536
        // bytes fills the first read with the stream still good, so a second read of 0 bytes
        // closes the document.
        const bool last = got == 0 || !file;
        // The final flag makes expat report an error if elements are still open when the data
        // ends.
        ok = XML_Parse(parser, buffer.data(), got, last ? 1 : 0) == XML_STATUS_OK;
        if (last) break;
    }
    XML_ParserFree(parser);
    return ok && entryCount_ > 0;
}

bool ConditionHolds(const std::string& condition, const FeatureAttributes& attributes, const S57Dictionary& dictionary) {
    // "CATACH8" splits into the acronym "CATACH" and the wanted value "8".
    const std::string acronym = condition.substr(0, kAcronymLength);
    const std::string wanted = condition.size() > kAcronymLength ? condition.substr(kAcronymLength) : std::string();
    const auto found = attributes.find(acronym);
    // An attribute with an empty value counts as absent.
    const bool present = found != attributes.end() && !found->second.empty();
    // Has to come before the next test, which would reject the absent attribute that "?" asks for.
    if (wanted == "?") return !present;
    if (!present) return false;
    if (WithoutBlanks(wanted).empty()) return true;
    const S57AttrDef* attribute = dictionary.AttributeCode(acronym);
    const bool numeric = attribute != nullptr && (attribute->valueType == kS57Enumerated ||
                                                  attribute->valueType == kS57Integer ||
                                                  attribute->valueType == kS57Float);
    if (numeric) {
        double a = 0;
        double b = 0;
        // "4.0" matches "4" here. If either side is not a number the condition fails, with no
        // second try as text.
        return ParseNumber(found->second, a) && ParseNumber(wanted, b) && a == b;
    }
    // "4, 6" equals "4,6", but "6,4" does not, since order counts.
    return WithoutBlanks(found->second) == WithoutBlanks(wanted);
}

// The result points into the tables themselves, so adding entries later can overwrite it or leave
// it dangling.
const LookupEntry* LookupTables::Find(LookupTableKind table, const std::string& objectClass,
                                      const FeatureAttributes& attributes, const S57Dictionary& dictionary,
                                      const EntryUsable& usable) const {
    const ClassEntries& entries = tables_[static_cast<std::size_t>(table)];
    auto it = entries.find(objectClass);
    // An unknown class goes through the same matching with the fallback class's entries.
    if (it == entries.end()) it = entries.find(kFallbackClass);
    if (it == entries.end()) return nullptr;
    const LookupEntry* best = nullptr;
    const LookupEntry* plain = nullptr;
    for (const LookupEntry& entry : it->second) {
        // An empty usable function accepts every entry.
        if (usable && !usable(entry)) continue;
        if (entry.conditions.empty()) {
            if (!plain) plain = &entry;
            continue;
        }
        // Only an entry with more conditions can replace the best: with a match on two conditions
        // in hand, another with two is skipped untested, so the first of equals stays.
        if (best && best->conditions.size() >= entry.conditions.size()) continue;
        bool all = true;
        for (const std::string& condition : entry.conditions)
            all = all && ConditionHolds(condition, attributes, dictionary);
        if (all) best = &entry;
    }
    if (best) return best;
    if (plain) return plain;
    // Reached when the class is known but none of its entries was chosen.
    auto fallback = entries.find(kFallbackClass);
    return fallback == entries.end() || fallback->second.empty() ? nullptr : &fallback->second.front();
}

}  // namespace Tavrik::Standin

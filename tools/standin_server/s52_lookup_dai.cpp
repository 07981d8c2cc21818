// The look-up tables of an IHO presentation library in its DAI exchange form. Every line is a
// field: a four-letter tag, a five-digit length, the data ended by a unit terminator (0x1F), and
// the line end. A look-up module holds:
//   LUPT  "LU" record id(5) "NIL" class(6) type(1: P, L, A) priority(5) radar(1: O, S) table name
//   ATTC  conditions, each ended by a unit terminator
//   INST  the instruction text
//   DISC  display category (DISPLAYBASE, STANDARD, OTHER, MARINERS ...)
//   LUCM  viewing group
#include "tools/standin_server/s52_lookup_table.h"

#include <cstdlib>
#include <fstream>

namespace Tavrik::Standin {
namespace {

constexpr std::size_t kFieldPrefix = 9;  // tag and five-digit length
constexpr char kUnitTerminator = '\x1F';
constexpr std::size_t kRecordIdAt = 2;
constexpr std::size_t kRecordIdLength = 5;
constexpr std::size_t kClassAt = 10;
constexpr std::size_t kClassLength = 6;
constexpr std::size_t kTypeAt = kClassAt + kClassLength;
constexpr std::size_t kPriorityAt = kTypeAt + 1;
constexpr std::size_t kPriorityLength = 5;
constexpr std::size_t kRadarAt = kPriorityAt + kPriorityLength;
constexpr std::size_t kTableAt = kRadarAt + 1;

bool TableOf(char type, const std::string& table, LookupTableKind& kind) {
    if (type == 'P' && table == "SIMPLIFIED") kind = LookupTableKind::SimplifiedPoints;
    else if (type == 'P' && table == "PAPER_CHART") kind = LookupTableKind::PaperPoints;
    else if (type == 'L') kind = LookupTableKind::Lines;
    else if (type == 'A' && table == "SYMBOLIZED_BOUNDARIES") kind = LookupTableKind::SymbolizedAreas;
    else if (type == 'A' && table == "PLAIN_BOUNDARIES") kind = LookupTableKind::PlainAreas;
    else return false;
    return true;
}

std::uint8_t CategoryOf(const std::string& text) {
    if (text == "DISPLAYBASE") return 1;
    if (text == "STANDARD") return 2;
    if (text.rfind("MARINERS", 0) == 0) return 4;
    return 3;
}

// The field's data without its unit terminator.
std::string FieldData(const std::string& line) {
    std::string data = line.size() > kFieldPrefix ? line.substr(kFieldPrefix) : std::string();
    while (!data.empty() && (data.back() == '\r' || data.back() == '\n')) data.pop_back();
    if (!data.empty() && data.back() == kUnitTerminator) data.pop_back();
    return data;
}

}  // namespace

bool LookupTables::LoadDai(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::string line;
    LookupEntry entry;
    LookupTableKind kind = LookupTableKind::Lines;
    bool inLookup = false;
    while (std::getline(file, line)) {
        const std::string tag = line.substr(0, 4);
        const std::string data = FieldData(line);
        if (tag == "LUPT") {
            inLookup = data.size() > kTableAt && TableOf(data[kTypeAt], data.substr(kTableAt), kind);
            if (!inLookup) continue;
            entry = LookupEntry{};
            entry.fileId = std::atoi(data.substr(kRecordIdAt, kRecordIdLength).c_str());
            entry.objectClass = data.substr(kClassAt, kClassLength);
            entry.displayPriority = static_cast<std::uint8_t>(std::atoi(data.substr(kPriorityAt, kPriorityLength).c_str()));
            entry.radarFlag = static_cast<std::uint8_t>(data[kRadarAt]);
            entry.displayCategory = 3;
        } else if (!inLookup) {
            continue;
        } else if (tag == "ATTC") {
            std::size_t start = 0;
            while (start < data.size()) {
                std::size_t end = data.find(kUnitTerminator, start);
                if (end == std::string::npos) end = data.size();
                if (end > start) entry.conditions.push_back(data.substr(start, end - start));
                start = end + 1;
            }
        } else if (tag == "INST") {
            entry.instruction = data;
        } else if (tag == "DISC") {
            entry.displayCategory = CategoryOf(data);
        } else if (tag == "LUCM") {
            entry.viewingGroup = std::atoi(data.c_str());
        } else if (tag == "****") {
            Add(kind, entry);
            inLookup = false;
        }
    }
    return entryCount_ > 0;
}

}  // namespace Tavrik::Standin

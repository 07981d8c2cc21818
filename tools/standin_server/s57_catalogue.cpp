// Reading GDAL's S-57 catalogue tables.
#include "tools/standin_server/s57_catalogue.h"

#include <fstream>
#include <vector>

namespace Tavrik::Standin {

namespace {

// The fields of one CSV line; quoted fields may hold commas.
std::vector<std::string> SplitCsvLine(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) fields.emplace_back();
        else if (c != '\r') fields.back() += c;
    }
    return fields;
}

// Calls `row` with the fields of every data line (the header line skipped); false when the file
// cannot be read.
template <typename Row>
bool ForEachRow(const std::string& path, Row row) {
    std::ifstream file(path);
    if (!file) return false;
    std::string line;
    std::getline(file, line);
    while (std::getline(file, line)) {
        const auto fields = SplitCsvLine(line);
        if (fields.size() < 4) continue;
        try {
            row(static_cast<std::int32_t>(std::stol(fields[0])), fields);
        } catch (const std::exception&) {
            // a line without a numeric code is not a catalogue row
        }
    }
    return true;
}

const std::string kUnknown;

}  // namespace

bool S57Catalogue::Load(const std::string& folder) {
    const bool classesRead = ForEachRow(folder + "/s57objectclasses.csv", [this](std::int32_t code, const auto& fields) {
        classes_[code] = fields[2];
    });
    const bool attributesRead = ForEachRow(folder + "/s57attributes.csv", [this](std::int32_t code, const auto& fields) {
        attributes_[code] = fields[2];
        attributeTypes_[fields[2]] = fields[3].empty() ? '\0' : fields[3][0];
    });
    return classesRead && attributesRead && !classes_.empty() && !attributes_.empty();
}

const std::string& S57Catalogue::ClassAcronym(std::int32_t code) const {
    auto it = classes_.find(code);
    return it == classes_.end() ? kUnknown : it->second;
}

const std::string& S57Catalogue::AttributeAcronym(std::int32_t code) const {
    auto it = attributes_.find(code);
    return it == attributes_.end() ? kUnknown : it->second;
}

char S57Catalogue::AttributeType(const std::string& acronym) const {
    auto it = attributeTypes_.find(acronym);
    return it == attributeTypes_.end() ? '\0' : it->second;
}

}  // namespace Tavrik::Standin

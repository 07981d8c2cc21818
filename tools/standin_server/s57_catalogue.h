// The S-57 object and attribute catalogue as the chart service knows it: numeric codes to
// acronyms, and each attribute's type, read from the catalogue tables that GDAL ships.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace Tavrik::Standin {

class S57Catalogue {
public:
    // Reads s57objectclasses.csv and s57attributes.csv from the folder; false when either is
    // missing or holds no rows.
    bool Load(const std::string& folder);

    // The acronym of a class or an attribute code; empty when unknown.
    const std::string& ClassAcronym(std::int32_t code) const;
    const std::string& AttributeAcronym(std::int32_t code) const;
    // The S-57 attribute type letter (A, E, F, I, L, S) of an acronym; 0 when unknown.
    char AttributeType(const std::string& acronym) const;

private:
    std::unordered_map<std::int32_t, std::string> classes_;
    std::unordered_map<std::int32_t, std::string> attributes_;
    std::unordered_map<std::string, char> attributeTypes_;
};

}  // namespace Tavrik::Standin

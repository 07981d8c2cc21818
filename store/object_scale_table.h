// Tavrik::ObjectScaleTable: the user's display scale per object class and primitive for the whole
// chart collection, kept in global.smc in the data folder.
//
// A value above 0 is a scale denominator, 0 means no limit and a negative value hides the class
// (the portrayal engine skips layers whose display scale is negative). The editing dialog loads,
// changes and saves its own table; the open-cell cache keeps a drawing copy and writes it into
// every cell it opens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/chart_settings_link.h"

struct MercatorProjection;

namespace Tavrik {

class OECFile;

class ObjectScaleTable {
public:
    static constexpr char kFileName[] = "global.smc";
    static constexpr std::int32_t kVersion = 20170331;

    // Replaces the table with the file's; false, leaving the table empty, when the file is
    // missing or damaged. The version is not checked.
    bool Load(const std::string& path);
    bool LoadBytes(const std::vector<std::uint8_t>& bytes);
    // Replaces the file atomically; false when it cannot be written.
    bool Save(const std::string& path) const;
    std::vector<std::uint8_t> Bytes() const;

    // Writes the values into the in-memory display scales of the cell's layers, each positive
    // value scaled by the scale factor of the collection's projection at the cell's centre (the
    // file stays as it is).
    void ApplyToCell(OECFile& cell, const MercatorProjection& projection) const;

    ObjectScaleMap values;  // (class code, primitive) -> display scale value
};

}  // namespace Tavrik

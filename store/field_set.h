// The attribute fields of a feature-store layer: their names and value types in column order,
// with an index by lower-cased name. A layer owns its set; the fields themselves are shared, so
// that one field can be added to the sets of several layers (merges, copies).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Tavrik {

// Value type codes of fields and values; 0 means no value.
enum FieldType : std::uint8_t {
    kFieldNone = 0,
    kFieldInt32 = 1,
    kFieldInt64 = 2,
    kFieldDouble = 3,
    kFieldText = 4,
    kFieldBlob = 5,
    kFieldBool = 6,
};

struct FieldInfo {
    std::string name;  // in the case it was given
    std::uint8_t type = kFieldNone;
};

// Names that the layer tables and R*Tree indexes use for their own columns; a field may not
// take one (compared lower-cased).
bool IsReservedFieldName(std::string_view name);

class FieldSet {
public:
    FieldSet() = default;

    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(fields_.size()); }
    // The field at `position`, or null outside the set.
    std::shared_ptr<FieldInfo> At(std::int32_t position) const;
    // The position of the field of that name (ASCII case ignored), or -1.
    std::int32_t IndexOf(std::string_view name) const;
    // Appends a field; an empty, reserved or taken name gets the first free suffix _0, _1, ...
    bool Add(std::string_view name, std::uint8_t type);
    // Appends the shared field itself; false for null or a taken name.
    bool AddField(std::shared_ptr<FieldInfo> field);
    void Clear() noexcept;

private:
    std::vector<std::shared_ptr<FieldInfo>> fields_;
    std::map<std::string, std::int32_t, std::less<>> index_;
};

// The FIELDS blob of the layer registry: int32 count, then per field a type byte, a uint16 name
// length and the name's bytes, little-endian. False when a name is longer than a uint16 holds.
bool EncodeFieldsBlob(const FieldSet& fields, std::vector<std::uint8_t>& out);

// Reads a FIELDS blob into `fields` with Add. A blob shorter than its counts require is treated
// as holding no fields: `fields` is left empty and the result is false.
bool DecodeFieldsBlob(std::span<const std::uint8_t> blob, FieldSet& fields);

}  // namespace Tavrik

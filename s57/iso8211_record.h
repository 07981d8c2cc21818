// Data records of an ISO 8211 file: each record's fields, and each field split into subfield
// values. Fields and values point into the file's bytes, which must outlive them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "s57/iso8211_field_defn.h"
#include "s57/iso8211_leader.h"

namespace Tavrik {

class ISO8211DDR;

// One subfield value: a slice of the file's bytes. A subfield past the end of its field's data
// has no bytes at all (null data), which the accessors report as a missing value.
struct ISO8211Value {
  const uint8_t* data = nullptr;
  int32_t length = 0;
};

// One field of a data record with its subfield values, repetition after repetition: the value
// of subfield i in repetition r is the (i + r * subfield count)-th of its values. The values lie
// in their record's value list, which the record keeps from one record to the next, so that
// splitting a record allocates nothing once the list has grown. A field whose subfields all have
// fixed widths (coordinates, pointers, identifiers) adds no values: they are found by their
// positions.
class ISO8211Field {
 public:
  // Splits the field's bytes (terminator included) by its description, appending its values to
  // `valueList`; the owner binds them with BindValues once the list stops growing.
  void Split(const ISO8211FieldDefn* definition, const uint8_t* bytes, int32_t length,
             std::vector<ISO8211Value>& valueList);
  // Points the field at its values in `valueList`, where Split appended them.
  void BindValues(const std::vector<ISO8211Value>& valueList) noexcept;

  bool SubfieldInt(std::string_view subfieldName, int32_t repetition, int32_t& out) const;
  bool SubfieldInt(int32_t subfieldIndex, int32_t repetition, int32_t& out) const {
    const ISO8211Value value = ValueAt(subfieldIndex, repetition);
    if (value.data == nullptr) return false;
    out = defn->subfields[static_cast<size_t>(subfieldIndex)].ValueAsInt(value.data, value.length);
    return true;
  }
  bool SubfieldText(std::string_view subfieldName, std::string& out, int32_t repetition,
                    int32_t codePage) const;
  bool SubfieldText(int32_t subfieldIndex, std::string& out, int32_t repetition, int32_t codePage) const;
  bool SubfieldWideText(int32_t subfieldIndex, std::u16string& out, int32_t repetition,
                        int32_t codePage) const;
  // The raw bytes of a value, or null with length 0.
  const uint8_t* SubfieldBytes(std::string_view subfieldName, int32_t repetition,
                               int32_t& length) const;
  const uint8_t* SubfieldBytes(int32_t subfieldIndex, int32_t repetition, int32_t& length) const;

  const ISO8211FieldDefn* defn = nullptr;
  const uint8_t* data = nullptr;
  int32_t length = 0;
  int32_t position = 0;  // offset of the field within its record's field area
  int32_t repetitions = 0;

 private:
  // The value of a subfield in a repetition; null data when either is out of range. Inline: every
  // coordinate and pointer of a cell is read through it.
  ISO8211Value ValueAt(int32_t subfieldIndex, int32_t repetition) const noexcept {
    if (defn == nullptr || subfieldIndex < 0 || subfieldIndex >= defn->SubfieldCount() || repetition < 0 ||
        repetition >= repetitions) {
      return {};
    }
    if (fixedWidths_) {
      // As a split would take them: one after the other, the last ones cut or missing where the
      // field's bytes end.
      const ISO8211SubfieldDefn& subfield = defn->subfields[static_cast<size_t>(subfieldIndex)];
      const int64_t start = static_cast<int64_t>(repetition) * defn->repetitionSize + subfield.offset;
      if (start >= valueEnd_) return {};
      const int64_t width = subfield.width;
      return {data + start, static_cast<int32_t>(std::min<int64_t>(width, valueEnd_ - start))};
    }
    const size_t entry = static_cast<size_t>(subfieldIndex) +
                         static_cast<size_t>(repetition) * defn->subfields.size();
    return entry < valueCount_ ? values_[entry] : ISO8211Value{};
  }

  bool fixedWidths_ = false;
  int32_t valueEnd_ = 0;  // where the values end (before the field terminator)
  size_t firstValue_ = 0;  // of the field's values in its record's value list
  size_t valueCount_ = 0;
  const ISO8211Value* values_ = nullptr;
};

// One data record. Its fields point into the file's bytes and into the record's own value list;
// copies bind their fields to their own list.
class ISO8211Record {
 public:
  ISO8211Record() = default;
  ISO8211Record(const ISO8211Record& other);
  ISO8211Record& operator=(const ISO8211Record& other);
  // A moved vector keeps its buffer, so the fields' value pointers stay valid.
  ISO8211Record(ISO8211Record&&) noexcept = default;
  ISO8211Record& operator=(ISO8211Record&&) noexcept = default;

  // Reads the record at `offset` of the DDR's bytes and advances the offset past it. A failure
  // clears the record and leaves the offset unchanged.
  bool ReadNext(const ISO8211DDR& ddr, int32_t& offset);
  // Reads a record that has no leader and directory of its own: the fields of `layout` (a record
  // whose leader identifier is 'R') at the same places, from `offset` on.
  bool ReadReused(const ISO8211Record& layout, int32_t& offset);
  void Clear() noexcept;

  // The occurrence-th field with this tag (upper case), or null.
  const ISO8211Field* FindField(std::string_view tag, int occurrence = 0) const noexcept;

  const ISO8211DDR* ddr = nullptr;
  ISO8211DRLeader leader;
  bool reuse = false;
  int32_t fieldAreaOffset = 0;
  int32_t fieldDataLength = 0;
  std::vector<ISO8211Field> fields;

 private:
  void BindValues() noexcept;

  std::vector<ISO8211Value> values_;  // every field's values, field after field
};

}  // namespace Tavrik

// Field and subfield descriptions of an ISO 8211 data descriptive record: for each field tag,
// its structure, its lexical level (level 2 holds UTF-16 text), the names of its subfields and
// the format of each, from which the values of data records are split and read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Tavrik {

class ISO8211FieldDefn;

// A tag or subfield name packed into one integer: its length in the top byte and its first
// seven bytes below, so that names of up to seven bytes (S-57's are four) compare as one integer
// instead of as texts; longer names that begin alike share a key and are told apart by their text.
inline constexpr int kISO8211KeyedBytes = 7;
constexpr uint64_t ISO8211NameKey(std::string_view name) noexcept {
  uint64_t key = static_cast<uint64_t>(name.size() & 0xFF) << 56;
  for (size_t i = 0; i < name.size() && i < kISO8211KeyedBytes; ++i)
    key |= static_cast<uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
  return key;
}

// Value classes of a subfield.
inline constexpr int32_t kValueInteger = 0;
inline constexpr int32_t kValueReal = 1;
inline constexpr int32_t kValueCharacter = 2;
inline constexpr int32_t kValueBitString = 3;

// One subfield: its name and format, and how wide its values are. Owned by its field
// description, which it points back to for the lexical level.
struct ISO8211SubfieldDefn {
  const ISO8211FieldDefn* field = nullptr;
  std::string name;
  std::string format;
  int32_t valueClass = kValueCharacter;
  int32_t binaryType = 0;  // the type digit of a binary format, else 0
  bool variable = true;
  int32_t width = 0;  // characters, or bytes for binary formats
  uint64_t nameKey = 0;  // ISO8211NameKey of the name
  // The widths of the subfields before it: where its values begin within a repetition when every
  // subfield of its field has a fixed width (the field's repetitionSize is not 0).
  int64_t offset = 0;

  // Takes one format item such as "A", "I(5)", "b12", "B(40)"; false when it is not usable.
  bool SetFormat(std::string_view text);

  // A value of this subfield as an integer, or as UTF-8 or UTF-16 text (texts of 8-bit formats
  // are converted from `codePage`; 65001 leaves UTF-8 bytes as they are).
  int32_t ValueAsInt(const uint8_t* value, int32_t length) const {
    if (littleEndianInteger && value != nullptr && length >= width) return LittleEndianInteger(value);
    return AnyValueAsInt(value, length);
  }
  std::string ValueAsText(const uint8_t* value, int32_t length, int32_t codePage) const;
  std::u16string ValueAsWideText(const uint8_t* value, int32_t length, int32_t codePage) const;

  bool IsBinary() const noexcept { return !format.empty() && (format[0] == 'b' || format[0] == 'B'); }
  bool IsText() const noexcept;

  // Set by SetFormat for little-endian binary integers of 1, 2 or 4 bytes, the formats of most
  // values of a cell (coordinates, pointers, codes), which ValueAsInt reads without the checks
  // that the other formats need.
  bool littleEndianInteger = false;

 private:
  int32_t LittleEndianInteger(const uint8_t* value) const noexcept {
    uint32_t raw = value[0];
    if (width >= 2) raw |= static_cast<uint32_t>(value[1]) << 8;
    if (width == 4) raw |= static_cast<uint32_t>(value[2]) << 16 | static_cast<uint32_t>(value[3]) << 24;
    if (binaryType == 1 || width == 4) return static_cast<int32_t>(raw);
    return width == 1 ? static_cast<int8_t>(raw) : static_cast<int16_t>(raw);
  }
  int32_t AnyValueAsInt(const uint8_t* value, int32_t length) const;
};

// One field description of the DDR.
class ISO8211FieldDefn {
 public:
  ISO8211FieldDefn() = default;
  // Subfields point back to their field, so a description stays where it was made.
  ISO8211FieldDefn(const ISO8211FieldDefn&) = delete;
  ISO8211FieldDefn& operator=(const ISO8211FieldDefn&) = delete;

  // Reads the description of `tag` from its bytes; false when it is malformed.
  bool Parse(std::string_view tag, const uint8_t* bytes, int32_t length, int32_t fieldControlLength);

  // Position of the first subfield with that name, -1 when there is none. Inline, so that the
  // key of a name the caller spells out is worked out as the program is compiled.
  int32_t SubfieldIndex(std::string_view subfieldName) const noexcept {
    const uint64_t key = ISO8211NameKey(subfieldName);
    const bool keyed = subfieldName.size() <= kISO8211KeyedBytes;
    for (size_t i = 0; i < subfields.size(); ++i) {
      if (subfields[i].nameKey == key && (keyed || subfields[i].name == subfieldName)) return static_cast<int32_t>(i);
    }
    return -1;
  }
  int32_t SubfieldCount() const noexcept { return static_cast<int32_t>(subfields.size()); }

  std::string tag;  // upper case
  uint64_t tagKey = 0;  // ISO8211NameKey of the tag
  std::string name;
  std::string arrayDescriptor;
  std::string formatControls;
  int32_t dataStructure = 0;
  int32_t dataType = 0;
  int32_t lexicalLevel = 0;
  int32_t repetitionSize = 0;  // bytes of one repetition; 0 when a subfield has variable length
  bool repeating = false;
  std::vector<ISO8211SubfieldDefn> subfields;

 private:
  bool ParseSubfieldNames();
  bool ParseFormats();
};

// Expands the format controls of a field, such as "(A,3A(2),2(b12,b14))", into one format item
// per subfield value: "A", "A(2)", "A(2)", "A(2)", "b12", "b14", "b12", "b14". False when the
// text is not a parenthesised list or its expansion would exceed kMaxExpandedFormatLength.
bool ExpandFormatControls(std::string_view controls, std::vector<std::string>& items);

// Largest expanded format text accepted. The longest S-57 format controls expand to well under
// a kilobyte; the bound stops repetition factors from multiplying a few bytes of a damaged file
// into gigabytes.
inline constexpr size_t kMaxExpandedFormatLength = 64 * 1024;

// Most subfields one field may declare. S-57 fields declare at most 16; the bound keeps the
// per-record value lists of a damaged DDR from growing with the square of the file's size.
inline constexpr int32_t kMaxSubfields = 64;

}  // namespace Tavrik

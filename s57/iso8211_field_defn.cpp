// Field descriptions of the DDR: field controls, subfield names and format controls.
#include "s57/iso8211_field_defn.h"

#include <algorithm>
#include <cstring>

#include "core/text.h"
#include "s57/decimal_prefix.h"
#include "s57/iso8211_leader.h"

namespace Tavrik {
namespace {

// Format groups nest at most this deep. S-57 uses one level; the bound keeps the recursion of
// the expansion from exhausting the stack on a damaged file.
constexpr int kMaxFormatNesting = 16;

// Tags whose fields repeat whether or not their array descriptor says so.
constexpr std::string_view kRepeatingTags[] = {"ATTV", "VRPT", "SG2D", "SG3D",
                                               "ATTF", "NATF", "FFPT", "FSPT"};

// ParseFormats strips these from the front of a format item, so that SetFormat finds the format
// letter first.
constexpr const char* kDigits = "0123456789";

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Position of the ')' that closes the '(' at `open`, or npos.
size_t MatchingParenthesis(std::string_view s, size_t open) noexcept {
  // The count rises with the '(' at `open` itself, so only its own partner brings it back to 0: in
  // "(b12,2(A))" opened at 0, the first ')' leaves 1 and the second returns its position. Text
  // that ends before that gives npos, which ExpandInto treats as a malformed format.
  int depth = 0;
  for (size_t i = open; i < s.size(); ++i) {
    if (s[i] == '(') ++depth;
    if (s[i] == ')' && --depth == 0) return i;
  }
  return std::string_view::npos;
}

// End of a single format item that starts at `from`: the next comma outside parentheses.
size_t ItemEnd(std::string_view s, size_t from) noexcept {
  // Commas inside parentheses belong to the item. A '(' that is never closed makes the item run to
  // the end of the text, and a stray ')' is ignored, so the depth cannot become negative.
  int depth = 0;
  for (size_t i = from; i < s.size(); ++i) {
    if (s[i] == '(') ++depth;
    if (s[i] == ')' && depth > 0) --depth;
    if (s[i] == ',' && depth == 0) return i;
  }
  return s.size();
}

// Copies the text to `out`, unrolling repetition factors and groups on the way. In
// "A,3A(2),2(b12,b14)" the "A" and the commas are copied, "3A(2)" becomes "A(2),A(2),A(2)", and
// the group is expanded by a nested call before it is written twice. On false, `out` holds a
// partial expansion that must not be used.
bool ExpandInto(std::string_view s, std::string& out, int depth) {
  if (depth > kMaxFormatNesting) return false;
  size_t i = 0;
  while (i < s.size()) {
    // Digits are a repetition factor only at the start of an item. The 12 of "b12" and the 2 of
    // "A(2)" follow another character and are copied as part of the format.
    const bool itemStart = i == 0 || s[i - 1] == ',';
    if (itemStart && IsDigit(s[i])) {
      size_t j = i;
      while (j < s.size() && IsDigit(s[j])) ++j;
      const int32_t count = DecimalPrefixValue(s.substr(i, j - i));
      std::string content;
      if (j < s.size() && s[j] == '(') {
        const size_t close = MatchingParenthesis(s, j);
        if (close == std::string_view::npos) return false;
        // The group goes into its own string first, because the whole expansion has to be
        // repeated, commas included.
        if (!ExpandInto(s.substr(j + 1, close - j - 1), content, depth + 1)) return false;
        i = close + 1;
      } else {
        const size_t end = ItemEnd(s, j);
        content.assign(s.substr(j, end - j));
        i = end;
      }
      // The separating comma is written between copies only; the one after the item is still in
      // `s` and is copied by a later pass. A factor of 0 writes no content.
      for (int32_t k = 0; k < count; ++k) {
        if (k > 0) out += ',';
        out += content;
        // Checked after every copy, so a huge factor stops soon after the limit. Even an empty
        // group ends this way, since its commas count towards the size.
        if (out.size() > kMaxExpandedFormatLength) return false;
      }
    } else if (itemStart && s[i] == '(') {
      const size_t close = MatchingParenthesis(s, i);
      if (close == std::string_view::npos) return false;
      if (!ExpandInto(s.substr(i + 1, close - i - 1), out, depth + 1)) return false;
      i = close + 1;
    } else {
      out += s[i++];
    }
    if (out.size() > kMaxExpandedFormatLength) return false;
  }
  return true;
}

// Little- or big-endian unsigned value of 1 to 8 bytes.
uint64_t ReadUnsigned(const uint8_t* p, int32_t width, bool littleEndian) noexcept {
  uint64_t v = 0;
  for (int32_t i = 0; i < width; ++i) {
    // Takes the most significant byte first whatever the byte order of the machine: the bytes 34
    // 12 (hex) give 0x1234 when little-endian and 0x3412 when big-endian.
    v = (v << 8) | p[littleEndian ? width - 1 - i : i];
  }
  return v;
}

// IEEE single (4 bytes) or double (8 bytes).
double ReadIeee(const uint8_t* p, int32_t width, bool littleEndian) noexcept {
  const uint64_t bits = ReadUnsigned(p, width, littleEndian);
  if (width == 4) {
    const auto bits32 = static_cast<uint32_t>(bits);
    float f;
    std::memcpy(&f, &bits32, sizeof f);
    return f;
  }
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Drops the fraction towards zero. The bounds lie one beyond the int32 limits and are excluded, so
// -2147483648.5 still gives -2147483648. The test comes before the cast because casting a double
// outside the range is undefined behaviour.
int32_t TruncateToInt32(double v) noexcept {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return 0;  // NaN and values beyond the range
  return static_cast<int32_t>(v);
}

// The UTF-16 characters (least significant byte first) of a level-2 value.
std::u16string Utf16Characters(const uint8_t* value, int32_t length) {
  // Halving the length drops an odd last byte, which keeps the read of `2 * i + 1` inside the
  // value.
  std::u16string out(static_cast<size_t>(length / 2), u'\0');
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char16_t>(value[2 * i] | (value[2 * i + 1] << 8));
  }
  return out;
}

// The explicit length keeps zero bytes inside a value instead of ending the text at the first one.
std::string Bytes(const uint8_t* value, int32_t length) {
  return std::string(reinterpret_cast<const char*>(value), static_cast<size_t>(length));
}

}  // namespace

// Removes the outer parentheses, expands the rest and splits it at the commas. `items` is emptied
// first, so a failure leaves no items of an earlier call.
bool ExpandFormatControls(std::string_view controls, std::vector<std::string>& items) {
  items.clear();
  if (controls.size() < 2 || controls.front() != '(' || controls.back() != ')') return false;
  std::string expanded;
  if (!ExpandInto(controls.substr(1, controls.size() - 2), expanded, 0)) return false;
  SplitString(expanded, ",", items);
  return true;
}

// Integers (I), reals (R) and S values count as text too, since they are stored as characters;
// valueClass tells what those characters mean.
bool ISO8211SubfieldDefn::IsText() const noexcept {
  if (format.empty()) return false;
  const char c = format[0];
  return c == 'A' || c == 'C' || c == 'I' || c == 'R' || c == 'S';
}

// Every member derived from the format is reset first, so nothing of an earlier format survives.
// After a false return the members may be partly set.
bool ISO8211SubfieldDefn::SetFormat(std::string_view text) {
  format.assign(text);
  variable = true;
  width = 0;
  binaryType = 0;
  valueClass = kValueCharacter;
  littleEndianInteger = false;
  if (text.empty()) return false;
  const char letter = text[0];
  if (letter == 'B' || letter == 'b') {
    variable = false;
    if (text.size() >= 2 && text[1] == '(') {
      if (text.size() < 4) return false;
      binaryType = 2;
      // The width in parentheses is in bits and is stored in bytes: "B(40)" gives 5 bytes and so a
      // bit string, "B(32)" gives 4 and so an integer. Fewer than 8 bits give width 0, which is
      // refused below.
      width = DecimalPrefixValue(text.substr(2, text.size() - 3)) / 8;
      valueClass = width < 5 ? kValueInteger : kValueBitString;
    } else {
      if (text.size() < 3 || !IsDigit(text[1])) return false;
      // The first digit is the type and the rest the width in bytes: "b12" is type 1 in 2 bytes,
      // "b48" type 4 in 8 bytes.
      binaryType = text[1] - '0';
      width = DecimalPrefixValue(text.substr(2));
      valueClass = binaryType == 1 || binaryType == 2 ? kValueInteger : kValueReal;
    }
    // Turns on the short path of ValueAsInt, which reads by `width` alone; other widths must stay
    // out of it.
    littleEndianInteger = letter == 'b' && (binaryType == 1 || binaryType == 2) &&
                          (width == 1 || width == 2 || width == 4);
    return width > 0;
  }
  // "I(5)" gives a fixed width of 5 characters, while a bare "A" stays variable and ends at a
  // terminator.
  if (text.size() >= 4 && text[1] == '(') {
    width = DecimalPrefixValue(text.substr(2, text.size() - 3));
    if (width >= 1) {
      variable = false;
    } else {
      width = 0;
    }
  }
  switch (letter) {
    case 'A':
    case 'C':
      valueClass = kValueCharacter;
      break;
    case 'I':
    case 'S':
      valueClass = kValueInteger;
      break;
    case 'R':
      valueClass = kValueReal;
      break;
    default:
      return false;
  }
  return variable || width > 0;
}

// Takes what the short path of ValueAsInt leaves: character formats, big-endian integers, reals
// and values shorter than their width. Anything that cannot be read as a number of this format
// gives 0, which a caller cannot tell from a stored 0.
int32_t ISO8211SubfieldDefn::AnyValueAsInt(const uint8_t* value, int32_t length) const {
  if (value == nullptr || length <= 0 || format.empty()) return 0;
  if (IsText()) {
    if (field != nullptr && field->lexicalLevel == 2) {
      return DecimalPrefixValue(WideToUtf8(Utf16Characters(value, length), 65001));
    }
    return DecimalPrefixValue(value, length);
  }
  if (!IsBinary() || valueClass == kValueBitString || length < width) return 0;
  const bool littleEndian = format[0] == 'b';
  if (binaryType == 1 || binaryType == 2) {
    if (width != 1 && width != 2 && width != 4) return 0;
    const uint64_t raw = ReadUnsigned(value, width, littleEndian);
    // An unsigned 4-byte value above 2147483647 keeps its bits and comes out negative: 0xFFFFFFFF
    // gives -1. ValueAsText casts it back before printing.
    if (binaryType == 1) return static_cast<int32_t>(static_cast<uint32_t>(raw));
    // For 2 bytes the shift is 48: 0xFFFE moves to the top, its sign bit becomes that of the
    // int64, and shifting back gives -2.
    const int shift = 64 - 8 * width;  // sign extension from the value's own width
    return static_cast<int32_t>(static_cast<int64_t>(raw << shift) >> shift);
  }
  if (binaryType == 4 && (width == 4 || width == 8)) {
    return TruncateToInt32(ReadIeee(value, width, littleEndian));
  }
  return 0;
}

// Level-2 values are UTF-16 whatever `codePage` says; other text passes through UTF-16 unless it
// is already UTF-8.
std::string ISO8211SubfieldDefn::ValueAsText(const uint8_t* value, int32_t length,
                                             int32_t codePage) const {
  if (value == nullptr || length <= 0 || format.empty()) return {};
  if (IsText()) {
    if (field != nullptr && field->lexicalLevel == 2) {
      return WideToUtf8(Utf16Characters(value, length), kCodePageUtf8);
    }
    if (codePage == kCodePageUtf8) return Bytes(value, length);
    return WideToUtf8(Utf8ToWide(Bytes(value, length), codePage), kCodePageUtf8);
  }
  if (!IsBinary()) return {};
  // Comes before the width check because the hex text covers all `length` bytes.
  if (valueClass == kValueBitString) {
    std::string hex;
    ToHexUpper(value, static_cast<size_t>(length), hex);
    return "0X" + hex;
  }
  if (length < width) return {};
  char buffer[kFormat32Size];
  int written = -1;
  const bool littleEndian = format[0] == 'b';
  if ((binaryType == 1 || binaryType == 2) && (width == 1 || width == 2 || width == 4)) {
    const int32_t v = ValueAsInt(value, length);
    written = binaryType == 1 ? Format32(buffer, "%u", static_cast<uint32_t>(v))
                              : Format32(buffer, "%d", v);
  } else if (binaryType == 4 && (width == 4 || width == 8)) {
    written = Format32(buffer, "%g", ReadIeee(value, width, littleEndian));
  }
  // `written` is still -1 for a type or width without a branch above, which gives an empty text.
  return written > 0 ? std::string(buffer, static_cast<size_t>(written)) : std::string();
}

std::u16string ISO8211SubfieldDefn::ValueAsWideText(const uint8_t* value, int32_t length,
                                                    int32_t codePage) const {
  if (value == nullptr || length <= 0 || format.empty()) return {};
  if (IsText()) {
    if (field != nullptr && field->lexicalLevel == 2) return Utf16Characters(value, length);
    return Utf8ToWide(Bytes(value, length), codePage);
  }
  // `codePage` plays no part here, because ValueAsText uses it for character formats only.
  if (IsBinary()) return Utf8ToWide(ValueAsText(value, length, kCodePageAnsi), kCodePageAnsi);
  return {};
}

// The description begins with `fieldControlLength` bytes of field controls, then the three texts.
// The object is meant to be filled once: an early end leaves later texts as they were.
bool ISO8211FieldDefn::Parse(std::string_view fieldTag, const uint8_t* bytes, int32_t length,
                             int32_t fieldControlLength) {
  if (bytes == nullptr || fieldControlLength < 1 || length < fieldControlLength) return false;
  tag.assign(fieldTag);
  ToUpperAscii(tag);
  tagKey = ISO8211NameKey(tag);
  repeating = std::find(std::begin(kRepeatingTags), std::end(kRepeatingTags), tag) !=
              std::end(kRepeatingTags);

  const char structure = static_cast<char>(bytes[0]);
  dataStructure = structure >= '1' && structure <= '3' ? structure - '0' : 0;
  if (fieldControlLength > 1) {
    const char type = static_cast<char>(bytes[1]);
    dataType = type >= '1' && type <= '6' ? type - '0' : 0;
  }
  // The level occupies bytes 6 to 8, so only controls of at least 9 bytes hold it.
  if (fieldControlLength > 8) {
    const std::string_view level(reinterpret_cast<const char*>(bytes) + 6, 3);
    lexicalLevel = level == "-A " ? 1 : level == "%/A" ? 2 : 0;
  }

  // Name, array descriptor and format controls, each ended by a unit or field terminator; the
  // description's last byte is its own terminator and is not scanned.
  std::string* parts[] = {&name, &arrayDescriptor, &formatControls};
  int32_t pos = fieldControlLength;
  for (std::string* part : parts) {
    const int32_t start = pos;
    while (pos < length - 1 && bytes[pos] != kUnitTerminator && bytes[pos] != kFieldTerminator) {
      ++pos;
    }
    part->assign(reinterpret_cast<const char*>(bytes) + start, static_cast<size_t>(pos - start));
    if (pos >= length - 1) break;
    ++pos;
  }

  // The file control field lists tag pairs in its descriptor and has no subfields.
  if (tag.find_first_not_of('0') == std::string::npos) return true;
  // Names must come first, because ParseFormats assigns the formats to the existing subfields by
  // position.
  if (!ParseSubfieldNames()) return false;
  // Without format controls the subfields keep an empty format, for which the value functions
  // return 0 or empty text.
  if (dataStructure == 0 && formatControls.empty()) return true;
  return ParseFormats();
}

// Without a descriptor, a field of structure 0 gets one subfield named after its tag. "*YCOO!XCOO"
// marks the field as repeating and gives YCOO and XCOO; whatever stands before the last '*' is
// dropped.
bool ISO8211FieldDefn::ParseSubfieldNames() {
  std::string labels = arrayDescriptor;
  if (dataStructure == 0 && labels.empty()) labels = tag;
  const size_t star = labels.rfind('*');
  if (star != std::string::npos) {
    repeating = true;
    labels.erase(0, star + 1);
  }
  std::vector<std::string> names;
  SplitString(labels, "!", names);
  if (static_cast<int32_t>(names.size()) > kMaxSubfields) return false;
  subfields.clear();
  subfields.reserve(names.size());
  for (std::string& n : names) {
    ISO8211SubfieldDefn subfield;
    subfield.field = this;
    // The key must be taken before the name is moved away on the next line.
    subfield.nameKey = ISO8211NameKey(n);
    subfield.name = std::move(n);
    subfields.push_back(std::move(subfield));
  }
  return true;
}

// Pairs the n-th format item with the n-th subfield; surplus items are ignored, too few are an
// error.
bool ISO8211FieldDefn::ParseFormats() {
  std::vector<std::string> items;
  if (!ExpandFormatControls(formatControls, items) || items.size() < subfields.size()) {
    return false;
  }
  bool allFixed = true;
  int64_t size = 0;
  for (size_t i = 0; i < subfields.size(); ++i) {
    std::string item = items[i];
    TrimLeft(item, kDigits);
    if (!subfields[i].SetFormat(item)) return false;
    allFixed = allFixed && !subfields[i].variable;
    subfields[i].offset = size;
    size += subfields[i].width;
  }
  // With "(b12,b14)" the offsets are 0 and 2 and the repetition takes 6 bytes. One variable
  // subfield makes this 0, and then the offsets must not be used. The sum is 64 bits wide, so it
  // cannot overflow before the comparison.
  repetitionSize = allFixed && size <= INT32_MAX ? static_cast<int32_t>(size) : 0;
  return true;
}


}  // namespace Tavrik

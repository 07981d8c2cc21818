// Decoding attribute texts: the user's code page first, the cell's declared lexical level where
// the code page fails, and plain ASCII (by far the most common text) without any conversion.
#include "s57/attribute_text.h"

#include <algorithm>
#include <cstring>

#include "core/code_page.h"
#include "s57/iso8211_record.h"

namespace Tavrik {
namespace {

// The code pages the import offers all keep ASCII as it is.
bool KeepsAscii(int32_t codePage) noexcept {
  return codePage == kCodePageAnsi || codePage == kCodePageGbk || codePage == kCodePageWestern ||
         codePage == kCodePageUtf8;
}

// The value's bytes up to its first zero byte, as every conversion of the program reads a text.
std::string_view UpToZero(const uint8_t* bytes, int32_t length) noexcept {
  const auto* end = static_cast<const uint8_t*>(std::memchr(bytes, 0, static_cast<size_t>(length)));
  return {reinterpret_cast<const char*>(bytes), static_cast<size_t>((end != nullptr ? end : bytes + length) - bytes)};
}

bool IsAscii(std::string_view text) noexcept {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A text that the code page cannot decode, by the level the cell declares. Bytes above 127 in a
// text declared ASCII are read as ISO 8859-1 too: that keeps every byte as a character of its
// own, where any other reading would have to drop or replace it.
std::u16string DeclaredLevelText(const uint8_t* bytes, int32_t length, uint8_t level) {
  std::u16string out;
  if (level == kLexicalLevelUcs2) {
    out.resize(static_cast<size_t>(length / 2));
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return out;
  }
  for (const char c : UpToZero(bytes, length)) out.push_back(static_cast<unsigned char>(c));
  return out;
}

std::u16string DecodeText(const uint8_t* bytes, int32_t length, int32_t codePage, uint8_t level) {
  std::u16string text;
  if (Utf8ToWideExact(std::string(UpToZero(bytes, length)), codePage, text)) return text;
  return DeclaredLevelText(bytes, length, level);
}

// The bytes of a value that this file decodes, or null when the field description reads it.
const uint8_t* EightBitText(const ISO8211Field& field, int32_t subfieldIndex, int32_t repetition,
                            int32_t& length) {
  if (field.defn == nullptr || field.defn->lexicalLevel == kLexicalLevelUcs2 || subfieldIndex < 0 ||
      subfieldIndex >= field.defn->SubfieldCount() ||
      !field.defn->subfields[static_cast<size_t>(subfieldIndex)].IsText()) {
    return nullptr;
  }
  return field.SubfieldBytes(subfieldIndex, repetition, length);
}

}  // namespace

bool AttributeText(const ISO8211Field& field, int32_t subfieldIndex, int32_t repetition,
                   int32_t codePage, uint8_t declaredLevel, std::string& out) {
  int32_t length = 0;
  const uint8_t* bytes = EightBitText(field, subfieldIndex, repetition, length);
  if (bytes == nullptr) return field.SubfieldText(subfieldIndex, out, repetition, codePage);
  const std::string_view text = UpToZero(bytes, length);
  if (KeepsAscii(codePage) && IsAscii(text)) {
    out.assign(text);
  } else {
    out = WideToUtf8(DecodeText(bytes, length, codePage, declaredLevel), kCodePageUtf8);
  }
  return true;
}

bool AttributeWideText(const ISO8211Field& field, int32_t subfieldIndex, int32_t repetition,
                       int32_t codePage, uint8_t declaredLevel, std::u16string& out) {
  int32_t length = 0;
  const uint8_t* bytes = EightBitText(field, subfieldIndex, repetition, length);
  if (bytes == nullptr) return field.SubfieldWideText(subfieldIndex, out, repetition, codePage);
  out = DecodeText(bytes, length, codePage, declaredLevel);
  return true;
}

}  // namespace Tavrik

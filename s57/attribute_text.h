// Attribute texts of a cell. They are decoded with the code page the user chose for the import;
// a text that is not valid in that code page is decoded by the lexical level the cell declares
// for its attribute texts (DSSI AALL for ATTF and ATTV, NALL for NATF) rather than having its
// characters replaced, so that a cell's own texts survive any choice of code page.
#pragma once

#include <cstdint>
#include <string>

namespace Tavrik {

class ISO8211Field;

// Lexical levels of S-57 texts.
inline constexpr uint8_t kLexicalLevelAscii = 0;
inline constexpr uint8_t kLexicalLevelLatin1 = 1;
inline constexpr uint8_t kLexicalLevelUcs2 = 2;

// The value of subfield `subfieldIndex` in `repetition` of `field` as UTF-8 (AttributeText) or
// UTF-16 (AttributeWideText), or false, with `out` unchanged, when there is no such value.
// Fields of lexical level 2 and binary formats are read as their field description says.
bool AttributeText(const ISO8211Field& field, int32_t subfieldIndex, int32_t repetition,
                   int32_t codePage, uint8_t declaredLevel, std::string& out);
bool AttributeWideText(const ISO8211Field& field, int32_t subfieldIndex, int32_t repetition,
                       int32_t codePage, uint8_t declaredLevel, std::u16string& out);

}  // namespace Tavrik

// Small text operations shared by the whole program: UTF-8 sequence checks, trimming,
// splitting, ASCII upper-casing, the decimal-number test, hexadecimal text and bounded
// printf-style formatting. All are free functions without state; any thread may call them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/code_page.h"

namespace Tavrik {

// The whitespace set that splitting and the position parser trim.
inline constexpr const char* kWhitespace = "\t\n\v\f\r ";

// Length 1 to 6 of the UTF-8 sequence at `bytes`; 0 when it is invalid; -k when its k-th byte
// is needed but fewer than k bytes are available (-1 when nothing is available). Only the lead
// byte class and the continuation bytes are examined.
int Utf8CharLength(const unsigned char* bytes, int available) noexcept;

// Number of UTF-8 sequences from the start up to the first invalid or cut one.
unsigned Utf8Length(const std::string& text) noexcept;

// Remove the leading (trailing) bytes of `text` that occur in the zero-terminated `set`.
// A null set leaves the text alone.
void TrimLeft(std::string& text, const char* set);
void TrimRight(std::string& text, const char* set);

// Splits `text` at every occurrence of `separator`, trims each piece with kWhitespace and
// appends the pieces (empty ones only when skipEmpty is off) to `out`, which is never cleared.
// Returns the number of pieces appended; an empty text or separator appends nothing.
int SplitString(const std::string& text, const std::string& separator, std::vector<std::string>& out,
                bool skipEmpty = true);

// Reads "key=value" lists such as HTTP cache-control directives into `map`; items that do not
// split into exactly two pieces are ignored, a later key replaces an earlier one.
void SplitKeyValues(const std::string& text, const std::string& itemSeparator, const std::string& pairSeparator,
                    std::unordered_map<std::string, std::string>& map);

// 'a'..'z' become 'A'..'Z'; every other byte is unchanged.
void ToUpperAscii(std::string& text) noexcept;

// Decimal number test: digits, at most one point, an optional exponent letter with digits after
// it, signs only first or right after the exponent letter.
bool IsNumber(const std::string& text) noexcept;

// Replaces `out` by two upper-case hexadecimal digits per byte; a count of 0 leaves it alone.
void ToHexUpper(const void* bytes, std::size_t count, std::string& out);

// Size of the buffers of Format32.
inline constexpr std::size_t kFormat32Size = 32;

// printf-style formatting of one value into a 32-byte buffer. Returns the length written, or -1
// (buffer emptied) when formatting fails or the text needs more than 31 characters.
int Format32(char (&buffer)[kFormat32Size], const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace Tavrik

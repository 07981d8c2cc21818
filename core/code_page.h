// Conversions between 8-bit text in a named code page and UTF-16 text.
//
// The program keeps UTF-8 for paths, JSON, configuration and server data, and text in the
// ANSI code page (GBK, code page 936) for chart attribute texts, dataset and layer names and
// coordinate texts. UTF-16 (`std::u16string`, machine byte order) is the form at every window
// boundary. UTF-8 is converted here directly; the other code pages go through glibc iconv.
#pragma once

#include <string>

namespace Tavrik {

// Code page numbers as callers pass them. 0 means the ANSI code page of the installation,
// which is 936 here.
inline constexpr int kCodePageAnsi = 0;
inline constexpr int kCodePageGbk = 936;
inline constexpr int kCodePageWestern = 1252;
inline constexpr int kCodePageUtf8 = 65001;

// 8-bit text in `codePage` to UTF-16. The input ends at its first zero byte. An empty input, or a
// code page that cannot be converted, gives an empty result. Byte sequences that are invalid in
// the code page become U+FFFD.
std::u16string Utf8ToWide(const std::string& text, int codePage);

// Utf8ToWide that tells whether the text was valid: false when a byte sequence was invalid in
// `codePage` (and became U+FFFD in `out`) or the code page cannot be converted.
bool Utf8ToWideExact(const std::string& text, int codePage, std::u16string& out);

// UTF-16 to 8-bit text in `codePage` (UTF-8 only for 65001). The input ends at its first zero
// unit. Characters that the code page lacks become '?'; an unpaired surrogate becomes U+FFFD
// in UTF-8. An empty input or an unknown code page gives an empty result.
std::string WideToUtf8(const std::u16string& text, int codePage);

// Utf8ToWide with code page 65001.
std::u16string FromUtf8(const std::string& text);

}  // namespace Tavrik

// UTF-8 is converted by hand: it is by far the most common case and needs no converter state.
// Every other code page goes through a glibc iconv descriptor, kept per thread and per direction
// because opening one loads a converter module and callers convert many short texts in a row.
#include "core/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string_view>
#include <utility>

namespace Tavrik {
namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;
constexpr char kDefaultCharacter = '?';
constexpr const char* kUtf16Name = "UTF-16LE";
// Bytes iconv may write for one character in the code pages we use (GBK: two).
constexpr std::size_t kMaxBytesPerCharacter = 4;

// The input up to its first zero, as the conversions of the program always read it.
template <typename Char>
std::basic_string_view<Char> UpToZero(const std::basic_string<Char>& text)
{
    return std::basic_string_view<Char>(text.c_str());
}

bool IsContinuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// Decodes one well-formed UTF-8 sequence at `pos` into `cp`; returns its length, or 0 when the
// bytes there are no well-formed sequence (overlong forms, surrogates and values above U+10FFFF
// are not well-formed).
std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t& cp) noexcept
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if (lead >= 0xC2 && lead < 0xE0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - pos < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if (!IsContinuation(byte)) return 0;
        cp = (cp << 6) | (byte & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return 0;
    return length;
}

bool IsWellFormedUtf8(std::string_view text) noexcept
{
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(text, pos, cp);
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(text, pos, cp);
        if (length == 0) {
            out.push_back(kReplacementCharacter);
            ++pos;
        } else if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
            pos += length;
        } else {
            out.push_back(static_cast<char16_t>(cp));
            pos += length;
        }
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        const char16_t unit = text[pos];
        if (unit >= 0xD800 && unit < 0xDC00 && pos + 1 < text.size() && text[pos + 1] >= 0xDC00 &&
            text[pos + 1] < 0xE000) {
            AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[pos + 1]) - 0xDC00));
            ++pos;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            AppendUtf8(out, kReplacementCharacter);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

// The iconv name of a code page other than UTF-8; 0 is the ANSI code page, GBK.
std::string IconvName(int codePage)
{
    if (codePage == kCodePageAnsi || codePage == kCodePageGbk) return "GBK";
    return "CP" + std::to_string(codePage);
}

// The iconv descriptors this thread has opened, by code page and direction. (iconv_t)-1 is kept
// for a code page that cannot be opened, so it is not tried again.
class ConverterCache {
public:
    ConverterCache() = default;
    ConverterCache(const ConverterCache&) = delete;
    ConverterCache& operator=(const ConverterCache&) = delete;
    ~ConverterCache()
    {
        for (auto& [key, cd] : converters_)
            if (cd != Invalid()) iconv_close(cd);
    }

    // A descriptor in its initial shift state, or Invalid().
    iconv_t Get(int codePage, bool toWide)
    {
        const auto key = std::make_pair(codePage, toWide);
        auto it = converters_.find(key);
        if (it == converters_.end()) {
            const std::string name = IconvName(codePage);
            iconv_t cd = toWide ? iconv_open(kUtf16Name, name.c_str()) : iconv_open(name.c_str(), kUtf16Name);
            it = converters_.emplace(key, cd).first;
        }
        if (it->second != Invalid()) iconv(it->second, nullptr, nullptr, nullptr, nullptr);
        return it->second;
    }

    static iconv_t Invalid() noexcept { return reinterpret_cast<iconv_t>(-1); }

private:
    std::map<std::pair<int, bool>, iconv_t> converters_;
};

iconv_t Converter(int codePage, bool toWide)
{
    thread_local ConverterCache cache;
    return cache.Get(codePage, toWide);
}

// Input bytes that one unconvertible character takes at `in`.
using SkipFunction = std::size_t (*)(const char* in, std::size_t left);

std::size_t SkipByte(const char*, std::size_t) { return 1; }

// One UTF-16 unit, or two for a surrogate pair, so that a character outside the basic plane
// gives one replacement.
std::size_t SkipUtf16Character(const char* in, std::size_t left)
{
    const auto unitAt = [in](std::size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(in[i]) | (static_cast<unsigned char>(in[i + 1]) << 8));
    };
    constexpr std::size_t kUnit = sizeof(char16_t);
    if (left >= 2 * kUnit && unitAt(0) >= 0xD800 && unitAt(0) < 0xDC00 && unitAt(kUnit) >= 0xDC00 &&
        unitAt(kUnit) < 0xE000)
        return 2 * kUnit;
    return kUnit;
}

// Runs `cd` over the whole input. A sequence that cannot be converted is replaced by
// `replacement` (bytes in the output encoding) and passed over as `skip` says; `replaced`, when
// given, is set when that happened. False when the converter fails in any other way.
bool RunIconv(iconv_t cd, const char* input, std::size_t inputSize, std::string_view replacement,
              SkipFunction skip, std::string& out, bool* replaced = nullptr)
{
    auto* in = const_cast<char*>(input);
    std::size_t inLeft = inputSize;
    out.assign(inputSize * kMaxBytesPerCharacter + kMaxBytesPerCharacter, '\0');
    std::size_t written = 0;
    while (true) {
        char* outPtr = out.data() + written;
        std::size_t outLeft = out.size() - written;
        const std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const int error = errno;
        written = out.size() - outLeft;
        if (result != static_cast<std::size_t>(-1)) break;
        if (error == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        if (error != EILSEQ && error != EINVAL) return false;
        if (replaced != nullptr) *replaced = true;
        if (out.size() - written < replacement.size()) out.resize(out.size() * 2);
        out.replace(written, replacement.size(), replacement);
        written += replacement.size();
        const std::size_t step = std::min(skip(in, inLeft), inLeft);
        in += step;
        inLeft -= step;
        if (error == EINVAL || inLeft == 0) break;
    }
    out.resize(written);
    return true;
}

// Utf8ToWide; `exact`, when given, is cleared when a byte sequence was replaced.
std::u16string ToWide(const std::string& text, int codePage, bool* exact)
{
    const std::string_view input = UpToZero(text);
    if (input.empty()) return {};
    if (codePage == kCodePageUtf8) {
        if (exact != nullptr) *exact = IsWellFormedUtf8(input);
        return Utf8ToUtf16(input);
    }

    const iconv_t cd = Converter(codePage, true);
    if (cd == ConverterCache::Invalid()) {
        if (exact != nullptr) *exact = false;
        return {};
    }
    constexpr char16_t replacement[] = {kReplacementCharacter};
    std::string bytes;
    bool replaced = false;
    if (!RunIconv(cd, input.data(), input.size(),
                  std::string_view(reinterpret_cast<const char*>(replacement), sizeof replacement), SkipByte,
                  bytes, &replaced)) {
        if (exact != nullptr) *exact = false;
        return {};
    }
    if (exact != nullptr) *exact = !replaced;
    std::u16string out(bytes.size() / sizeof(char16_t), u'\0');
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return std::u16string(UpToZero(out));
}

}  // namespace

std::u16string Utf8ToWide(const std::string& text, int codePage) { return ToWide(text, codePage, nullptr); }

bool Utf8ToWideExact(const std::string& text, int codePage, std::u16string& out)
{
    bool exact = true;
    out = ToWide(text, codePage, &exact);
    return exact;
}

std::string WideToUtf8(const std::u16string& text, int codePage)
{
    const std::u16string_view input = UpToZero(text);
    if (input.empty()) return {};
    if (codePage == kCodePageUtf8) return Utf16ToUtf8(input);

    const iconv_t cd = Converter(codePage, false);
    if (cd == ConverterCache::Invalid()) return {};
    std::string bytes;
    bytes.reserve(input.size() * sizeof(char16_t));
    for (const char16_t unit : input) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    std::string out;
    if (!RunIconv(cd, bytes.data(), bytes.size(), std::string_view(&kDefaultCharacter, 1), SkipUtf16Character, out))
        return {};
    return out;
}

std::u16string FromUtf8(const std::string& text) { return Utf8ToWide(text, kCodePageUtf8); }

}  // namespace Tavrik

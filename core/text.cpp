// The small text operations. They work on bytes: multi-byte characters pass through unchanged
// because no operation here compares anything but ASCII bytes.
#include "core/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Tavrik {
namespace {

constexpr int kMaxUtf8SequenceLength = 6;

bool IsContinuationByte(unsigned char byte) noexcept { return byte >= 0x80 && byte <= 0xBF; }

}  // namespace

// Returns the length of the sequence at bytes (1 to 6), 0 when it is malformed, or a negative
// value when it is cut short: -k means that the bytes present fit so far but the k-th is missing.
// No input at all gives -1.
int Utf8CharLength(const unsigned char* bytes, int available) noexcept
{
    if (bytes == nullptr || available <= 0) return -1;
    const unsigned char lead = bytes[0];
    if (lead < 0x80) return 1;
    // 0x80 to 0xBF are continuation bytes and cannot begin a sequence.
    if (lead < 0xC0) return 0;
    // The lead byte below which a sequence has k bytes, for k = 2 ... 5.
    constexpr unsigned char kLeadLimits[] = {0xE0, 0xF0, 0xF8, 0xFC};
    for (int k = 2; k <= kMaxUtf8SequenceLength; ++k) {
        if (available < k) return -k;
        if (!IsContinuationByte(bytes[k - 1])) return 0;
        // For E2 82 AC, k = 2 goes on because E2 is not below E0, and k = 3 returns 3 because E2
        // is below F0. Six bytes have no limit entry, so that case leaves the loop.
        if (k < kMaxUtf8SequenceLength && lead < kLeadLimits[k - 2]) return k;
    }
    return kMaxUtf8SequenceLength;
}

unsigned Utf8Length(const std::string& text) noexcept
{
    unsigned count = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t left = text.size() - pos;
        // Clamping before the cast keeps a remainder larger than an int from being converted; no
        // sequence needs more than six bytes.
        const int length = Utf8CharLength(bytes + pos, left > kMaxUtf8SequenceLength ? kMaxUtf8SequenceLength
                                                                                     : static_cast<int>(left));
        // Malformed or truncated input ends the count, and the characters before it are still
        // returned. Going on with a length of 0 would never advance.
        if (length <= 0) break;
        pos += static_cast<std::size_t>(length);
        ++count;
    }
    return count;
}

void TrimLeft(std::string& text, const char* set)
{
    if (set == nullptr || text.empty()) return;
    const std::size_t first = text.find_first_not_of(set);
    // No byte outside the set means that the whole text is trimmed away.
    if (first == std::string::npos)
        text.clear();
    else
        text.erase(0, first);
}

void TrimRight(std::string& text, const char* set)
{
    if (set == nullptr || text.empty()) return;
    const std::size_t last = text.find_last_not_of(set);
    if (last == std::string::npos)
        text.clear();
    else
        text.erase(last + 1);
}

// Appends to out without clearing it and returns only the number added by this call. For "a,,b"
// split at "," that is 3, or 2 with skipEmpty.
int SplitString(const std::string& text, const std::string& separator, std::vector<std::string>& out,
                bool skipEmpty)
{
    if (text.empty() || separator.empty()) return 0;
    int appended = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t found = text.find(separator, start);
        std::string piece = text.substr(start, found == std::string::npos ? std::string::npos : found - start);
        TrimLeft(piece, kWhitespace);
        TrimRight(piece, kWhitespace);
        // Emptiness is judged after trimming, so a piece of whitespace alone counts as empty.
        if (!piece.empty() || !skipEmpty) {
            out.push_back(std::move(piece));
            ++appended;
        }
        if (found == std::string::npos) break;
        // After a trailing separator start equals text.size(), which substr accepts: "a," yields
        // "a" and then an empty piece.
        start = found + separator.size();
    }
    return appended;
}

void SplitKeyValues(const std::string& text, const std::string& itemSeparator, const std::string& pairSeparator,
                    std::unordered_map<std::string, std::string>& map)
{
    std::vector<std::string> items;
    SplitString(text, itemSeparator, items, true);
    for (const std::string& item : items) {
        std::vector<std::string> pair;
        // Empty pieces are kept here so that "k=" split at "=" still makes a pair, with an empty
        // value. "a=b=c" makes three pieces and is dropped. A repeated key takes the last value.
        if (SplitString(item, pairSeparator, pair, false) == 2) map[pair[0]] = pair[1];
    }
}

void ToUpperAscii(std::string& text) noexcept
{
    // The explicit range keeps the result independent of the C locale, unlike toupper.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

bool IsNumber(const std::string& text) noexcept
{
    const std::size_t n = text.size();
    if (n == 0) return false;
    bool seenPoint = false;
    std::size_t exponentAt = std::string::npos;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '+' || c == '-') {
            // A sign may stand first or directly after the exponent letter: "1e-5" passes this
            // test, "1-5" does not.
            if (i != 0 && (exponentAt == std::string::npos || i != exponentAt + 1)) return false;
        } else if (c == '.') {
            // One point at most, and only before the exponent: "1.5e3" passes, "1e3.5" does not.
            if (n < 2 || seenPoint || exponentAt != std::string::npos) return false;
            seenPoint = true;
        } else if (c == 'E' || c == 'e') {
            if (exponentAt != std::string::npos || i == 0 || i == n - 1) return false;
            exponentAt = i;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Empty or null input leaves out as it was; otherwise its content is replaced. The bytes must not
// lie inside out, which is overwritten before they are read.
void ToHexUpper(const void* bytes, std::size_t count, std::string& out)
{
    if (count == 0 || bytes == nullptr) return;
    constexpr char kDigits[] = "0123456789ABCDEF";
    const auto* in = static_cast<const unsigned char*>(bytes);
    out.assign(2 * count, '0');
    for (std::size_t i = 0; i < count; ++i) {
        // High half first, so 0xAF becomes "AF".
        out[2 * i] = kDigits[in[i] >> 4];
        out[2 * i + 1] = kDigits[in[i] & 0x0F];
    }
}

int Format32(char (&buffer)[kFormat32Size], const char* format, ...)
{
    buffer[0] = '\0';
    if (format == nullptr) return -1;
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, kFormat32Size, format, args);
    va_end(args);
    // vsnprintf returns the length the full text needs without its terminator, so a length equal
    // to the buffer size is already cut off. Such text is discarded, not returned in part.
    if (length < 0 || static_cast<std::size_t>(length) >= kFormat32Size) {
        buffer[0] = '\0';
        return -1;
    }
    return length;
}

}  // namespace Tavrik

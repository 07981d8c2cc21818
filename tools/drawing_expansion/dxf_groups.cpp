#include "tools/drawing_expansion/dxf_groups.h"

#include <cstdint>
#include <limits>

namespace Tavrik::Standin {

namespace {

// The blanks C's isspace knows in the C locale: atoi skips them, line ends included.
bool IsBlank(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsLineEnd(char c) noexcept { return c == '\n' || c == '\r'; }

char Lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

DxfGroupReader::DxfGroupReader(std::string_view drawing) noexcept
    : bytes_(drawing.substr(0, drawing.find('\0'))) {}

bool DxfGroupReader::Next(DxfGroup& group) noexcept {
    while (!damaged_ && pos_ < bytes_.size()) {
        // The run atoi reads is cut one past the longest agreed on, which it then reaches.
        std::size_t codeRun = 0;
        const int code = GdalAtoi(bytes_.substr(pos_, kMaxCodeLineBytes + 1), codeRun);
        const std::size_t codeEnd = LineEnd(pos_);
        if (codeRun > kMaxCodeLineBytes || codeEnd - pos_ > kMaxCodeLineBytes) {
            damaged_ = true;
            return false;
        }
        const std::size_t valueStart = NextLine(codeEnd);
        if (codeEnd == bytes_.size() || valueStart == bytes_.size()) return false;
        const std::size_t valueEnd = LineEnd(valueStart);
        if (valueEnd - valueStart > kMaxValueLineBytes) {
            damaged_ = true;
            return false;
        }
        if (valueEnd == bytes_.size()) return false;
        pos_ = NextLine(valueEnd);
        if (code == kCommentCode) continue;
        group = {code, bytes_.substr(valueStart, valueEnd - valueStart)};
        return true;
    }
    return false;
}

std::size_t DxfGroupReader::LineEnd(std::size_t start) const noexcept {
    std::size_t end = start;
    while (end < bytes_.size() && !IsLineEnd(bytes_[end])) ++end;
    return end;
}

std::size_t DxfGroupReader::NextLine(std::size_t end) const noexcept {
    if (end >= bytes_.size()) return bytes_.size();
    const bool pair = end + 1 < bytes_.size() && IsLineEnd(bytes_[end + 1]) && bytes_[end + 1] != bytes_[end];
    return end + (pair ? 2 : 1);
}

bool EqualNoCase(std::string_view value, std::string_view keyword) noexcept {
    if (value.size() != keyword.size()) return false;
    for (std::size_t i = 0; i < value.size(); ++i)
        if (Lower(value[i]) != Lower(keyword[i])) return false;
    return true;
}

std::string_view GdalValue(std::string_view value) noexcept { return value.substr(0, kGdalValueBytes); }

int GdalAtoi(std::string_view text, std::size_t& length) noexcept {
    // A magnitude past a long's range saturates, and the int keeps the low 32 bits of the long.
    constexpr std::uint64_t kLongMagnitude = std::uint64_t{1} << 63;
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    std::uint64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        magnitude = magnitude > (kLongMagnitude - digit) / 10 ? kLongMagnitude : magnitude * 10 + digit;
    }
    length = i;
    std::int64_t value = 0;
    if (negative) {
        value = magnitude >= kLongMagnitude ? std::numeric_limits<std::int64_t>::min()
                                            : -static_cast<std::int64_t>(magnitude);
    } else {
        value = magnitude >= kLongMagnitude ? std::numeric_limits<std::int64_t>::max()
                                            : static_cast<std::int64_t>(magnitude);
    }
    return static_cast<int>(value);
}

int GdalAtoi(std::string_view text) noexcept {
    std::size_t length = 0;
    return GdalAtoi(text, length);
}

}  // namespace Tavrik::Standin

/*
 * Turns the caching headers of a tile reply into an expiry time, a modification time and an entity
 * tag, and turns those back into a conditional request. A header value passes from
 * ReadCacheHeaders either to MaxAgeOf or to ParseHttpDate, which picks a date grammar by the first
 * separator and walks the text with one DateCursor. Both grammars end in SecondsSinceEpoch, so
 * times are UTC seconds throughout and -1 stands for "no usable date". The helpers keep no state
 * between calls; Split and Trimmed return views that live only as long as the text they were
 * given. Expanding a path template is independent of the rest.
 */
#include "net/http_cache_headers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace Tavrik {

namespace {

// February has its common-year length; SecondsSinceEpoch admits the 29th separately.
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Indexed by tm_wday, which counts from Sunday, as the month names are by tm_mon, which counts
// from 0.
constexpr const char* kWeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Days from 0000-03-01 of the March-based calendar to 1970-01-01.
constexpr std::int64_t kEpochDays = 719499;

// A bounds-checked reader over the date text: every look past the end reads as a character
// that no rule accepts.
class DateCursor {
public:
    explicit DateCursor(std::string_view text) noexcept : text_(text) {}

    char At(std::size_t offset) const noexcept { return pos_ + offset < text_.size() ? text_[pos_ + offset] : '\0'; }
    std::size_t Remaining() const noexcept { return text_.size() - pos_; }
    // Clamped to the end, so pos_ never exceeds the size and Remaining cannot wrap around.
    void Skip(std::size_t count) noexcept { pos_ = std::min(text_.size(), pos_ + count); }
    void SkipSpaces() noexcept {
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    }
    // `count` digits at the cursor, consumed; -1 when they are not all there.
    int Digits(std::size_t count) noexcept {
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = At(i);
            // A failed read leaves the cursor where it was, which lets ParseAsctime try again with
            // fewer digits.
            if (c < '0' || c > '9') return -1;
            value = value * 10 + (c - '0');
        }
        Skip(count);
        return value;
    }
    bool Expect(char c) noexcept {
        if (At(0) != c) return false;
        Skip(1);
        return true;
    }
    // The first of a comma or a space from the cursor on, consumed; '\0' at the end.
    char SkipToCommaOrSpace() noexcept {
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == ',' || c == ' ') return c;
        }
        return '\0';
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Month 1 to 12 from the first letters of its name, or 0.
int MonthOf(const DateCursor& at) {
    // Looks only at the letters needed to tell the months apart, case-sensitively, and does not
    // move the cursor; callers skip the three letters themselves.
    switch (at.At(0)) {
        case 'A': return at.At(1) == 'p' ? 4 : 8;
        case 'D': return 12;
        case 'F': return 2;
        case 'J': return at.At(1) == 'a' ? 1 : (at.At(2) == 'n' ? 6 : 7);
        case 'M': return at.At(2) == 'r' ? 3 : 5;
        case 'N': return 11;
        case 'O': return 10;
        case 'S': return 9;
        default: return 0;
    }
}

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// HH:MM:SS; false when malformed.
bool ReadTime(DateCursor& at, int& hours, int& minutes, int& seconds) {
    // Checks only the shape; the ranges are left to SecondsSinceEpoch.
    hours = at.Digits(2);
    if (hours < 0 || !at.Expect(':')) return false;
    minutes = at.Digits(2);
    if (minutes < 0 || !at.Expect(':')) return false;
    seconds = at.Digits(2);
    return seconds >= 0;
}

std::int64_t SecondsSinceEpoch(int year, int month, int day, int hours, int minutes, int seconds) {
    // A leap second, written as 60, is refused too.
    if (hours > 23 || minutes > 59 || seconds > 59) return -1;
    const bool leapDay = month == 2 && day == 29 && IsLeapYear(year);
    if (day > kMonthDays[month - 1] && !leapDay) return -1;
    std::int64_t y = year;
    std::int64_t m = month - 2;
    // January and February count as months 11 and 12 of the year before, which puts the leap day
    // at the very end of the shifted year.
    if (month <= 2) {
        y -= 1;
        m += 12;
    }
    // m * 367 / 12 in whole numbers gives the days before the month, plus a constant 30 that
    // kEpochDays includes. For 6 Nov 1994, y = 1994 and m = 9: 728293 + 275 + 6 - 719499 = 9075
    // days, and with 08:49:37 the result is 784111777.
    const std::int64_t days = y * 365 + y / 4 - y / 100 + y / 400 + m * 367 / 12 + day - kEpochDays;
    return days * 86400 + hours * 3600 + minutes * 60 + seconds;
}

// The asctime form after its weekday: "Mon D HH:MM:SS YYYY" with the day padded by a space.
std::int64_t ParseAsctime(DateCursor& at) {
    const int month = MonthOf(at);
    if (month == 0) return -1;
    at.Skip(3);
    if (!at.Expect(' ')) return -1;
    if (at.At(0) == ' ') at.Skip(1);
    // For a padded day such as " 6" the space is already gone, so two digits fail on "6 " and the
    // single digit is read instead.
    int day = at.Digits(2);
    if (day < 0) day = at.Digits(1);
    // 14 characters are what " HH:MM:SS YYYY" takes.
    if (day < 0 || at.Remaining() < 14 || !at.Expect(' ')) return -1;
    int hours = 0, minutes = 0, seconds = 0;
    if (!ReadTime(at, hours, minutes, seconds) || !at.Expect(' ')) return -1;
    const int year = at.Digits(4);
    if (year < 0) return -1;
    return SecondsSinceEpoch(year, month, day, hours, minutes, seconds);
}

// RFC 1123 ("06 Nov 1994 08:49:37 GMT") and RFC 850 ("06-Nov-94 08:49:37 GMT").
std::int64_t ParseRfcDate(DateCursor& at) {
    const int day = at.Digits(2);
    if (day < 0) return -1;
    const bool rfc1123 = at.At(0) == ' ';
    // 18 characters are what " Nov 1994 08:49:37" takes, so the zone may be absent. The dashed
    // form needs no length test, as reads past the end are rejected on their own.
    if (rfc1123 ? at.Remaining() < 18 : at.At(0) != '-') return -1;
    at.Skip(1);
    const int month = MonthOf(at);
    if (month == 0) return -1;
    at.Skip(3);
    if (!at.Expect(rfc1123 ? ' ' : '-')) return -1;
    int year = at.Digits(rfc1123 ? 4 : 2);
    if (year < 0) return -1;
    // Two-digit years pivot at 70: 94 becomes 1994, 70 becomes 1970 and 69 becomes 2069.
    if (!rfc1123) year += year < 70 ? 2000 : 1900;
    int hours = 0, minutes = 0, seconds = 0;
    if (!at.Expect(' ') || !ReadTime(at, hours, minutes, seconds)) return -1;
    return SecondsSinceEpoch(year, month, day, hours, minutes, seconds);
}

bool IsHeaderSpace(char c) { return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' '; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsHeaderSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsHeaderSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Yields trimmed views into `text`, empty parts included, so there is at least one part even for
// an empty text.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(Trimmed(text.substr(start, end == std::string_view::npos ? text.size() - start : end - start)));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// The max-age of a Cache-Control value: an optional sign and decimal digits; nothing for any
// other value or one that does not fit.
std::optional<std::int64_t> MaxAgeOf(std::string_view value) {
    std::map<std::string_view, std::string_view> directives;
    for (const std::string_view item : Split(value, ',')) {
        if (item.empty()) continue;
        const std::vector<std::string_view> parts = Split(item, '=');
        // Directives without exactly one equals sign, such as "public", are passed over; a
        // repeated name keeps its last value.
        if (parts.size() == 2) directives[parts[0]] = parts[1];
    }
    const auto found = directives.find("max-age");
    if (found == directives.end() || found->second.empty()) return std::nullopt;
    std::string_view digits = found->second;
    const bool negative = digits.front() == '-';
    if (digits.front() == '+' || negative) {
        digits.remove_prefix(1);
        if (digits.empty()) return std::nullopt;
    }
    std::int64_t seconds = 0;
    for (const char c : digits) {
        // Tested before multiplying, so the result stays within a quarter of the 64-bit range and
        // adding the current time to it cannot overflow.
        if (c < '0' || c > '9' || seconds > (std::numeric_limits<std::int64_t>::max() / 4 - 9) / 10) {
            return std::nullopt;
        }
        seconds = seconds * 10 + (c - '0');
    }
    return negative ? -seconds : seconds;
}

}  // namespace

std::int64_t ParseHttpDate(std::string_view text) {
    if (text.empty()) return -1;
    DateCursor at(text);
    // "Sun Nov  6" meets a space first, "Sun, 06 Nov" and "Sunday, 06-Nov-94" a comma. With
    // neither, the cursor is at the end and the length test below refuses the text.
    const bool asctime = at.SkipToCommaOrSpace() == ' ';
    at.SkipSpaces();
    // 18 is the length of the shortest accepted remainder, "06-Nov-94 08:49:37".
    if (at.Remaining() < 18) return -1;
    return asctime ? ParseAsctime(at) : ParseRfcDate(at);
}

void ReadCacheHeaders(TileRecord& record, const HttpHeaders* headers, std::int64_t now) {
    // Reset first, so a reused record keeps no validators from an earlier reply.
    record.expiry = -1;
    record.lastModified = -1;
    record.tag.clear();
    bool maxAgeSeen = false;
    if (headers != nullptr) {
        // The multimap has no defined order, so max-age must win from either side: it overwrites
        // an Expires already read and, through maxAgeSeen, blocks a later one.
        for (const auto& [name, value] : *headers) {
            const std::string lower = LowerAscii(name);
            if (lower == "last-modified") {
                record.lastModified = ParseHttpDate(value);
            } else if (lower == "cache-control") {
                if (const auto maxAge = MaxAgeOf(value)) {
                    record.expiry = now + *maxAge;
                    maxAgeSeen = true;
                }
            } else if (lower == "expires") {
                if (!maxAgeSeen) record.expiry = ParseHttpDate(value);
            } else if (lower == "etag") {
                record.tag = value;
            }
        }
    }
    // Catches a missing or unreadable expiry as well as one already past. With now = 1000,
    // max-age=0 gives 1000 and becomes 1300, while max-age=60 stays at 1060.
    if (now >= record.expiry) {
        record.expiry = now + kDefaultTileFreshnessSeconds;
    }
}

void ReadCacheHeaders(TileRecord& record, const HttpCli& client) {
    ReadCacheHeaders(record, client.responseHeaders, static_cast<std::int64_t>(std::time(nullptr)));
}

std::string FormatHttpDate(std::int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    // The range tests keep the indexes within the name tables and the year within four digits.
    if (gmtime_r(&time, &utc) == nullptr || utc.tm_wday < 0 || utc.tm_wday > 6 || utc.tm_mon < 0 || utc.tm_mon > 11 ||
        utc.tm_year + 1900 > 9999) {
        return {};
    }
    // Formatted by hand rather than with strftime, whose names follow the process locale.
    std::array<char, 40> text{};
    std::snprintf(text.data(), text.size(), "%s, %02d %s %04d %02d:%02d:%02d GMT", kWeekdayNames[utc.tm_wday],
                  utc.tm_mday, kMonthNames[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text.data();
}

void AddConditionalHeaders(const TileRecord& record, HttpCli& client) {
    // Headers are added, not replaced, so calling this twice for one request would send them
    // twice.
    if (!record.tag.empty()) {
        client.requestHeaders.emplace("If-None-Match", record.tag);
    }
    if (record.lastModified >= 0) {
        client.requestHeaders.emplace("If-Modified-Since", FormatHttpDate(record.lastModified));
    }
}

bool ExpandTilePath(std::string_view pathTemplate, const TileKey& tile, std::string& path) {
    // After a false return `path` holds what was expanded up to the bad percent sign and must not
    // be used.
    path.clear();
    for (std::size_t i = 0; i < pathTemplate.size(); ++i) {
        const char c = pathTemplate[i];
        if (c != '%') {
            path += c;
            continue;
        }
        // Steps onto the character after the percent sign; the loop's own increment then passes
        // it. "/%z/%x/%y.png" for zoom 3, column 5, row 2 gives "/3/5/2.png".
        if (++i == pathTemplate.size()) return false;
        switch (pathTemplate[i]) {
            case '%': path += '%'; break;
            case 'x': path += std::to_string(tile.x); break;
            case 'y': path += std::to_string(tile.y); break;
            case 'z': path += std::to_string(tile.zoom); break;
            default: return false;
        }
    }
    return true;
}

}  // namespace Tavrik

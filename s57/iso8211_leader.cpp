// Parsing, checking and writing ISO 8211 leaders.
#include "s57/iso8211_leader.h"

#include <algorithm>
#include <cstdio>

#include "s57/decimal_prefix.h"

namespace Tavrik {
namespace {

// A leader number slice is at most this long; the directory sizes are single digits, so real
// files never come near it.
constexpr int32_t kMaxNumberSlice = 32;

// Digits that always fit an int32.
constexpr int32_t kMaxPlainDigits = 9;

// Largest number the five-digit fields of a leader can hold when written.
constexpr int32_t kMaxFiveDigits = 99999;

// A size is written as one digit, and 0 would mean an entry without that part.
bool IsSize(int8_t size) noexcept { return size >= 1 && size <= 9; }

// Appends the characters only when exactly one leader results.
int AppendLeader(const char* text, int written, std::vector<uint8_t>& out) {
  // snprintf reports the length it needed, or a negative number on error, so a number too wide for
  // its columns shows up here. `out` is then unchanged.
  if (written != kISO8211LeaderSize) return 0;
  out.insert(out.end(), text, text + kISO8211LeaderSize);
  return kISO8211LeaderSize;
}

}  // namespace

int32_t ISO8211LeaderNumber(const uint8_t* chars, int32_t count, int64_t available) noexcept {
  if (count < 1 || count > kMaxNumberSlice) count = kMaxNumberSlice;
  // The minimum is taken in 64 bits, so a large `available` is not cut down before it is compared.
  const auto length = static_cast<int32_t>(std::min<int64_t>(count, available));
  // Leaders and directories write their numbers as plain digits: those are read here directly,
  // and anything else (blanks, signs, more digits than an int32 holds) as DecimalPrefixValue does.
  if (length > 0 && length <= kMaxPlainDigits) {
    // At most nine digits come here, so the value stays within 999999999 and cannot overflow:
    // "00123" gives 123. A non-digit ends the loop early, and the whole slice is then read again
    // below.
    int32_t value = 0;
    int32_t i = 0;
    for (; i < length && chars[i] >= '0' && chars[i] <= '9'; ++i) value = value * 10 + (chars[i] - '0');
    if (i == length) return value;
  }
  return DecimalPrefixValue(chars, length);
}

// The field area cannot begin inside the leader, hence the lower bound of 24 for the base address.
bool ISO8211Leader::IsValid() const noexcept {
  return baseAddress >= kISO8211LeaderSize && IsSize(fieldLengthSize) &&
         IsSize(fieldPositionSize) && IsSize(fieldTagSize);
}

// Only copies the numbers; judging them is left to IsValid. The remaining bytes are compared as
// `size - offset`, which cannot overflow once the offset is known to lie within the data.
bool ISO8211Leader::ParseCommon(const uint8_t* data, int64_t offset, int64_t size) noexcept {
  if (data == nullptr || offset < 0 || offset >= size || size - offset < kISO8211LeaderSize) {
    return false;
  }
  const uint8_t* p = data + offset;
  recordLength = ISO8211LeaderNumber(p, 5, 5);
  leaderId = static_cast<char>(p[6]);
  baseAddress = ISO8211LeaderNumber(p + 12, 5, 5);
  fieldLengthSize = static_cast<int8_t>(ISO8211LeaderNumber(p + 20, 1, 1));
  fieldPositionSize = static_cast<int8_t>(ISO8211LeaderNumber(p + 21, 1, 1));
  fieldTagSize = static_cast<int8_t>(ISO8211LeaderNumber(p + 23, 1, 1));
  return true;
}

bool ISO8211DRLeader::IsValid() const noexcept {
  return ISO8211Leader::IsValid() && (leaderId == 'D' || leaderId == 'R');
}

// False may also mean that the leader was read but is not valid; the members then already hold the
// new values.
bool ISO8211DRLeader::Parse(const uint8_t* data, int64_t offset, int64_t size) {
  return ParseCommon(data, offset, size) && IsValid();
}

int ISO8211DRLeader::Write(std::vector<uint8_t>& out) const {
  // "%05d" pads but never shortens, so a sixth digit would shift every later column. The negative
  // length is tested here because IsValid does not look at it for data records.
  if (!IsValid() || recordLength < 0 || recordLength > kMaxFiveDigits ||
      baseAddress > kMaxFiveDigits) {
    return 0;
  }
  char text[kISO8211LeaderSize + 1];
  // The blanks place each value where ParseCommon reads it: the identifier at 6, the base address
  // at 12 and the sizes at 20, 21 and 23.
  const int written = std::snprintf(text, sizeof text, "%05d %c     %05d   %d%d0%d", recordLength,
                                    leaderId, baseAddress, fieldLengthSize, fieldPositionSize,
                                    fieldTagSize);
  return AppendLeader(text, written, out);
}

// The base class starts with a blank identifier, which IsValid would refuse.
ISO8211DDRLeader::ISO8211DDRLeader() noexcept { leaderId = 'L'; }

// Stricter than for data records: the length must cover at least the leader, and the field control
// length must match the interchange level. A control length of 9 with level '3' passes, with level
// '1' it does not.
bool ISO8211DDRLeader::IsValid() const noexcept {
  if (!ISO8211Leader::IsValid() || recordLength < kISO8211LeaderSize || leaderId != 'L') {
    return false;
  }
  if (extensionIndicator != ' ' && extensionIndicator != 'E' && extensionIndicator != 'H' &&
      extensionIndicator != 'h') {
    return false;
  }
  if (versionNumber != '1' && versionNumber != ' ') return false;
  if (fieldControlLength == 0 || fieldControlLength == 3) return interchangeLevel == '1';
  if (fieldControlLength == 6 || fieldControlLength == 9) {
    return interchangeLevel == '2' || interchangeLevel == '3';
  }
  return false;
}

bool ISO8211DDRLeader::Parse(const uint8_t* data, int64_t offset, int64_t size) {
  if (!ParseCommon(data, offset, size)) return false;
  const uint8_t* p = data + offset;
  // Runs after ParseCommon, which has made sure that 24 bytes are there. One byte outside
  // printable ASCII rejects the leader.
  for (int i = 0; i < kISO8211LeaderSize; ++i) {
    if (p[i] < 0x20 || p[i] > 0x7E) return false;
  }
  interchangeLevel = static_cast<char>(p[5]);
  extensionIndicator = static_cast<char>(p[7]);
  versionNumber = static_cast<char>(p[8]);
  applicationIndicator = static_cast<char>(p[9]);
  fieldControlLength = ISO8211LeaderNumber(p + 10, 2, 2);
  return IsValid();
}

// No test for a negative length is needed, since IsValid already requires at least 24.
int ISO8211DDRLeader::Write(std::vector<uint8_t>& out) const {
  if (!IsValid() || recordLength > kMaxFiveDigits || baseAddress > kMaxFiveDigits ||
      fieldControlLength > 99) {
    return 0;
  }
  char text[kISO8211LeaderSize + 1];
  const int written = std::snprintf(
      text, sizeof text, "%05d%c%c%c%c%c%02d%05d ! %d%d0%d", recordLength, interchangeLevel,
      leaderId, extensionIndicator, versionNumber, applicationIndicator, fieldControlLength,
      baseAddress, fieldLengthSize, fieldPositionSize, fieldTagSize);
  return AppendLeader(text, written, out);
}

}  // namespace Tavrik

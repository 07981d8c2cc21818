// Value conversions of FieldValue.
#include "store/field_value.h"

#include "core/rounding.h"
#include "core/text.h"
#include "store/number_text.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace Tavrik {

namespace {

// RoundHalfAway in 64 bits, saturating at the int64 range instead of overflowing.
std::int64_t RoundHalfAway64(double value)
{
    // 2^63 as a double; the largest int64 is not representable, so the test is >=.
    constexpr double kLimit = 9223372036854775808.0;
    // NaN fails every comparison below and would reach the cast, whose result is undefined for it.
    if (std::isnan(value))
        return 0;
    // Adding half a unit away from zero and then cutting the fraction rounds ties outward: 2.5
    // becomes 3 and -2.5 becomes -3.
    const double rounded = std::trunc(value > 0 ? value + 0.5 : value - 0.5);
    if (rounded >= kLimit)
        return std::numeric_limits<std::int64_t>::max();
    // Unlike the upper limit, -2^63 is itself a valid int64, so the test is strict and that value
    // passes on to the cast.
    if (rounded < -kLimit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(rounded);
}

// A blob of exactly sizeof(T) bytes read as a T, else zero.
template <typename T>
T BlobAs(const std::string& bytes)
{
    // The size must match exactly, so a 4-byte blob reads as an int32 but gives 0 as an int64 or a
    // double. The copy uses the machine's byte order and needs no alignment of the string's data.
    T value{};
    if (bytes.size() == sizeof(T))
        std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
}

// An empty blob gives empty text, not a bare "0X"; the bytes 0A FF give "0X0AFF".
std::string HexText(const std::string& bytes)
{
    if (bytes.empty())
        return {};
    std::string digits;
    ToHexUpper(bytes.data(), bytes.size(), digits);
    return "0X" + digits;
}

}  // namespace

void FieldValue::SetInt(std::int32_t value) noexcept
{
    // Each setter clears first, so that no bytes of an earlier text or blob stay behind a value of
    // another type.
    Clear();
    type_ = kFieldInt32;
    number_.int32 = value;
}

void FieldValue::SetInt64(std::int64_t value) noexcept
{
    Clear();
    type_ = kFieldInt64;
    number_.int64 = value;
}

void FieldValue::SetDouble(double value) noexcept
{
    Clear();
    type_ = kFieldDouble;
    number_.real = value;
}

void FieldValue::SetText(std::string_view text)
{
    Clear();
    bytes_.assign(text);
    type_ = kFieldText;
}

void FieldValue::SetBlob(std::span<const std::uint8_t> bytes)
{
    Clear();
    bytes_.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    type_ = kFieldBlob;
}

void FieldValue::SetBool(bool value) noexcept
{
    Clear();
    type_ = kFieldBool;
    number_.flag = value;
}

void FieldValue::Clear() noexcept
{
    type_ = kFieldNone;
    // The 64-bit member is zeroed so that no upper bytes of an earlier int64 or double remain when
    // a shorter number is stored next.
    number_.int64 = 0;
    bytes_.clear();
}

// Conversions never fail: a value of no type, an empty text or a blob of the wrong size gives 0.
// An int64 is narrowed without saturating, so 4294967297 gives 1.
std::int32_t FieldValue::AsInt() const
{
    switch (type_) {
    case kFieldInt32: return number_.int32;
    case kFieldInt64: return static_cast<std::int32_t>(number_.int64);  // the low 32 bits
    case kFieldDouble: return RoundHalfAway(number_.real);
    case kFieldText: return bytes_.empty() ? 0 : LeadingInt32(bytes_);
    case kFieldBlob: return BlobAs<std::int32_t>(bytes_);
    case kFieldBool: return number_.flag ? 1 : 0;
    default: return 0;
    }
}

std::int64_t FieldValue::AsInt64() const
{
    switch (type_) {
    case kFieldInt32: return number_.int32;
    case kFieldInt64: return number_.int64;
    // Uses the 64-bit rounding above, so a double beyond the int64 range gives the nearest limit
    // and NaN gives 0.
    case kFieldDouble: return RoundHalfAway64(number_.real);
    case kFieldText: return bytes_.empty() ? 0 : LeadingInt64(bytes_);
    case kFieldBlob: return BlobAs<std::int64_t>(bytes_);
    case kFieldBool: return number_.flag ? 1 : 0;
    default: return 0;
    }
}

double FieldValue::AsDouble() const
{
    switch (type_) {
    case kFieldInt32: return number_.int32;
    // A double holds integers exactly only up to 2^53, so larger values may be rounded:
    // 9007199254740993 becomes 9007199254740992.
    case kFieldInt64: return static_cast<double>(number_.int64);
    case kFieldDouble: return number_.real;
    case kFieldText: return bytes_.empty() ? 0.0 : LeadingDouble(bytes_);
    case kFieldBlob: return BlobAs<double>(bytes_);
    case kFieldBool: return number_.flag ? 1.0 : 0.0;
    default: return 0.0;
    }
}

std::string FieldValue::AsText() const
{
    switch (type_) {
    case kFieldInt32: return std::to_string(number_.int32);
    case kFieldInt64: return std::to_string(number_.int64);
    case kFieldDouble: return FormatDefault(number_.real);
    case kFieldText: return bytes_;
    case kFieldBlob: return HexText(bytes_);
    case kFieldBool: return number_.flag ? "TRUE" : "FALSE";
    default: return {};
    }
}

// The result is a view into this object, not a copy: it lasts only until the value is changed or
// destroyed. Numbers show their bytes in the machine's order, with a length that follows the
// stored type, such as 4 for an int32 and 8 for a double. A value of no type gives an empty span.
std::span<const std::uint8_t> FieldValue::RawBytes() const noexcept
{
    const auto* number = reinterpret_cast<const std::uint8_t*>(&number_);
    switch (type_) {
    case kFieldInt32: return {number, sizeof(std::int32_t)};
    case kFieldInt64: return {number, sizeof(std::int64_t)};
    case kFieldDouble: return {number, sizeof(double)};
    case kFieldBool: return {number, sizeof(bool)};
    case kFieldText:
    case kFieldBlob: return {reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size()};
    default: return {};
    }
}

}  // namespace Tavrik

// Helpers with which binary records are built and taken apart in byte vectors: strings with an
// unsigned 16-bit length prefix and 32-bit integers, in the machine's (little-endian) order.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace Tavrik {

// The length prefix is 16 bits wide, so this is the longest string a record can hold.
inline constexpr std::size_t kMaxString16Bytes = 0xFFFF;

// Reads a string stored as a uint16 length n and n bytes at `position`, never past `size` (the
// end of the buffer or of the record being read). On success `out` holds the bytes and
// `position` has moved past them; when the length or the bytes do not fit, the result is false
// and `position` and `out` are unchanged.
bool ReadString16(const std::uint8_t* buffer, std::size_t& position, std::size_t size, std::string& out);

// Appends the string's length as a uint16 and its bytes; returns the count appended (length + 2).
// A string longer than kMaxString16Bytes cannot be stored whole: nothing is appended and the
// result is 0.
std::size_t AppendString16(const std::string& text, std::vector<std::uint8_t>& out);

// Appends the four bytes of `value`; returns 4.
std::size_t WriteInt32(std::int32_t value, std::vector<std::uint8_t>& out);

// Little-endian loads and appends of fixed-width values (integers and IEEE floats), independent
// of the machine's byte order. Loads take a pointer that the caller has already checked to have
// room for the value.
template <typename T>
T LoadLE(const std::uint8_t* bytes) noexcept
{
    static_assert(std::is_arithmetic_v<T>);
    if constexpr (std::is_floating_point_v<T>) {
        using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
        return std::bit_cast<T>(LoadLE<Bits>(bytes));
    } else {
        using U = std::make_unsigned_t<T>;
        U value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) value = static_cast<U>(value | (U{bytes[i]} << (8 * i)));
        return static_cast<T>(value);
    }
}

template <typename T>
void AppendLE(std::vector<std::uint8_t>& out, T value)
{
    static_assert(std::is_arithmetic_v<T>);
    if constexpr (std::is_floating_point_v<T>) {
        using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
        AppendLE(out, std::bit_cast<Bits>(value));
    } else {
        using U = std::make_unsigned_t<T>;
        const U bits = static_cast<U>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
}

// True when bit `bit` (0 to 7) of `value` is set.
constexpr bool TestBit(std::uint8_t value, std::int32_t bit) noexcept
{
    return bit >= 0 && bit < 8 && ((value >> bit) & 1U) != 0;
}

}  // namespace Tavrik

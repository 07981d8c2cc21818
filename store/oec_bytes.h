// Little-endian loads and appends of fixed-width values: the byte order of every field of a
// chart cell, independent of the machine's order. Loads take a pointer that the caller has
// already checked to have room for the value.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace Tavrik {

template <typename T>
T LoadLE(const std::uint8_t* bytes) noexcept
{
    static_assert(std::is_integral_v<T> || std::is_same_v<T, double>);
    if constexpr (std::is_same_v<T, double>) {
        return std::bit_cast<double>(LoadLE<std::uint64_t>(bytes));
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
    static_assert(std::is_integral_v<T> || std::is_same_v<T, double>);
    if constexpr (std::is_same_v<T, double>) {
        AppendLE(out, std::bit_cast<std::uint64_t>(value));
    } else {
        using U = std::make_unsigned_t<T>;
        const U bits = static_cast<U>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
}

}  // namespace Tavrik

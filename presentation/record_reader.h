// Little-endian fields of the presentation library's binary records, read within the bytes of
// one record; appends are core's AppendLE and the AppendArray below. Records come from a
// container that may be damaged, so every read checks what remains before it copies anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "core/byte_buffer.h"

namespace Tavrik {

// Reads fields from data[position, size) and moves `position` past each field read. A field
// that does not fit gives false and leaves `position` where it was.
class RecordReader {
public:
    RecordReader(const std::uint8_t* data, std::size_t size, std::size_t& position) noexcept
        : data_(data), size_(size), position_(position) {}

    template <typename T>
    bool Number(T& value) noexcept
    {
        static_assert(std::is_arithmetic_v<T>);
        if (!Fits(sizeof(T))) return false;
        std::memcpy(&value, data_ + position_, sizeof(T));
        position_ += sizeof(T);
        return true;
    }

    bool String(std::string& value) { return position_ <= size_ && ReadString16(data_, position_, size_, value); }

    // `count` values of type T into `values` (replacing its content).
    template <typename T>
    bool Array(std::size_t count, std::vector<T>& values)
    {
        static_assert(std::is_arithmetic_v<T>);
        if (count > Remaining() / sizeof(T)) return false;
        values.resize(count);
        if (count != 0) std::memcpy(values.data(), data_ + position_, count * sizeof(T));
        position_ += count * sizeof(T);
        return true;
    }

protected:
    std::size_t Remaining() const noexcept { return position_ <= size_ ? size_ - position_ : 0; }
    bool Fits(std::size_t bytes) const noexcept { return bytes <= Remaining(); }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t& position_;
};

template <typename T>
void AppendArray(std::vector<std::uint8_t>& bytes, const T* values, std::size_t count)
{
    static_assert(std::is_arithmetic_v<T>);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(values);
    bytes.insert(bytes.end(), raw, raw + count * sizeof(T));
}

}  // namespace Tavrik

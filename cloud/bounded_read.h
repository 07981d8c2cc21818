// Reading one little-endian value of a record only when it fits before the record's end: the
// readers of the file-list record and of the service's list replies are built on it.
#pragma once

#include "core/byte_buffer.h"

#include <cstddef>
#include <cstdint>

// Reads a T at `position` and moves past it; false, with nothing moved, when fewer than
// sizeof(T) bytes remain before `end`.
template <typename T>
bool ReadBounded(const std::uint8_t* data, std::size_t& position, std::size_t end, T& value)
{
    if (position > end || end - position < sizeof(T)) return false;
    value = Tavrik::LoadLE<T>(data + position);
    position += sizeof(T);
    return true;
}

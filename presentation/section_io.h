// Reading the framed sections of a presentation-library container from a byte source: int32
// counts and sizes, and records read whole before they are parsed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace Tavrik {

class IReader;

// Reads exactly four bytes as a little-endian int32.
bool ReadInt32(IReader* reader, std::int32_t& value);

// Reads exactly `size` bytes into `block` (replacing its content). A size given by the container
// is not trusted: the block grows only as bytes actually arrive, so a damaged size fails at the
// end of the input instead of reserving memory for it.
bool ReadBlock(IReader* reader, std::int32_t size, std::vector<std::uint8_t>& block);

// Writes the whole vector; false on a short write.
bool WriteBytes(std::FILE* stream, const std::vector<std::uint8_t>& bytes);

}  // namespace Tavrik

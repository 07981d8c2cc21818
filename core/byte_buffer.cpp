// String and integer fields of binary records, little-endian like every file of the program.
#include "core/byte_buffer.h"

namespace Tavrik {
namespace {

// ReadString16 takes apart what AppendString16 writes: a two-byte length, low byte first, then the
// raw bytes with no terminator. Reading moves a position held by the caller, while both writers
// add to the end of a vector.
constexpr std::size_t kLengthBytes = 2;

}  // namespace

bool ReadString16(const std::uint8_t* buffer, std::size_t& position, std::size_t size, std::string& out)
{
    // Testing position > size first keeps the unsigned subtraction from wrapping to a huge value.
    if (buffer == nullptr || position > size || size - position < kLengthBytes) return false;
    const std::size_t length = static_cast<std::size_t>(buffer[position]) |
                               (static_cast<std::size_t>(buffer[position + 1]) << 8);
    // With size 10 and position 4, four bytes remain after the prefix, so a length of 5 fails here
    // before anything is changed.
    if (size - position - kLengthBytes < length) return false;
    out.assign(reinterpret_cast<const char*>(buffer + position + kLengthBytes), length);
    position += kLengthBytes + length;
    return true;
}

std::size_t AppendString16(const std::string& text, std::vector<std::uint8_t>& out)
{
    // An empty string returns 2, so 0 can only mean refusal.
    if (text.size() > kMaxString16Bytes) return 0;
    out.push_back(static_cast<std::uint8_t>(text.size() & 0xFF));
    out.push_back(static_cast<std::uint8_t>(text.size() >> 8));
    out.insert(out.end(), text.begin(), text.end());
    return text.size() + kLengthBytes;
}

std::size_t WriteInt32(std::int32_t value, std::vector<std::uint8_t>& out)
{
    // Negative values go out as two's complement: -2 becomes FE FF FF FF.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(bits >> shift));
    return sizeof bits;
}

}  // namespace Tavrik

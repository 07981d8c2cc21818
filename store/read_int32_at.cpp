// Little-endian int32 reads that check the bytes that remain.
#include "store/read_int32_at.h"

#include <bit>
#include <cstring>

namespace Tavrik {

// Copies four bytes from a buffer at the caller's position and moves it on, so repeated calls walk
// the buffer.
static_assert(std::endian::native == std::endian::little,
              "stored integers are little-endian and read as they lie in memory");

bool ReadInt32At(const std::uint8_t* bytes, std::int32_t& position, std::int32_t length,
                 std::int32_t& value) noexcept
{
    constexpr std::int32_t kBytes = 4;
    // Comparing with length - 4 avoids overflow in position + 4; for length 10, position 6 passes,
    // 7 fails.
    if (bytes == nullptr || position < 0 || length < kBytes || position > length - kBytes)
        return false;
    std::memcpy(&value, bytes + position, kBytes);
    position += kBytes;
    return true;
}

}  // namespace Tavrik

// Section framing of the presentation-library container.
#include "presentation/section_io.h"

#include <algorithm>
#include <cstring>

#include "core/reader.h"

namespace Tavrik {
namespace {

// Records are read in steps of this many bytes, so memory follows the bytes actually delivered.
constexpr std::int32_t kBlockStep = 64 * 1024;

}  // namespace

bool ReadInt32(IReader* reader, std::int32_t& value)
{
    std::uint8_t raw[sizeof(std::int32_t)];
    if (reader->Read(raw, sizeof raw) != static_cast<std::int32_t>(sizeof raw)) return false;
    std::memcpy(&value, raw, sizeof raw);
    return true;
}

bool ReadBlock(IReader* reader, std::int32_t size, std::vector<std::uint8_t>& block)
{
    block.clear();
    if (size < 0) return false;
    std::int32_t done = 0;
    while (done < size) {
        const std::int32_t step = std::min(kBlockStep, size - done);
        block.resize(static_cast<std::size_t>(done) + static_cast<std::size_t>(step));
        if (reader->Read(block.data() + done, step) != step) {
            block.clear();
            return false;
        }
        done += step;
    }
    return true;
}

bool WriteBytes(std::FILE* stream, const std::vector<std::uint8_t>& bytes)
{
    if (stream == nullptr) return false;
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

}  // namespace Tavrik

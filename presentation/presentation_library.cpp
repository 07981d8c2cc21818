// The presentation library: loading and writing the whole container.
#include "presentation/presentation_library.h"

#include <array>
#include <cstring>

#include "core/reader.h"
#include "presentation/record_reader.h"
#include "presentation/section_io.h"

namespace Tavrik {
namespace {

constexpr std::array<std::uint8_t, 3> kMagic = {0x50, 0x53, 0x4C};  // "PSL"
constexpr std::size_t kHeaderBytes = 8;
constexpr std::size_t kVersionOffset = 4;

}  // namespace

PresentationLibrary* g_presentationLibrary = nullptr;

bool PresentationLibrary::Load(IReader* reader)
{
    if (reader == nullptr || !reader->IsOpen()) return false;
    Clear();
    std::uint8_t header[kHeaderBytes];
    if (reader->Read(header, kHeaderBytes) != static_cast<std::int32_t>(kHeaderBytes) ||
        std::memcmp(header, kMagic.data(), kMagic.size()) != 0) {
        return false;
    }
    std::memcpy(&version_, header + kVersionOffset, sizeof version_);
    if (!colors_.ReadBinary(reader) || !symbols_.ReadBinary(reader) || !linestyles_.ReadBinary(reader) ||
        !patterns_.ReadBinary(reader)) {
        Clear();
        return false;
    }
    return true;
}

void PresentationLibrary::Clear() noexcept
{
    version_ = 0;
    symbols_.Clear();
    linestyles_.Clear();
    patterns_.Clear();
    colors_.Clear();
}

void PresentationLibrary::WriteBinary(std::vector<std::uint8_t>& bytes) const
{
    bytes.insert(bytes.end(), kMagic.begin(), kMagic.end());
    bytes.push_back(0);
    AppendLE(bytes, version_);
    colors_.WriteBinary(bytes);
    symbols_.WriteBinary(bytes);
    linestyles_.WriteBinary(bytes);
    patterns_.WriteBinary(bytes);
}

bool PresentationLibrary::WriteBinary(std::FILE* stream) const
{
    std::vector<std::uint8_t> bytes;
    WriteBinary(bytes);
    return WriteBytes(stream, bytes);
}

}  // namespace Tavrik

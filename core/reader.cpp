// The file and memory readers.
#include "core/reader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/path.h"

namespace Tavrik {

// The qualified name binds the call statically, since a destructor never dispatches to a further
// derived override anyway.
FileReader::~FileReader() { FileReader::Close(); }

bool FileReader::Open(const std::string& path) { return OpenWithMode(path, "rb"); }

bool FileReader::OpenWithMode(const std::string& path, const char* mode)
{
    // Closing comes before the argument checks, so a rejected path or mode also leaves the reader
    // closed rather than on its former file.
    Close();
    if (path.empty() || mode == nullptr) return false;
    stream_ = std::fopen(NativePath(path).c_str(), mode);
    return stream_ != nullptr;
}

void FileReader::Close()
{
    // fclose must not be given null, and the reset below lets the destructor run after an explicit
    // Close without closing twice.
    if (stream_ != nullptr) std::fclose(stream_);
    stream_ = nullptr;
}

std::int32_t FileReader::Read(void* buffer, std::int32_t length)
{
    // The length is tested before the cast, because a negative value would become a huge size_t.
    if (stream_ == nullptr || buffer == nullptr || length <= 0) return 0;
    return static_cast<std::int32_t>(std::fread(buffer, 1, static_cast<std::size_t>(length), stream_));
}

std::int32_t FileReader::Write(const void* buffer, std::int32_t length)
{
    if (stream_ == nullptr || buffer == nullptr || length <= 0) return 0;
    return static_cast<std::int32_t>(std::fwrite(buffer, 1, static_cast<std::size_t>(length), stream_));
}

MemReader::MemReader(const void* data, std::int32_t size) noexcept
    : data_(static_cast<const std::uint8_t*>(data)), size_(size)
{
}

// size_ is derived from data_, which works because the class declares data_ first; members
// initialise in declaration order.
MemReader::MemReader(std::span<const std::uint8_t> block) noexcept
    : data_(block.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) ? block.data()
                                                                                               : nullptr),
      size_(data_ != nullptr ? static_cast<std::int32_t>(block.size()) : 0)
{
}

bool MemReader::Open(const std::string&) { return false; }

std::int32_t MemReader::Read(void* buffer, std::int32_t length)
{
    if (buffer == nullptr || length <= 0 || data_ == nullptr) return 0;
    position_ = std::max(position_, 0);
    if (position_ >= size_) return 0;
    // At least 1 here. With size_ 10 and position_ 8, a request for 4 delivers 2, and the next
    // call returns 0.
    const std::int32_t count = std::min(length, size_ - position_);
    std::memcpy(buffer, data_ + position_, static_cast<std::size_t>(count));
    position_ += count;
    return count;
}

}  // namespace Tavrik

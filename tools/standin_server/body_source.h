// A reply body read piece by piece as it is sent, so that a large body is never held whole: its
// size and a reader of any piece of it. Made of bytes held already, or of a file, read from the
// disk as the client takes it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace Tavrik::Standin {

struct BodySource {
    std::size_t size = 0;
    // Appends the `length` bytes from `offset` to `piece`; false when they cannot be read (a file
    // cut short meanwhile).
    std::function<bool(std::size_t offset, std::size_t length, std::string& piece)> read;
};

BodySource BytesSource(std::string bytes);

// The regular file at `path`, opened now and read as its pieces are asked for; none when there is
// no regular file there that can be read.
std::optional<BodySource> FileSource(const std::string& path);

}  // namespace Tavrik::Standin

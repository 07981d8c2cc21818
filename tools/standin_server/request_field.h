// The enciphered JSON field that opens every request of the storage and chart services, read
// within a bound: a request whose field is longer is refused before it is deciphered or parsed,
// so that a client cannot keep a connection's thread busy for seconds with one huge text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Tavrik::Standin {

// The program's requests carry a few names of at most 256 characters and some numbers, under
// 2 KiB once enciphered; this is far above any of them.
inline constexpr std::size_t kMaxRequestFieldBytes = 64 * 1024;

// Reads the field at `offset` as the program's reader does, moving `offset` past it; false when
// its announced length passes the bound, or it does not fit in the body or does not decipher.
bool ReadBoundedRequestField(const std::vector<std::uint8_t>& body, std::size_t& offset, std::string& text);

}  // namespace Tavrik::Standin

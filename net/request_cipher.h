// The wire encoding of cloud-service requests: a JSON text is framed with its length, padded to
// whole 8-byte blocks, enciphered block by block with TEA under the program's 128-bit key and
// written as base64 (no padding) over the program's own 64-character alphabet. Both ends of
// the exchange use this one implementation: the client encodes, the stand-in service decodes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Tavrik {

using TeaKey = std::array<std::uint32_t, 4>;

// Builds the alphabet and the request key from the program's constants. Runs once during
// engine start-up, before any request is encoded; both are read-only afterwards.
void InitRequestCipher();

// Installs the first 64 characters of the text as the alphabet. False, with nothing changed
// when the text is shorter, or with the reverse table rebuilt up to a repeated character.
bool SetBase64Alphabet(const std::string& alphabet);
// The alphabet in use.
std::string Base64Alphabet();
// The request key in use.
TeaKey RequestKey();

// Writes the base64 form of the bytes (no "=") into the buffer, which must hold
// Base64EncodedLength(length) characters; returns the count written, 0 for no input.
std::size_t Base64Encode(const std::uint8_t* bytes, std::int64_t length, char* out);
std::string Base64Encode(const std::uint8_t* bytes, std::int64_t length);
std::size_t Base64EncodedLength(std::size_t length) noexcept;
// The bytes of an unpadded base64 text over the current alphabet; nothing for a character
// outside it or a length no encoding can have.
std::optional<std::vector<std::uint8_t>> Base64Decode(const std::string& text);

// One TEA block (32 cycles) in each direction.
void TeaEncipherBlock(std::uint32_t& y, std::uint32_t& z, const TeaKey& key) noexcept;
void TeaDecipherBlock(std::uint32_t& y, std::uint32_t& z, const TeaKey& key) noexcept;

// The encoded text of a request text; empty for an empty text.
std::string EncipherRequestText(const std::string& text);
// The text back from its encoded form; nothing when the form, the frame length or the fill
// bytes are wrong.
std::optional<std::string> DecipherRequestText(const std::string& encoded);

// Appends one field: the encoded length (uint32 little-endian), the encoded text, then the raw
// bytes unchanged when some are given.
void AppendRequestField(const std::string& text, std::vector<std::uint8_t>& body,
                        const std::uint8_t* raw = nullptr, std::int64_t rawLength = 0);
// Reads the field at `offset` (its length prefix and encoded text), deciphers it and moves
// `offset` past it; false when it does not fit in the body or does not decipher.
bool ReadRequestField(const std::vector<std::uint8_t>& body, std::size_t& offset, std::string& text);

}  // namespace Tavrik

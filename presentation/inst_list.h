// Ordered lists of S-52 instructions and their stored byte form.
//
// A list owns its instructions; order is drawing order unless a user sorts by drawing category.
// The stored form is the one form of the `.oec` rule records, the chart service's rule replies,
// the STYLE blob of feature-store layers and the per-feature "TAVRIK_STYLE" field:
//
//   int32 N (bytes that follow), then per instruction: kind byte, body.
//
// References are stored by name (colour token, symbol, line-style, pattern name) so that stored
// lists survive a reordering of the presentation library; they are resolved against the library
// passed in, unknown names becoming -1 and -1 being written as the empty name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "presentation/instruction.h"

namespace Tavrik {

class PresentationLibrary;

using InstList = std::vector<std::unique_ptr<InstBS>>;

// A new list holding that one instruction; an empty list for a null instruction.
InstList MakeInstList(std::unique_ptr<InstBS> instruction);

// Deletes every instruction of the list and releases its storage.
void FreeInstList(InstList& list) noexcept;

// Same count and `Equals` at every position: the equality of the interning sets.
bool InstListsEqual(const InstList& a, const InstList& b);

// Appends the stored form of `list` (length word included) to `bytes`, without clearing it.
void WriteInstList(const InstList& list, std::vector<std::uint8_t>& bytes, const PresentationLibrary* library);

// Reads the N = `size` bytes at `data` that follow a list's length word into `list`, deleting
// what `list` held first. A kind code of 0 or above 15 ends the list there, keeping what was read
// before it. Stored lists come from imported files and from the chart service, so every body is
// read within the N bytes: an instruction whose body runs past them makes the whole list broken,
// and then the list is left empty and the result is false.
bool ReadInstList(InstList& list, const std::uint8_t* data, std::size_t size, const PresentationLibrary* library);

// Reads the stored form with its length word from a buffer of `size` bytes (a style blob, a rule
// record): false, with the list empty, when the buffer is shorter than 4 bytes, N is negative or
// more than the bytes after the length word, or the instructions are broken (ReadInstList).
bool ReadStoredInstList(InstList& list, const std::uint8_t* data, std::size_t size,
                        const PresentationLibrary* library);

// One colour reference: a colour token name as a uint16-length string, read within `size`.
// `index` becomes the token's position in the library's colour table, -1 for an unknown or empty
// name. False when the string runs past `size`.
bool ReadColorName(const std::uint8_t* data, std::size_t size, std::size_t& position,
                   const PresentationLibrary* library, std::int16_t& index);

// Appends the colour token name of `index`, or the empty name when the index is outside the table.
void WriteColorName(std::vector<std::uint8_t>& bytes, const PresentationLibrary* library, std::int16_t index);

}  // namespace Tavrik

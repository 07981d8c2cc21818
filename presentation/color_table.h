// The colour table of the presentation library: the S-52 colour tokens and one palette of RGB
// values per colour scheme (day, dusk, night).
//
// Instructions and symbols name colours by token; the portrayal resolves a token to its index
// once (`ColorTable::IndexOf`) and takes the colour at that index from the palette of the current
// scheme. The table owns its palettes; each palette keeps a pointer back to the table that owns
// it, so a table is neither copied nor moved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Tavrik {

class ColorTable;
class IReader;

// One colour as the canvas takes it: bytes R, G, B, A.
struct PaletteEntry {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    bool operator==(const PaletteEntry&) const = default;
};

// The colours of one colour scheme, one per token of the owning table, in token order. Colours
// read from a container are opaque (A = 0xFF).
class Palette {
public:
    explicit Palette(const ColorTable* owner) noexcept : owner_(owner) {}

    // Parses one palette record (uint8 scheme id, int32 colour count, count times R, G, B) from
    // data[position, size) and advances `position`. False, with the palette emptied, when the
    // count differs from the owner's number of tokens or the colours run past `size`.
    bool ReadBinary(const std::uint8_t* data, std::size_t size, std::size_t& position);
    // Appends the record form read by ReadBinary.
    void WriteBinary(std::vector<std::uint8_t>& bytes) const;

    // Sets the scheme and its colours (A forced to 0xFF); false, leaving the palette empty, when
    // the count differs from the owner's number of tokens.
    bool Assign(std::uint8_t schemeId, const std::vector<PaletteEntry>& colors);

    const ColorTable* Owner() const noexcept { return owner_; }
    std::uint8_t SchemeId() const noexcept { return schemeId_; }
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(colors_.size()); }
    // The colour at `index`, all zero outside 0..Count()-1.
    PaletteEntry Color(std::int32_t index) const noexcept;
    const std::vector<PaletteEntry>& Colors() const noexcept { return colors_; }

private:
    void Reset() noexcept;

    const ColorTable* owner_;
    std::uint8_t schemeId_ = 0;
    std::vector<PaletteEntry> colors_;
};

class ColorTable {
public:
    ColorTable() = default;
    ColorTable(const ColorTable&) = delete;
    ColorTable& operator=(const ColorTable&) = delete;

    // Reads the colour-table section of a container from the reader's position. Any failure
    // leaves the table empty and gives false.
    bool ReadBinary(IReader* reader);
    // Appends the colour-table section in the form ReadBinary reads.
    void WriteBinary(std::vector<std::uint8_t>& bytes) const;
    // Deletes every palette and forgets every token.
    void Clear() noexcept;

    // Index of a colour token (exact, case-sensitive), -1 when the table has no such token. A
    // token listed twice maps to its later position.
    std::int32_t IndexOf(std::string_view name) const;
    const std::vector<std::string>& Names() const noexcept { return names_; }
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(names_.size()); }
    // The token at `index`; the empty string outside the table.
    const std::string& NameAt(std::int32_t index) const noexcept;

    // The palette of one colour scheme, null when the table has none.
    const Palette* FindPalette(std::uint8_t schemeId) const;
    const std::map<std::uint8_t, std::unique_ptr<Palette>>& Palettes() const noexcept { return palettes_; }

    // Building a table (the container tool, tests): tokens first, then palettes of that many
    // colours. AddPalette fails on a colour count that differs from the token count or a scheme
    // id that already has a palette.
    void AddName(const std::string& name);
    bool AddPalette(std::uint8_t schemeId, const std::vector<PaletteEntry>& colors);

private:
    bool ReadNames(const std::vector<std::uint8_t>& block);

    std::vector<std::string> names_;
    std::map<std::string, std::int32_t, std::less<>> index_;
    std::map<std::uint8_t, std::unique_ptr<Palette>> palettes_;
};

}  // namespace Tavrik

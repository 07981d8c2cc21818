// The colour table and its palettes: reading and writing the colour-table section.
//
// Section form: int32 names block size S (above 0), S bytes (int32 token count N, N strings),
// int32 palette count P, then P times an int32 record size R (at least 1) and R bytes holding
// one palette record. Every name must lie inside the names block and every palette's fields
// inside its record; anything else fails the load.
#include "presentation/color_table.h"

#include "core/byte_buffer.h"
#include "core/reader.h"
#include "presentation/record_reader.h"
#include "presentation/section_io.h"

namespace Tavrik {
namespace {

// Palette records hold no alpha, so both ways of filling a palette supply this value. Color gives
// alpha 0 for an index out of range, which tells a missing colour from black.
constexpr std::uint8_t kOpaque = 0xFF;
// Bytes of one colour in a palette record: R, G, B.
constexpr std::size_t kColorRecordBytes = 3;

// NameAt returns a reference, so its out-of-range result must be an object that outlives the call.
const std::string kNoName;

}  // namespace

void Palette::Reset() noexcept
{
    schemeId_ = 0;
    colors_.clear();
}

bool Palette::ReadBinary(const std::uint8_t* data, std::size_t size, std::size_t& position)
{
    // Emptying first makes each failure below leave scheme 0 and no colours instead of those of an
    // earlier read.
    Reset();
    RecordReader in(data, size, position);
    std::uint8_t scheme = 0;
    std::int32_t count = 0;
    if (!in.Number(scheme) || !in.Number(count)) return false;
    // Requiring the owner's count makes one token index fit every palette. It also stops a
    // negative count before the cast to std::size_t below.
    if (owner_ == nullptr || count != owner_->Count()) return false;
    std::vector<std::uint8_t> rgb;
    // With 2 tokens this takes 6 bytes, and colour 1 comes from rgb[3] to rgb[5]. The scheme is
    // stored only after this succeeds, so a short record leaves the palette empty.
    if (!in.Array(static_cast<std::size_t>(count) * kColorRecordBytes, rgb)) return false;
    schemeId_ = scheme;
    colors_.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < colors_.size(); ++i) {
        colors_[i] = {rgb[i * kColorRecordBytes], rgb[i * kColorRecordBytes + 1], rgb[i * kColorRecordBytes + 2],
                      kOpaque};
    }
    return true;
}

void Palette::WriteBinary(std::vector<std::uint8_t>& bytes) const
{
    AppendLE(bytes, schemeId_);
    AppendLE(bytes, Count());
    for (const PaletteEntry& c : colors_) {
        bytes.push_back(c.r);
        bytes.push_back(c.g);
        bytes.push_back(c.b);
    }
}

bool Palette::Assign(std::uint8_t schemeId, const std::vector<PaletteEntry>& colors)
{
    Reset();
    if (owner_ == nullptr || static_cast<std::int32_t>(colors.size()) != owner_->Count()) return false;
    schemeId_ = schemeId;
    colors_ = colors;
    // The record form stores no alpha, so the caller's value is dropped here; a palette written
    // and read back then compares equal.
    for (PaletteEntry& c : colors_) c.a = kOpaque;
    return true;
}

PaletteEntry Palette::Color(std::int32_t index) const noexcept
{
    if (index < 0 || index >= Count()) return {};
    return colors_[static_cast<std::size_t>(index)];
}

void ColorTable::Clear() noexcept
{
    // The three go together: palettes are laid out by token position and mean nothing without the
    // names.
    palettes_.clear();
    names_.clear();
    index_.clear();
}

void ColorTable::AddName(const std::string& name)
{
    // Adding A, B, A gives three names with A mapped to 2; the first slot still counts, so each
    // palette needs three colours. Palettes already added are not extended, hence names come
    // first.
    names_.push_back(name);
    index_[name] = static_cast<std::int32_t>(names_.size() - 1);
}

bool ColorTable::ReadNames(const std::vector<std::uint8_t>& block)
{
    std::size_t position = 0;
    RecordReader in(block.data(), block.size(), position);
    std::int32_t count = 0;
    if (!in.Number(count)) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        std::string name;
        if (!in.String(name)) return false;
        // Names go straight into the table, so a failure midway leaves the earlier ones there;
        // ReadBinary clears them.
        AddName(name);
    }
    return true;
}

bool ColorTable::ReadBinary(IReader* reader)
{
    Clear();
    if (reader == nullptr) return false;
    std::int32_t namesSize = 0;
    if (!ReadInt32(reader, namesSize) || namesSize <= 0) return false;
    std::vector<std::uint8_t> block;
    std::int32_t paletteCount = 0;
    // The names must be in place before any palette is read, because Palette::ReadBinary checks
    // its colour count against Count().
    if (!ReadBlock(reader, namesSize, block) || !ReadNames(block) || !ReadInt32(reader, paletteCount)) {
        Clear();
        return false;
    }
    for (std::int32_t i = 0; i < paletteCount; ++i) {
        std::int32_t recordSize = 0;
        if (!ReadInt32(reader, recordSize) || recordSize < 1 || !ReadBlock(reader, recordSize, block)) {
            Clear();
            return false;
        }
        auto palette = std::make_unique<Palette>(this);
        // Each record has its own block, so parsing restarts at 0. The record size alone decides
        // where the next one begins: with 2 tokens the fields take 11 bytes, and a 12-byte record
        // still loads with its last byte ignored.
        std::size_t position = 0;
        // A scheme id met twice fails the whole load; neither palette wins.
        if (!palette->ReadBinary(block.data(), block.size(), position) ||
            palettes_.contains(palette->SchemeId())) {
            Clear();
            return false;
        }
        const std::uint8_t scheme = palette->SchemeId();
        palettes_.emplace(scheme, std::move(palette));
    }
    return true;
}

void ColorTable::WriteBinary(std::vector<std::uint8_t>& bytes) const
{
    // The names are gathered apart because their byte size goes in front of them. An empty table
    // still writes a 4-byte block holding the count, so the size stays above 0 as ReadBinary
    // demands.
    std::vector<std::uint8_t> names;
    AppendLE(names, Count());
    for (const std::string& name : names_) AppendString16(name, names);
    AppendLE(bytes, static_cast<std::int32_t>(names.size()));
    bytes.insert(bytes.end(), names.begin(), names.end());

    AppendLE(bytes, static_cast<std::int32_t>(palettes_.size()));
    std::vector<std::uint8_t> record;
    // The map yields schemes in ascending id, so the output does not depend on the order in which
    // palettes were added.
    for (const auto& [scheme, palette] : palettes_) {
        record.clear();
        palette->WriteBinary(record);
        AppendLE(bytes, static_cast<std::int32_t>(record.size()));
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
}

std::int32_t ColorTable::IndexOf(std::string_view name) const
{
    // The map's transparent comparator lets the string_view be looked up without building a
    // std::string.
    const auto it = index_.find(name);
    return it == index_.end() ? -1 : it->second;
}

const std::string& ColorTable::NameAt(std::int32_t index) const noexcept
{
    if (index < 0 || index >= Count()) return kNoName;
    return names_[static_cast<std::size_t>(index)];
}

const Palette* ColorTable::FindPalette(std::uint8_t schemeId) const
{
    const auto it = palettes_.find(schemeId);
    // The table keeps ownership; the pointer holds only until Clear or the next ReadBinary.
    return it == palettes_.end() ? nullptr : it->second.get();
}

bool ColorTable::AddPalette(std::uint8_t schemeId, const std::vector<PaletteEntry>& colors)
{
    if (palettes_.contains(schemeId)) return false;
    auto palette = std::make_unique<Palette>(this);
    // A palette enters the map only after its colours are accepted, so a failed call leaves the
    // table as it was.
    if (!palette->Assign(schemeId, colors)) return false;
    palettes_.emplace(schemeId, std::move(palette));
    return true;
}

}  // namespace Tavrik

// Field sets and their FIELDS blob.
#include "store/field_set.h"

#include "core/byte_buffer.h"
#include "store/read_int32_at.h"
#include "store/sql_names.h"

#include <array>
#include <cstdio>
#include <limits>

namespace Tavrik {

namespace {

// Columns of the layer tables and R*Tree indexes, lower-cased.
constexpr std::array<std::string_view, 7> kReservedNames = {
    "tavrik_id", "tavrik_rd", "tavrik_ge", "tavrik_x1", "tavrik_x2", "tavrik_y1", "tavrik_y2"};

// Bytes of a FIELDS entry besides the name: the type byte and the uint16 name length.
constexpr std::size_t kEntryHeaderBytes = 3;
// Size of the int32 count at the head of the blob; the first entry starts right after it.
constexpr std::size_t kCountBytes = 4;

}  // namespace

bool IsReservedFieldName(std::string_view name)
{
    // Lower-casing the name makes the test independent of ASCII case, which matters because SQLite
    // also compares column names that way: "Tavrik_Id" would clash with TAVRIK_ID.
    const std::string key = LowerAscii(name);
    for (std::string_view reserved : kReservedNames) {
        if (key == reserved)
            return true;
    }
    return false;
}

std::shared_ptr<FieldInfo> FieldSet::At(std::int32_t position) const
{
    if (position < 0 || position >= Count())
        return nullptr;
    return fields_[static_cast<std::size_t>(position)];
}

std::int32_t FieldSet::IndexOf(std::string_view name) const
{
    const auto found = index_.find(LowerAscii(name));
    return found == index_.end() ? -1 : found->second;
}

bool FieldSet::Add(std::string_view name, std::uint8_t type)
{
    const std::string key = LowerAscii(name);
    std::string suffix;
    // The search for a suffix starts at 0 and stops at the first free key. With "Depth" present,
    // "DEPTH" becomes "DEPTH_0" and a further "depth" becomes "depth_1"; an empty name becomes
    // "_0". The longest suffix, an underscore and ten digits, fits the buffer.
    if (key.empty() || IsReservedFieldName(key) || index_.contains(key)) {
        char text[16];
        for (unsigned counter = 0;; ++counter) {
            std::snprintf(text, sizeof text, "_%u", counter);
            if (!index_.contains(key + text))
                break;
        }
        suffix = text;
    }
    auto field = std::make_shared<FieldInfo>();
    field->name = std::string(name) + suffix;
    field->type = type;
    // Count() is still the size before the append, which is the position the new field is about to
    // take, so the index entry must be made before push_back.
    index_.emplace(key + suffix, Count());
    fields_.push_back(std::move(field));
    return true;
}

bool FieldSet::AddField(std::shared_ptr<FieldInfo> field)
{
    if (!field)
        return false;
    // The emplace both tests for a taken name and records the position. When it fails, neither the
    // index nor the list has changed.
    const auto [entry, inserted] = index_.emplace(LowerAscii(field->name), Count());
    if (!inserted)
        return false;
    fields_.push_back(std::move(field));
    return true;
}

void FieldSet::Clear() noexcept
{
    fields_.clear();
    index_.clear();
}

bool EncodeFieldsBlob(const FieldSet& fields, std::vector<std::uint8_t>& out)
{
    // All lengths are checked before the first byte is written, so a refusal leaves the output as
    // it was. The blob is appended to what the vector already holds. One double field "Depth"
    // takes 4 + 1 + 2 + 5 = 12 bytes.
    for (std::int32_t i = 0; i < fields.Count(); ++i) {
        if (fields.At(i)->name.size() > kMaxString16Bytes)
            return false;
    }
    WriteInt32(fields.Count(), out);
    for (std::int32_t i = 0; i < fields.Count(); ++i) {
        const std::shared_ptr<FieldInfo> field = fields.At(i);
        out.push_back(field->type);
        AppendString16(field->name, out);
    }
    return true;
}

bool DecodeFieldsBlob(std::span<const std::uint8_t> blob, FieldSet& fields)
{
    fields.Clear();
    std::int32_t count = 0;
    std::int32_t start = 0;
    // The order of these tests matters: the size must fit an int32 before the cast, and the count
    // must have been read before 4 is subtracted from the size. Each entry needs at least 3 bytes,
    // so a 12-byte blob can hold no more than (12 - 4) / 3 = 2 fields, and a larger count is
    // refused before the loop.
    if (blob.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) ||
        !ReadInt32At(blob.data(), start, static_cast<std::int32_t>(blob.size()), count) ||
        count < 0 || static_cast<std::size_t>(count) > (blob.size() - kCountBytes) / kEntryHeaderBytes)
        return false;
    std::size_t position = kCountBytes;
    for (std::int32_t i = 0; i < count; ++i) {
        std::string name;
        if (position >= blob.size()) {
            fields.Clear();
            return false;
        }
        const std::uint8_t type = blob[position++];
        if (!ReadString16(blob.data(), position, blob.size(), name)) {
            fields.Clear();
            return false;
        }
        // Add gives a repeated, empty or reserved name a suffix and does not drop the field, so
        // the number and order of the fields stay those of the blob.
        fields.Add(name, type);
    }
    return true;
}

}  // namespace Tavrik

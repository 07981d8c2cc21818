// Loading and lookup of the S-57 dictionary.
#include "store/s57_dictionary.h"

#include <array>
#include <cstring>

#include "core/byte_buffer.h"
#include "core/reader.h"

namespace Tavrik {

// Turns a binary stream into two tables of definitions, classes and attributes, and answers
// lookups by code or acronym. Load checks the header and has LoadRecords read each length-prefixed
// record into a buffer, which ParseRecord decodes through a RecordCursor; Table::Add then takes
// ownership and indexes the result. A bad header, short read or refused record ends the chain of
// calls with false, and Load empties both tables. Lookups return pointers to definitions the
// tables own, so callers must not keep them across a Clear or a reload.
S57Dictionary g_dictionary;

namespace {

constexpr std::array<char, 3> kMagic = {'D', 'I', 'C'};
// Magic, one unchecked byte and the version.
constexpr std::int32_t kHeadBytes = 8;

constexpr std::uint64_t kFnvOffset = 14695981039346656037ULL;
constexpr std::uint64_t kFnvPrime = 1099511628211ULL;

// Each byte is mixed in before the multiplication, which wraps modulo 2^64 by design; an empty
// input returns kFnvOffset.
std::uint64_t Fnv1a(const std::uint8_t* bytes, std::size_t count) noexcept
{
    std::uint64_t hash = kFnvOffset;
    for (std::size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= kFnvPrime;
    }
    return hash;
}

// Assembles the value by shifts, so neither alignment nor the machine's byte order matters: 2C 01
// 00 00 gives 300. The caller guarantees four readable bytes.
std::int32_t Int32At(const std::uint8_t* bytes) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                                     (static_cast<std::uint32_t>(bytes[2]) << 16) |
                                     (static_cast<std::uint32_t>(bytes[3]) << 24));
}

bool ReadInt32(IReader& reader, std::int32_t& value)
{
    std::uint8_t bytes[4];
    if (reader.Read(bytes, sizeof bytes) != static_cast<std::int32_t>(sizeof bytes)) return false;
    value = Int32At(bytes);
    return true;
}

// Reads the fields of one record, never past its end.
class RecordCursor {
public:
    // Keeps a reference, so the record must outlive the cursor and not be resized while it is in
    // use.
    explicit RecordCursor(const std::vector<std::uint8_t>& record) noexcept : record_(record) {}

    bool Int32(std::int32_t& value) noexcept
    {
        // The subtraction is unsigned and relies on position_ not exceeding the record size;
        // comparing what remains avoids adding to position_.
        if (record_.size() - position_ < 4) return false;
        value = Int32At(record_.data() + position_);
        position_ += 4;
        return true;
    }
    bool Byte(std::uint8_t& value) noexcept
    {
        if (position_ >= record_.size()) return false;
        value = record_[position_++];
        return true;
    }
    bool Uint16(std::uint16_t& value) noexcept
    {
        if (record_.size() - position_ < 2) return false;
        value = static_cast<std::uint16_t>(record_[position_] | (record_[position_ + 1] << 8));
        position_ += 2;
        return true;
    }
    bool String(std::string& value) { return ReadString16(record_.data(), position_, record_.size(), value); }

    // Acronym, English name and the (locale, name) pairs that end every record; a later pair
    // with the same locale replaces the earlier one.
    bool Names(std::string& acronym, std::string& name, S57LocalNames& names)
    {
        std::uint16_t pairs = 0;
        if (!String(acronym) || !String(name) || !Uint16(pairs)) return false;
        std::string locale;
        std::string local;
        for (std::uint16_t i = 0; i < pairs; ++i) {
            if (!String(locale) || !String(local)) return false;
            names.insert_or_assign(locale, local);
        }
        return true;
    }

private:
    const std::vector<std::uint8_t>& record_;
    std::size_t position_ = 0;
};

bool ParseRecord(RecordCursor& cursor, S57ClassDef& def)
{
    // && runs left to right, so the operand order is the byte order of the record; swapping two
    // operands would misread it.
    return cursor.Int32(def.code) && cursor.Byte(def.kind) && cursor.Byte(def.group) &&
           cursor.Names(def.acronym, def.name, def.names);
}

bool ParseRecord(RecordCursor& cursor, S57AttrDef& def)
{
    return cursor.Int32(def.code) && cursor.Byte(def.attributeClass) && cursor.Byte(def.valueType) &&
           cursor.Byte(def.group) && cursor.Names(def.acronym, def.name, def.names);
}

}  // namespace

std::size_t S57Dictionary::CodeHash::operator()(std::int32_t code) const noexcept
{
    // Going through unsigned gives negative codes well-defined bytes too.
    const auto value = static_cast<std::uint32_t>(code);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    return static_cast<std::size_t>(Fnv1a(bytes, sizeof bytes));
}

std::size_t S57Dictionary::AcronymHash::operator()(std::string_view acronym) const noexcept
{
    return static_cast<std::size_t>(Fnv1a(reinterpret_cast<const std::uint8_t*>(acronym.data()), acronym.size()));
}

template <typename Def>
bool S57Dictionary::Table<Def>::Add(std::unique_ptr<Def> def)
{
    // Both keys are checked before anything is inserted, so a refused definition leaves no trace
    // in either map.
    if (byCode.contains(def->code) || Find(def->acronym) != nullptr) return false;
    byCode.emplace(def->code, def.get());
    byAcronym.emplace(def->acronym, def.get());
    // The maps' raw pointers stay valid: moving the unique_ptr, or regrowing the list later, does
    // not move the definition itself.
    list.push_back(std::move(def));
    return true;
}

template <typename Def>
const Def* S57Dictionary::Table<Def>::Find(std::int32_t code) const
{
    const auto found = byCode.find(code);
    return found != byCode.end() ? found->second : nullptr;
}

template <typename Def>
const Def* S57Dictionary::Table<Def>::Find(std::string_view acronym) const
{
    // The transparent hash and comparison let a string_view be looked up without building a
    // std::string.
    const auto found = byAcronym.find(acronym);
    return found != byAcronym.end() ? found->second : nullptr;
}

template <typename Def>
void S57Dictionary::Table<Def>::Clear() noexcept
{
    byCode.clear();
    byAcronym.clear();
    list.clear();
}

template <typename Def>
bool S57Dictionary::LoadRecords(IReader& reader, std::int32_t count, Table<Def>& table)
{
    // A count of 0 succeeds with an empty table. Nothing is reserved from the count, so an
    // inflated one simply ends in a failed read.
    if (count < 0) return false;
    std::vector<std::uint8_t> record;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t length = 0;
        // The range check must precede the resize, where a negative length would become an
        // enormous size_t.
        if (!ReadInt32(reader, length) || length < kMinRecordLength || length > kMaxRecordLength) return false;
        record.resize(static_cast<std::size_t>(length));
        if (reader.Read(record.data(), length) != length) return false;
        auto def = std::make_unique<Def>();
        RecordCursor cursor(record);
        if (!ParseRecord(cursor, *def) || !table.Add(std::move(def))) return false;
    }
    return true;
}

bool S57Dictionary::Load(IReader* reader)
{
    if (reader == nullptr || !reader->IsOpen()) return false;
    Clear();
    std::uint8_t head[kHeadBytes];
    std::int32_t classCount = 0;
    std::int32_t attributeCount = 0;
    // The chain follows the stream order. Classes may already be stored when an attribute record
    // fails, hence the Clear below.
    const bool loaded = reader->Read(head, kHeadBytes) == kHeadBytes &&
                        std::memcmp(head, kMagic.data(), kMagic.size()) == 0 && ReadInt32(*reader, classCount) &&
                        ReadInt32(*reader, attributeCount) && LoadRecords(*reader, classCount, classTable_) &&
                        LoadRecords(*reader, attributeCount, attributeTable_);
    if (!loaded) {
        Clear();
        return false;
    }
    // The version starts at offset 4, after the three magic bytes and the unchecked one, and is
    // set only once both tables are complete.
    version_ = Int32At(head + kMagic.size() + 1);
    return true;
}

void S57Dictionary::Clear() noexcept
{
    version_ = 0;
    classTable_.Clear();
    attributeTable_.Clear();
}

const S57ClassDef* S57Dictionary::FindClass(std::int32_t code) const { return classTable_.Find(code); }

std::int32_t S57Dictionary::ClassCode(std::string_view acronym) const
{
    const S57ClassDef* def = classTable_.Find(acronym);
    return def != nullptr ? def->code : 0;
}

const S57AttrDef* S57Dictionary::FindAttribute(std::int32_t code) const { return attributeTable_.Find(code); }

// Returns the whole definition despite its name, so an unknown acronym gives null here, where
// ClassCode gives 0.
const S57AttrDef* S57Dictionary::AttributeCode(std::string_view acronym) const { return attributeTable_.Find(acronym); }

}  // namespace Tavrik

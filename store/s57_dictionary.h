// The S-57 object classes and attributes the program knows: numeric code, six-character
// acronym, English name, kind and type bytes, and names in other languages (the Chinese name
// the user interface shows). The S-57 import turns acronyms into codes with it, the conditional
// symbology looks attributes up by acronym and the identify tools show the names.
//
// The dictionary is loaded once at engine start from a little-endian stream:
//   "DIC", one unchecked byte, int32 version, int32 class count C, int32 attribute count A,
//   then C class records and A attribute records, each an int32 length L followed by L bytes.
// A class record holds int32 code, uint8 kind, uint8 group, the acronym, the English name and
// a uint16 count of (locale, name) pairs; an attribute record has three bytes after the code
// (attribute class, value type, group). Strings are a uint16 byte length and the bytes.
//
// A record is parsed from its start strictly inside its L bytes: a field, string or pair that
// would run past them refuses the record and fails the load (bytes left after the last pair are
// ignored). A failed load leaves the dictionary empty. After the load it is read-only, so any thread may look up without a lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Tavrik {

class IReader;

// Kind of an object class.
enum S57ClassKind : std::uint8_t {
    kS57GeographicObject = 0,
    kS57MetaObject = 1,
    kS57CollectionObject = 2,
    kS57CartographicObject = 3,
};

// Class of an attribute.
enum S57AttributeClass : std::uint8_t {
    kS57FeatureAttribute = 0,
    kS57NationalAttribute = 1,
    kS57SpatialAttribute = 2,
};

// Value type of an attribute.
enum S57ValueType : std::uint8_t {
    kS57Enumerated = 0,
    kS57List = 1,
    kS57Float = 2,
    kS57Integer = 3,
    kS57CodedString = 4,
    kS57FreeText = 5,
};

// Names by locale ("zh_CN" → UTF-8 name), ordered by locale.
using S57LocalNames = std::map<std::string, std::string>;

struct S57ClassDef {
    std::int32_t code = 0;
    std::uint8_t kind = kS57GeographicObject;
    std::uint8_t group = 0;  // stored as given, not interpreted
    std::string acronym;
    std::string name;  // English
    S57LocalNames names;
};

struct S57AttrDef {
    std::int32_t code = 0;
    std::uint8_t attributeClass = kS57FeatureAttribute;
    std::uint8_t valueType = kS57Enumerated;
    std::uint8_t group = 0;  // stored as given, not interpreted
    std::string acronym;
    std::string name;  // English
    S57LocalNames names;
};

// Owns its definitions (in stream order) and two maps into each list, by code and by acronym.
// Everything is released by Clear, by a failed Load and by the destructor.
class S57Dictionary {
public:
    // Bounds of a record's length L. A shipped record is under a hundred bytes; the upper bound
    // only keeps a corrupt length from asking for an absurd buffer.
    static constexpr std::int32_t kMinRecordLength = 1;
    static constexpr std::int32_t kMaxRecordLength = 1048576;

    S57Dictionary() = default;
    S57Dictionary(const S57Dictionary&) = delete;
    S57Dictionary& operator=(const S57Dictionary&) = delete;

    // Replaces the content by the stream of `reader` (which must be open). False on an absent or
    // closed reader, a bad header, a short read, a length out of range, a malformed record or a
    // repeated code or acronym; the dictionary is then empty.
    bool Load(IReader* reader);
    void Clear() noexcept;

    std::int32_t Version() const noexcept { return version_; }

    // The class with `code`, or null.
    const S57ClassDef* FindClass(std::int32_t code) const;
    // The code of the class with `acronym` (compared byte for byte), 0 when unknown.
    std::int32_t ClassCode(std::string_view acronym) const;
    // The attribute with `code`, or null.
    const S57AttrDef* FindAttribute(std::int32_t code) const;
    // The attribute with `acronym` (compared byte for byte), or null; its code is `code`.
    const S57AttrDef* AttributeCode(std::string_view acronym) const;

    // All definitions in stream order.
    const std::vector<std::unique_ptr<S57ClassDef>>& Classes() const noexcept { return classTable_.list; }
    const std::vector<std::unique_ptr<S57AttrDef>>& Attributes() const noexcept { return attributeTable_.list; }

private:
    // 64-bit FNV-1a over a code's four little-endian bytes or an acronym's bytes.
    struct CodeHash {
        std::size_t operator()(std::int32_t code) const noexcept;
    };
    struct AcronymHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view acronym) const noexcept;
    };

    template <typename Def>
    struct Table {
        std::vector<std::unique_ptr<Def>> list;
        std::unordered_map<std::int32_t, const Def*, CodeHash> byCode;
        std::unordered_map<std::string, const Def*, AcronymHash, std::equal_to<>> byAcronym;

        // Appends `def` unless its code or acronym is taken; false when taken.
        bool Add(std::unique_ptr<Def> def);
        const Def* Find(std::int32_t code) const;
        const Def* Find(std::string_view acronym) const;
        void Clear() noexcept;
    };

    template <typename Def>
    bool LoadRecords(IReader& reader, std::int32_t count, Table<Def>& table);

    std::int32_t version_ = 0;
    Table<S57ClassDef> classTable_;
    Table<S57AttrDef> attributeTable_;
};

// The program's one dictionary, loaded at engine start.
extern S57Dictionary g_dictionary;

}  // namespace Tavrik

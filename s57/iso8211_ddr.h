// A whole ISO 8211 file read in place: the data descriptive record with its field descriptions,
// then every data record. The object keeps pointers into the caller's buffer, which must outlive
// it; it owns the descriptions and records and frees them in Clear and on destruction.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "s57/iso8211_field_defn.h"
#include "s57/iso8211_leader.h"
#include "s57/iso8211_record.h"

namespace Tavrik {

// Most data records one file may hold. The largest cells hold a few hundred thousand; the
// bound keeps a damaged file of tiny records from exhausting memory.
inline constexpr size_t kMaxISO8211Records = 10'000'000;

class ISO8211DDR {
 public:
  ISO8211DDR() = default;
  // Records point to the descriptions, so the object stays where it was filled.
  ISO8211DDR(const ISO8211DDR&) = delete;
  ISO8211DDR& operator=(const ISO8211DDR&) = delete;

  // Parses the DDR and all data records; true only when the records end exactly at the end of
  // the data. A failure leaves the object empty but for `error`.
  bool Read(const uint8_t* bytes, int32_t byteCount);
  // The same, but each data record goes to `visit` as soon as it is read and is not kept
  // (`records` stays empty), so that a reader of the whole file never holds every record at
  // once. Records already visited stay visited when a later one fails.
  bool Read(const uint8_t* bytes, int32_t byteCount, const std::function<void(const ISO8211Record&)>& visit);
  void Clear() noexcept;

  // The description of a tag as the DDR directory writes it, or null.
  const ISO8211FieldDefn* FindFieldDefn(std::string_view tag) const;

  const uint8_t* data = nullptr;
  int32_t size = 0;
  std::vector<std::unique_ptr<ISO8211FieldDefn>> fieldDefns;
  std::vector<ISO8211Record> records;
  ISO8211DDRLeader leader;
  // Why the last Read failed: which record, at which byte, and what was wrong with it, in the
  // window's language, since the import shows it to the user as it stands.
  std::string error;

 private:
  // A description by the tag as the directory writes it (before upper-casing). The list is sorted
  // by key and tag, one entry per tag, and searched by halves: every field of every record is
  // looked up, and integer keys find S-57's four-byte tags without hashing or comparing texts.
  struct TaggedDefn {
    uint64_t key;  // ISO8211NameKey of the tag
    std::string tag;
    const ISO8211FieldDefn* defn;
  };
  static bool TaggedBefore(const TaggedDefn& entry, uint64_t key, std::string_view tag) noexcept;

  bool ReadDescriptions();
  bool ReadRecords(const std::function<void(const ISO8211Record&)>* visit);
  // Why the data record numbered `number` (from 1) at `offset` could not be read.
  std::string RecordError(size_t number, int32_t offset) const;

  std::vector<TaggedDefn> defnsByTag_;
};

// Counts the directory entries that start at 24 bytes into a record and lie before its field
// area: counting stops at a field terminator or at an entry that would not end before `baseAddress`.
int32_t CountDirectoryEntries(const uint8_t* record, const ISO8211Leader& leader) noexcept;

}  // namespace Tavrik

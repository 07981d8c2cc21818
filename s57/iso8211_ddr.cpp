// Reading the data descriptive record and then every data record of an ISO 8211 file.
#include "s57/iso8211_ddr.h"

#include <algorithm>
#include <iterator>

namespace Tavrik {

// Reads a whole file held in memory: the descriptive record yields the field definitions, then the
// data records are read up to the last byte. Read drives this in a fixed order, with
// ReadDescriptions before ReadRecords, because FindFieldDefn searches the sorted index that the
// former builds. Records are either kept in the object or shown one at a time to a visitor. A
// failure at any stage leaves only a message.
int32_t CountDirectoryEntries(const uint8_t* record, const ISO8211Leader& leader) noexcept {
  const int32_t entrySize = leader.DirectoryEntrySize();
  int32_t count = 0;
  // A size of zero would keep the loop below from advancing.
  if (entrySize <= 0) return 0;
  // With a 24-byte leader, 11-byte entries and a base address of 58, entries start at 24, 35 and
  // 46; a fourth at 57 would run past the base address.
  for (int64_t pos = kISO8211LeaderSize; pos + entrySize <= leader.baseAddress; pos += entrySize) {
    if (record[pos] == kFieldTerminator) break;
    ++count;
  }
  return count;
}

// Leaves the error text alone, so Read can empty everything after a failure and still report why.
// The index holds raw pointers to definitions owned by fieldDefns, so both are emptied together.
void ISO8211DDR::Clear() noexcept {
  records.clear();
  defnsByTag_.clear();
  fieldDefns.clear();
  leader = ISO8211DDRLeader();
  data = nullptr;
  size = 0;
}

// Tags of up to kISO8211KeyedBytes bytes are told apart by their keys alone.
bool ISO8211DDR::TaggedBefore(const TaggedDefn& entry, uint64_t key, std::string_view tag) noexcept {
  if (entry.key != key) return entry.key < key;
  return tag.size() > kISO8211KeyedBytes && std::string_view(entry.tag) < tag;
}

// Null for an unknown tag. The definition belongs to this object and is gone after the next Read
// or Clear.
const ISO8211FieldDefn* ISO8211DDR::FindFieldDefn(std::string_view tag) const {
  const uint64_t key = ISO8211NameKey(tag);
  if (tag.size() <= kISO8211KeyedBytes) {
    // The key alone tells such a tag apart: integers are compared, never texts.
    const auto it = std::lower_bound(defnsByTag_.begin(), defnsByTag_.end(), key,
                                     [](const TaggedDefn& entry, uint64_t k) { return entry.key < k; });
    return it != defnsByTag_.end() && it->key == key ? it->defn : nullptr;
  }
  const auto it = std::lower_bound(defnsByTag_.begin(), defnsByTag_.end(), key,
                                   [tag](const TaggedDefn& entry, uint64_t k) { return TaggedBefore(entry, k, tag); });
  // lower_bound gives the first entry not before the tag, which may be a different one, so
  // equality is confirmed.
  return it != defnsByTag_.end() && it->key == key && it->tag == tag ? it->defn : nullptr;
}

bool ISO8211DDR::Read(const uint8_t* bytes, int32_t byteCount) { return Read(bytes, byteCount, nullptr); }

// With a visitor, records stays empty and each record is valid only during its call, since the
// same object is filled again for the next.
bool ISO8211DDR::Read(const uint8_t* bytes, int32_t byteCount,
                      const std::function<void(const ISO8211Record&)>& visit) {
  Clear();
  error.clear();
  data = bytes;
  size = byteCount;
  if (!leader.Parse(bytes, 0, byteCount) || leader.recordLength > byteCount ||
      leader.baseAddress > leader.recordLength) {
    error = "数据描述记录的记录头格式错误或超出文件末尾";
  } else if (!ReadDescriptions()) {
    error = "数据描述记录中的字段描述格式错误";
  } else if (ReadRecords(visit ? &visit : nullptr)) {
    return true;
  }
  Clear();
  return false;
}

// Parses the failed record again and tests the causes in order: leader, undefined tag, and by
// elimination the lengths. The number counts from 1.
std::string ISO8211DDR::RecordError(size_t number, int32_t offset) const {
  std::string text = "第" + std::to_string(number) + "个数据记录（第" + std::to_string(offset) + "字节处）";
  ISO8211DRLeader next;
  if (!next.Parse(data, offset, size) || next.baseAddress > size - offset) {
    return text + "的记录头格式错误或其目录超出文件末尾";
  }
  const int32_t entryCount = CountDirectoryEntries(data + offset, next);
  for (int32_t e = 0; e < entryCount; ++e) {
    const uint8_t* entry = data + offset + kISO8211LeaderSize + static_cast<int64_t>(e) * next.DirectoryEntrySize();
    const std::string tag(reinterpret_cast<const char*>(entry), static_cast<size_t>(next.fieldTagSize));
    if (FindFieldDefn(tag) == nullptr) return text + "含有未定义的字段“" + tag + "”";
  }
  return text + "的目录或字段长度与记录不符";
}

bool ISO8211DDR::ReadDescriptions() {
  const int32_t entryCount = CountDirectoryEntries(data, leader);
  const int32_t entrySize = leader.DirectoryEntrySize();
  for (int32_t e = 0; e < entryCount; ++e) {
    const uint8_t* entry = data + kISO8211LeaderSize + static_cast<int64_t>(e) * entrySize;
    std::string tag(reinterpret_cast<const char*>(entry), static_cast<size_t>(leader.fieldTagSize));
    const int32_t length =
        ISO8211LeaderNumber(entry + leader.fieldTagSize, leader.fieldLengthSize, leader.fieldLengthSize);
    const int32_t position =
        ISO8211LeaderNumber(entry + leader.fieldTagSize + leader.fieldLengthSize,
                            leader.fieldPositionSize, leader.fieldPositionSize);
    // Positions count from the base address. The sum is made in 64 bits, as large values from the
    // directory could overflow 32.
    if (length < leader.fieldControlLength || position < 0 ||
        static_cast<int64_t>(leader.baseAddress) + position + length > size) {
      return false;
    }
    auto defn = std::make_unique<ISO8211FieldDefn>();
    if (!defn->Parse(tag, data + leader.baseAddress + position, length, leader.fieldControlLength)) {
      return false;
    }
    // The pointer stays valid after the move below, which passes on ownership without moving the
    // definition itself.
    defnsByTag_.push_back({ISO8211NameKey(tag), tag, defn.get()});
    fieldDefns.push_back(std::move(defn));
  }
  // A repeated tag maps to its later description: of each run of equal tags the last is kept.
  std::stable_sort(defnsByTag_.begin(), defnsByTag_.end(), [](const TaggedDefn& a, const TaggedDefn& b) {
    // This order must match the one the searches in FindFieldDefn use. The sort has to be stable
    // so that equal tags stay in file order and the last in a run is the later description.
    return a.key != b.key ? a.key < b.key : a.tag < b.tag;
  });
  // One past the last entry kept. For tags A, B, B, C the second B hands its definition to the
  // first, C moves to the third place and the fourth is erased.
  auto kept = defnsByTag_.begin();
  for (auto it = defnsByTag_.begin(); it != defnsByTag_.end(); ++it) {
    if (kept != defnsByTag_.begin() && std::prev(kept)->tag == it->tag) {
      std::prev(kept)->defn = it->defn;
    } else {
      if (kept != it) *kept = std::move(*it);
      ++kept;
    }
  }
  defnsByTag_.erase(kept, defnsByTag_.end());
  return true;
}

bool ISO8211DDR::ReadRecords(const std::function<void(const ISO8211Record&)>* visit) {
  int32_t offset = leader.recordLength;
  // The record whose leader and directory the following records reuse, once there is one.
  ISO8211Record layout;
  bool reusing = false;
  ISO8211Record record;  // kept from record to record when they are visited, for its memory
  size_t count = 0;
  for (; offset < size && count < kMaxISO8211Records; ++count) {
    const bool read = reusing ? record.ReadReused(layout, offset) : record.ReadNext(*this, offset);
    if (!read) break;
    if (!reusing && record.reuse) {
      // Copied before the record is moved away or refilled, because later records read their
      // layout from it.
      layout = record;
      reusing = true;
    }
    if (visit != nullptr) {
      (*visit)(record);
    } else {
      records.push_back(std::move(record));
    }
  }
  // Success means ending exactly at the last byte, even when that is also the record limit.
  // Otherwise count is the number read, so the failing record is the next one.
  if (offset == size) return true;
  error = count >= kMaxISO8211Records ? "数据记录超过" + std::to_string(kMaxISO8211Records) + "个"
                                      : RecordError(count + 1, offset);
  return false;
}

}  // namespace Tavrik

// Reading the data descriptive record and then every data record of an ISO 8211 file.
#include "s57/iso8211_ddr.h"

namespace Tavrik {

int32_t CountDirectoryEntries(const uint8_t* record, const ISO8211Leader& leader) noexcept {
  const int32_t entrySize = leader.DirectoryEntrySize();
  int32_t count = 0;
  if (entrySize <= 0) return 0;
  for (int64_t pos = kISO8211LeaderSize; pos + entrySize <= leader.baseAddress; pos += entrySize) {
    if (record[pos] == kFieldTerminator) break;
    ++count;
  }
  return count;
}

void ISO8211DDR::Clear() noexcept {
  records.clear();
  fieldDefnsByTag.clear();
  fieldDefns.clear();
  leader = ISO8211DDRLeader();
  data = nullptr;
  size = 0;
}

const ISO8211FieldDefn* ISO8211DDR::FindFieldDefn(std::string_view tag) const {
  const auto it = fieldDefnsByTag.find(std::string(tag));
  return it == fieldDefnsByTag.end() ? nullptr : it->second;
}

bool ISO8211DDR::Read(const uint8_t* bytes, int32_t byteCount) {
  Clear();
  data = bytes;
  size = byteCount;
  if (!leader.Parse(bytes, 0, byteCount) || leader.recordLength > byteCount ||
      leader.baseAddress > leader.recordLength || !ReadDescriptions() || !ReadRecords()) {
    Clear();
    return false;
  }
  return true;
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
    if (length < leader.fieldControlLength || position < 0 ||
        static_cast<int64_t>(leader.baseAddress) + position + length > size) {
      return false;
    }
    auto defn = std::make_unique<ISO8211FieldDefn>();
    if (!defn->Parse(tag, data + leader.baseAddress + position, length, leader.fieldControlLength)) {
      return false;
    }
    fieldDefnsByTag[tag] = defn.get();  // a repeated tag maps to its later description
    fieldDefns.push_back(std::move(defn));
  }
  return true;
}

bool ISO8211DDR::ReadRecords() {
  int32_t offset = leader.recordLength;
  // Index of the record whose leader and directory the following records reuse, if any.
  size_t layout = SIZE_MAX;
  while (offset < size && records.size() < kMaxISO8211Records) {
    ISO8211Record record;
    const bool read = layout == SIZE_MAX ? record.ReadNext(*this, offset)
                                         : record.ReadReused(records[layout], offset);
    if (!read) break;
    if (layout == SIZE_MAX && record.reuse) layout = records.size();
    records.push_back(std::move(record));
  }
  return offset == size;
}

}  // namespace Tavrik

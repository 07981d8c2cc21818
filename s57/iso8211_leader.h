// The 24-character leaders of an ISO 8211 file: the leader of the data descriptive record (DDR)
// and the leader of each data record. A leader gives the record's length, where its field area
// starts and how wide the entries of its directory are; nothing after the leader can be read
// before it has been checked.
#pragma once

#include <cstdint>
#include <vector>

namespace Tavrik {

// Every ISO 8211 leader is exactly this many characters.
inline constexpr int32_t kISO8211LeaderSize = 24;

// Field terminator and unit terminator of ISO 8211.
inline constexpr uint8_t kFieldTerminator = 0x1E;
inline constexpr uint8_t kUnitTerminator = 0x1F;

// A leader or directory number: the decimal value of a slice of 1 to 32 characters (a slice size
// outside that range reads 32), never reading past `available` bytes.
int32_t ISO8211LeaderNumber(const uint8_t* chars, int32_t count, int64_t available) noexcept;

// What both leaders share. Parse reads a leader at an offset of the file's bytes and checks it;
// Write produces its 24 characters (nothing in the system writes ISO 8211 files, but tests build
// their fixtures with it).
class ISO8211Leader {
 public:
  virtual ~ISO8211Leader() = default;
  virtual bool IsValid() const noexcept;
  virtual bool Parse(const uint8_t* data, int64_t offset, int64_t size) = 0;
  virtual int Write(std::vector<uint8_t>& out) const = 0;

  int32_t recordLength = 0;
  char leaderId = ' ';
  int8_t fieldLengthSize = 0;
  int8_t fieldPositionSize = 0;
  int8_t fieldTagSize = 0;
  int32_t baseAddress = 0;

  // Bytes of one directory entry: tag, length and position.
  int32_t DirectoryEntrySize() const noexcept {
    return fieldTagSize + fieldLengthSize + fieldPositionSize;
  }

 protected:
  // Reads the members both leaders share; false when fewer than 24 bytes remain at the offset.
  bool ParseCommon(const uint8_t* data, int64_t offset, int64_t size) noexcept;
};

// Leader of a data record: identifier 'D' (leader and directory of its own) or 'R' (the leader
// and directory serve the following records as well).
class ISO8211DRLeader final : public ISO8211Leader {
 public:
  bool IsValid() const noexcept override;
  bool Parse(const uint8_t* data, int64_t offset, int64_t size) override;
  int Write(std::vector<uint8_t>& out) const override;
};

// Leader of the data descriptive record.
class ISO8211DDRLeader final : public ISO8211Leader {
 public:
  ISO8211DDRLeader() noexcept;
  bool IsValid() const noexcept override;
  bool Parse(const uint8_t* data, int64_t offset, int64_t size) override;
  int Write(std::vector<uint8_t>& out) const override;

  char interchangeLevel = '3';
  char extensionIndicator = 'E';
  char versionNumber = '1';
  char applicationIndicator = ' ';
  int32_t fieldControlLength = 9;
};

}  // namespace Tavrik

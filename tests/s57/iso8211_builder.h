// Builds small ISO 8211 files in memory for tests: a DDR from field descriptions and data
// records from fields given as raw bytes, laid out as the standard says (the leaders come from
// the reader's own leader writers).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "s57/iso8211_leader.h"

namespace TavrikTest {

using Bytes = std::string;

// Field bytes with the field terminator appended.
inline Bytes Field(const Bytes& content) { return content + '\x1E'; }

// Little-endian integers as binary subfields hold them.
inline Bytes U8(uint32_t v) { return Bytes(1, static_cast<char>(v)); }
inline Bytes U16(uint32_t v) { return U8(v) + U8(v >> 8); }
inline Bytes U32(uint32_t v) { return U16(v) + U16(v >> 16); }

struct FieldDescription {
  std::string tag;
  std::string controls;  // the field controls, as many characters as the field control length
  std::string name;
  std::string descriptor;
  std::string formats;
};

struct RecordSpec {
  std::vector<std::pair<std::string, Bytes>> fields;  // tag, bytes (terminator included)
  char leaderId = 'D';
  bool zeroLength = false;  // write record length 0, leaving the length to the directory
};

class ISO8211Builder {
 public:
  static constexpr int kLengthSize = 4;
  static constexpr int kPositionSize = 5;
  static constexpr int kTagSize = 4;

  void AddField(FieldDescription description) { fields_.push_back(std::move(description)); }
  void AddRecord(RecordSpec record) { records_.push_back(std::move(record)); }

  std::vector<uint8_t> Build(int fieldControlLength = 9) const {
    std::vector<std::pair<std::string, Bytes>> descriptions;
    for (const FieldDescription& f : fields_) {
      Bytes bytes = f.controls + f.name + '\x1F' + f.descriptor + '\x1F' + f.formats + '\x1E';
      descriptions.emplace_back(f.tag, bytes);
    }
    std::vector<uint8_t> out;
    Tavrik::ISO8211DDRLeader ddr;
    ddr.fieldControlLength = fieldControlLength;
    if (fieldControlLength < 6) ddr.interchangeLevel = '1';
    AppendRecord(ddr, descriptions, false, out);
    for (const RecordSpec& r : records_) {
      Tavrik::ISO8211DRLeader leader;
      leader.leaderId = r.leaderId;
      AppendRecord(leader, r.fields, r.zeroLength, out);
    }
    return out;
  }

 private:
  static std::string Digits(int value, int width) {
    std::string s = std::to_string(value);
    return std::string(static_cast<size_t>(width) - s.size(), '0') + s;
  }

  static void AppendRecord(Tavrik::ISO8211Leader& leader,
                           const std::vector<std::pair<std::string, Bytes>>& fields,
                           bool zeroLength, std::vector<uint8_t>& out) {
    Bytes directory;
    Bytes area;
    for (const auto& [tag, bytes] : fields) {
      directory += tag + Digits(static_cast<int>(bytes.size()), kLengthSize) +
                   Digits(static_cast<int>(area.size()), kPositionSize);
      area += bytes;
    }
    directory += '\x1E';
    leader.fieldLengthSize = kLengthSize;
    leader.fieldPositionSize = kPositionSize;
    leader.fieldTagSize = kTagSize;
    leader.baseAddress = Tavrik::kISO8211LeaderSize + static_cast<int>(directory.size());
    leader.recordLength = zeroLength ? 0 : leader.baseAddress + static_cast<int>(area.size());
    leader.Write(out);
    out.insert(out.end(), directory.begin(), directory.end());
    out.insert(out.end(), area.begin(), area.end());
  }

  std::vector<FieldDescription> fields_;
  std::vector<RecordSpec> records_;
};

}  // namespace TavrikTest

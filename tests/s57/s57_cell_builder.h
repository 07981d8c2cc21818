// Builds small S-57 cells for tests: the field descriptions of a real ENC's DDR and helpers for
// the records the reader decodes. Values are written in the binary forms S-57 uses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/s57/iso8211_builder.h"

namespace TavrikTest {

// An attribute as ATTV, ATTF or NATF carries it. The code is written as two bytes, and a value
// meant for a level 2 NATF must already be UTF-16 bytes, low byte first, because nothing converts
// it on the way.
struct TestAttribute {
  uint16_t code = 0;
  Bytes value;  // as the file holds it, without its unit terminator
};

// A pointer to a spatial record, shared by VRPT in vector records and FSPT in feature records.
// FSPT has no TOPI subfield, so topi is ignored there.
struct TestPointer {
  uint8_t rcnm = 0;
  uint32_t rcid = 0;
  // 255 is the null value S-57 gives these one-byte subfields, so a test sets only what it cares
  // about.
  uint8_t ornt = 255, usag = 255, topi = 255, mask = 255;
};

// The constructor lays down the field descriptions, and each Add call then appends one data
// record, so the records stand in the file in call order. The byte strings in the Add methods must
// match the format controls declared in the constructor: change one and the other has to follow.
class S57CellBuilder {
 public:
  // nationalLevel2: NATF holds UTF-16 text (lexical level 2) instead of 8-bit text.
  explicit S57CellBuilder(bool nationalLevel2 = false) {
    // The last three characters of the field controls are the escape sequence for the lexical
    // level: "-A " for level 1 and "%/A", used by NATF below, for level 2. ATTF stays at level 1
    // whatever the constructor's argument.
    const std::string level1 = "2600;&-A ";
    // The control field lists parent and child tags in pairs of four characters each: 0001 over
    // DSID, DSID over DSSI, then DSPM, VRID and FRID each under 0001.
    Add("0000", "0000;&   ", "", "0001DSIDDSIDDSSI0001DSPM0001VRID0001FRID", "");
    Add("0001", "0500;&   ", "ISO/IEC 8211 Record Identifier", "", "(b12)");
    // A alone is text closed by a unit terminator, while A(8) and R(4) have a fixed width and no
    // terminator. AddDsid therefore writes the two dates and STED bare.
    Add("DSID", "1600;&   ", "Data set identification field",
        "RCNM!RCID!EXPP!INTU!DSNM!EDTN!UPDN!UADT!ISDT!STED!PRSP!PSDN!PRED!PROF!AGEN!COMT",
        "(b11,b14,2b11,3A,2A(8),R(4),b11,2A,b11,b12,A)");
    Add("DSSI", "1600;&   ", "Data set structure information field",
        "DSTR!AALL!NALL!NOMR!NOCR!NOGR!NOLR!NOIN!NOCN!NOED!NOFA", "(3b11,8b14)");
    Add("DSPM", "1600;&   ", "Data set parameter field",
        "RCNM!RCID!HDAT!VDAT!SDAT!CSCL!DUNI!HUNI!PUNI!COUN!COMF!SOMF!COMT",
        "(b11,b14,3b11,b14,4b11,2b14,A)");
    Add("VRID", "1600;&   ", "Vector record identifier field", "RCNM!RCID!RVER!RUIN", "(b11,b14,b12,b11)");
    Add("ATTV", "2600;&   ", "Vector record attribute field", "*ATTL!ATVL", "(b12,A)");
    Add("VRPC", "1600;&   ", "Vector record pointer control field", "VPUI!VPIX!NVPT", "(b11,2b12)");
    // The asterisk starts a group that repeats to the end of the field. B(40) is 40 bits, five
    // bytes: the RCNM byte followed by the four RCID bytes.
    Add("VRPT", "2600;&   ", "Vector record pointer field", "*NAME!ORNT!USAG!TOPI!MASK", "(B(40),4b11)");
    Add("SGCC", "1600;&   ", "Coordinate control field", "CCUI!CCIX!CCNC", "(b11,2b12)");
    // b24 is a signed four-byte integer, and Y comes before X, the reverse of the order AddVector
    // takes.
    Add("SG2D", "2500;&   ", "2-D coordinate field", "*YCOO!XCOO", "(2b24)");
    Add("SG3D", "2500;&   ", "3-D coordinate field", "*YCOO!XCOO!VE3D", "(3b24)");
    Add("FRID", "1600;&   ", "Feature record identifier field", "RCNM!RCID!PRIM!GRUP!OBJL!RVER!RUIN",
        "(b11,b14,2b11,2b12,b11)");
    Add("FOID", "1600;&   ", "Feature object identifier field", "AGEN!FIDN!FIDS", "(b12,b14,b12)");
    Add("ATTF", level1, "Feature record attribute field", "*ATTL!ATVL", "(b12,A)");
    Add("NATF", nationalLevel2 ? "2600;&%/A" : level1, "Feature record national attribute field",
        "*ATTL!ATVL", "(b12,A)");
    Add("FFPC", "1600;&   ", "Feature record to feature object pointer control field", "FFUI!FFIX!NFPT",
        "(b11,2b12)");
    Add("FFPT", "2600;&   ", "Feature record to feature object pointer field", "*LNAM!RIND!COMT",
        "(B(64),b11,A)");
    Add("FSPC", "1600;&   ", "Feature record to spatial record pointer control field", "FSUI!FSIX!NSPT",
        "(b11,2b12)");
    Add("FSPT", "2600;&   ", "Feature record to spatial record pointer field", "*NAME!ORNT!USAG!MASK",
        "(B(40),3b11)");
    // The two members are separate so that a test can make them disagree: this one decides how
    // National encodes the text, the next only what DSSI claims.
    nationalLevel2_ = nationalLevel2;
    declaredNationalLevel_ = nationalLevel2 ? 2 : 1;
  }

  // The lexical level DSSI declares for national texts (NALL) from the next AddDsid on, whatever
  // the NATF field's description says.
  void DeclareNationalLevel(uint8_t level) { declaredNationalLevel_ = level; }

  static Bytes Id(uint32_t n) { return Field(U16(n)); }

  // isdt must be exactly eight characters. It is written without a terminator, so another length
  // would shift STED and every subfield after it.
  void AddDsid(uint8_t expp, const std::string& dsnm, const std::string& edtn, const std::string& updn,
               const std::string& isdt = "20250101") {
    const Bytes dsid = U8(10) + U32(1) + U8(expp) + U8(4) + dsnm + '\x1F' + edtn + '\x1F' + updn + '\x1F' +
                       "20250101" + isdt + "03.1" + U8(1) + "2.0" + '\x1F' + '\x1F' + U8(1) + U16(550) +
                       '\x1F';
    // The eight record counts stay 0 whatever records are added.
    const Bytes dssi = U8(2) + U8(1) + U8(declaredNationalLevel_) + U32(0) + U32(0) + U32(0) + U32(0) +
                       U32(0) + U32(0) + U32(0) + U32(0);
    builder_.AddRecord({{{"0001", Id(next_++)}, {"DSID", Field(dsid)}, {"DSSI", Field(dssi)}}});
  }

  void AddDspm(int32_t comf, int32_t somf) {
    const Bytes dspm = U8(20) + U32(1) + U8(2) + U8(17) + U8(23) + U32(80000) + U8(1) + U8(1) + U8(1) +
                       U8(1) + U32(static_cast<uint32_t>(comf)) + U32(static_cast<uint32_t>(somf)) + '\x1F';
    builder_.AddRecord({{{"0001", Id(next_++)}, {"DSPM", Field(dspm)}}});
  }

  // A vector record; `coordinates` are X, Y (or X, Y, Z with threeD) per point.
  void AddVector(uint8_t rcnm, uint32_t rcid, uint16_t rver, uint8_t ruin,
                 const std::vector<int32_t>& coordinates, bool threeD = false,
                 const std::vector<TestPointer>& pointers = {},
                 const std::vector<TestAttribute>& attributes = {}) {
    // The vector record's fields go in a fixed order, with attributes, pointers and coordinates
    // each left out entirely when their list is empty.
    RecordSpec r;
    r.fields.push_back({"0001", Id(next_++)});
    r.fields.push_back({"VRID", Field(U8(rcnm) + U32(rcid) + U16(rver) + U8(ruin))});
    if (!attributes.empty()) r.fields.push_back({"ATTV", Attributes(attributes)});
    if (!pointers.empty()) {
      Bytes vrpt;
      for (const TestPointer& p : pointers) vrpt += U8(p.rcnm) + U32(p.rcid) + U8(p.ornt) + U8(p.usag) + U8(p.topi) + U8(p.mask);
      r.fields.push_back({"VRPT", Field(vrpt)});
    }
    if (!coordinates.empty()) {
      const size_t step = threeD ? 3 : 2;
      Bytes sg;
      // Only complete points are written: five values in 2-D give two points and the fifth is
      // dropped.
      for (size_t i = 0; i + step <= coordinates.size(); i += step) {
        // Each point is turned round to the file's order, so X 10, Y 20 is written as 20, 10. The
        // cast to unsigned keeps the bit pattern of negative coordinates.
        sg += U32(static_cast<uint32_t>(coordinates[i + 1])) + U32(static_cast<uint32_t>(coordinates[i]));
        if (threeD) sg += U32(static_cast<uint32_t>(coordinates[i + 2]));
      }
      r.fields.push_back({threeD ? "SG3D" : "SG2D", Field(sg)});
    }
    builder_.AddRecord(std::move(r));
  }

  // GRUP is fixed at 2, and the object identifier follows from the record's: rcid 5 gives AGEN
  // 550, FIDN 1005, FIDS 1. An update that reuses an rcid thus names the same feature object.
  void AddFeature(uint32_t rcid, uint8_t prim, uint16_t objl, uint16_t rver, uint8_t ruin,
                  const std::vector<TestAttribute>& attributes = {},
                  const std::vector<TestPointer>& spatial = {},
                  const std::vector<TestAttribute>& national = {}) {
    RecordSpec r;
    r.fields.push_back({"0001", Id(next_++)});
    r.fields.push_back({"FRID", Field(U8(100) + U32(rcid) + U8(prim) + U8(2) + U16(objl) + U16(rver) + U8(ruin))});
    r.fields.push_back({"FOID", Field(U16(550) + U32(rcid + 1000) + U16(1))});
    if (!attributes.empty()) r.fields.push_back({"ATTF", Attributes(attributes)});
    if (!national.empty()) r.fields.push_back({"NATF", National(national)});
    if (!spatial.empty()) {
      Bytes fspt;
      for (const TestPointer& p : spatial) fspt += U8(p.rcnm) + U32(p.rcid) + U8(p.ornt) + U8(p.usag) + U8(p.mask);
      r.fields.push_back({"FSPT", Field(fspt)});
    }
    builder_.AddRecord(std::move(r));
  }

  // Any record given field by field.
  void AddRecord(RecordSpec record) { builder_.AddRecord(std::move(record)); }

  std::vector<uint8_t> Build() const { return builder_.Build(); }

  // The folder must exist already. The temporary stream is closed at the end of the statement, so
  // the file can be read as soon as this returns.
  void WriteTo(const std::filesystem::path& path) const {
    const std::vector<uint8_t> bytes = Build();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }

  // Every value gets its one-byte unit terminator here, so callers must not add one.
  static Bytes Attributes(const std::vector<TestAttribute>& attributes) {
    Bytes out;
    for (const TestAttribute& a : attributes) out += U16(a.code) + a.value + '\x1F';
    return Field(out);
  }

 private:
  void Add(const std::string& tag, const std::string& controls, const std::string& name,
           const std::string& descriptor, const std::string& formats) {
    builder_.AddField({tag, controls, name, descriptor, formats});
  }

  Bytes National(const std::vector<TestAttribute>& attributes) const {
    if (!nationalLevel2_) return Attributes(attributes);
    Bytes out;
    // At level 2 the terminators are two bytes wide like the text, here and at the field's end
    // below, which is why Field is not used. The explicit length 2 is needed because a plain
    // string literal would end at its zero byte.
    for (const TestAttribute& a : attributes) out += U16(a.code) + a.value + Bytes("\x1F\x00", 2);
    return out + Bytes("\x1E\x00", 2);
  }

  ISO8211Builder builder_;
  bool nationalLevel2_ = false;
  uint8_t declaredNationalLevel_ = 1;
  // The number for the 0001 field, counted up by each Add method that builds its own record.
  // Records passed to AddRecord neither get a number nor use one up.
  uint32_t next_ = 1;
};

}  // namespace TavrikTest

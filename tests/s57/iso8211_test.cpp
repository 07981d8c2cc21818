// ISO 8211 reading: leaders, field descriptions, formats, value reading, records, and files that
// are damaged or truncated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "s57/iso8211_ddr.h"
#include "tests/s57/iso8211_builder.h"
#include "tests/s57/s57_test_data.h"

namespace {

using namespace TavrikTest;
using Tavrik::ISO8211DDR;
using Tavrik::ISO8211FieldDefn;
using Tavrik::ISO8211Record;
using Tavrik::ISO8211SubfieldDefn;

// A path that cannot be opened gives an empty vector and no error, because the iterator then
// starts at its end.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Stream buffer iterators take each byte as it is; formatted extraction would skip bytes that
  // look like white space.
  return {std::istreambuf_iterator<char>(in), {}};
}


// A file with one field "TEST" of the given descriptor and formats and one record holding it.
std::vector<uint8_t> OneFieldFile(const std::string& controls, const std::string& descriptor,
                                  const std::string& formats, const Bytes& fieldBytes,
                                  bool zeroLength = false) {
  // The result is a descriptive record for two fields followed by one data record. The controls
  // must be nine characters long, the field control length that Build writes by default.
  ISO8211Builder b;
  b.AddField({"0001", "0500;&   ", "Record identifier", "", "(b12)"});
  b.AddField({"TEST", controls, "Test field", descriptor, formats});
  RecordSpec r;
  // The bytes of TEST go in untouched, so the caller supplies the field terminator: through
  // Field() for one-byte text, or as 1E 00 at lexical level 2.
  r.fields = {{"0001", Field(U16(1))}, {"TEST", fieldBytes}};
  r.zeroLength = zeroLength;
  b.AddRecord(r);
  return b.Build();
}

TEST(ISO8211Formats, ExpandRepetitionFactorsAndGroups) {
  struct Case {
    std::string controls;
    std::vector<std::string> items;
    bool ok;
  };
  // A number before an item repeats it, while one in brackets after it is a width and stays with
  // it: 3A(2) gives A(2) three times. A repeated group keeps its inner order, so 2(b12,b14) gives
  // b12, b14, b12, b14.
  const Case cases[] = {
      {"(A,3A(2),2(b12,b14))", {"A", "A(2)", "A(2)", "A(2)", "b12", "b14", "b12", "b14"}, true},
      {"(b11,b14,2b11,3A)", {"b11", "b14", "b11", "b11", "A", "A", "A"}, true},
      {"(B(40),4b11)", {"B(40)", "b11", "b11", "b11", "b11"}, true},
      {"(A,(I,R))", {"A", "I", "R"}, true},
      {"A,I", {}, false},
      {"(", {}, false},
      {"(2(A)", {}, false},
      // A repetition factor that would multiply into gigabytes is refused, not expanded.
      {"(999999999(999999999(A)))", {}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> items;
    EXPECT_EQ(Tavrik::ExpandFormatControls(c.controls, items), c.ok) << c.controls;
    // After a refusal the contents of items are not checked, so callers should not rely on them.
    if (c.ok) {
      EXPECT_EQ(items, c.items) << c.controls;
    }
  }
}

TEST(ISO8211Formats, SubfieldFormatsGiveClassWidthAndType) {
  struct Case {
    std::string format;
    bool ok;
    int32_t valueClass, binaryType, width;
    bool variable;
  };
  const Case cases[] = {
      {"A", true, Tavrik::kValueCharacter, 0, 0, true},
      {"A(8)", true, Tavrik::kValueCharacter, 0, 8, false},
      {"I(0)", true, Tavrik::kValueInteger, 0, 0, true},
      {"R(4)", true, Tavrik::kValueReal, 0, 4, false},
      {"b11", true, Tavrik::kValueInteger, 1, 1, false},
      {"b24", true, Tavrik::kValueInteger, 2, 4, false},
      {"b48", true, Tavrik::kValueReal, 4, 8, false},
      {"B(40)", true, Tavrik::kValueBitString, 2, 5, false},
      {"B(32)", true, Tavrik::kValueInteger, 2, 4, false},
      {"B(4)", false, Tavrik::kValueInteger, 2, 0, false},
      {"b1", false, 0, 0, 0, false},
      {"X", false, 0, 0, 0, false},
      {"", false, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    ISO8211SubfieldDefn s;
    ASSERT_EQ(s.SetFormat(c.format), c.ok) << c.format;
    // For a refused format the other columns of the row are fillers and are not compared.
    if (!c.ok) continue;
    EXPECT_EQ(s.valueClass, c.valueClass) << c.format;
    EXPECT_EQ(s.binaryType, c.binaryType) << c.format;
    EXPECT_EQ(s.width, c.width) << c.format;
    EXPECT_EQ(s.variable, c.variable) << c.format;
  }
}

TEST(ISO8211Values, BinaryAndTextValues) {
  ISO8211SubfieldDefn bits;
  ASSERT_TRUE(bits.SetFormat("B(40)"));
  const uint8_t five[] = {0x6E, 0x01, 0x02, 0xAB, 0xFF};
  // Five bytes do not fit a 32-bit integer, so the integer reading is 0 and only the text, in
  // hexadecimal, carries the value.
  EXPECT_EQ(bits.ValueAsInt(five, 5), 0);
  EXPECT_EQ(bits.ValueAsText(five, 5, 0), "0X6E0102ABFF");

  ISO8211SubfieldDefn bigEndian;
  ASSERT_TRUE(bigEndian.SetFormat("B(32)"));
  // These four bytes serve three formats. Most significant byte first they are 0xFFFFFFFE, or -2;
  // least significant first they are 0xFEFFFFFF, which is -16777217 signed and 4278190079
  // unsigned.
  const uint8_t minusTwo[] = {0xFF, 0xFF, 0xFF, 0xFE};
  EXPECT_EQ(bigEndian.ValueAsInt(minusTwo, 4), -2);

  ISO8211SubfieldDefn signedLittle;
  ASSERT_TRUE(signedLittle.SetFormat("b24"));
  EXPECT_EQ(signedLittle.ValueAsInt(minusTwo, 4), static_cast<int32_t>(0xFEFFFFFF));
  EXPECT_EQ(signedLittle.ValueAsText(minusTwo, 4, 0), "-16777217");
  EXPECT_EQ(signedLittle.ValueAsInt(minusTwo, 3), 0) << "a value shorter than its width";

  ISO8211SubfieldDefn unsignedLittle;
  ASSERT_TRUE(unsignedLittle.SetFormat("b14"));
  EXPECT_EQ(unsignedLittle.ValueAsText(minusTwo, 4, 0), "4278190079");

  ISO8211SubfieldDefn real;
  ASSERT_TRUE(real.SetFormat("b48"));
  // The value is exact in binary, so its text needs no rounding. The integer reading cuts toward
  // zero, giving -12 and not -13.
  const double value = -12.75;
  uint8_t bytes[8];
  std::memcpy(bytes, &value, 8);
  EXPECT_EQ(real.ValueAsInt(bytes, 8), -12);
  EXPECT_EQ(real.ValueAsText(bytes, 8, 0), "-12.75");

  ISO8211SubfieldDefn text;
  ASSERT_TRUE(text.SetFormat("A"));
  // The integer reading of text skips the leading blank and stops at the first character that is
  // not a digit.
  const std::string number = " 42abc";
  EXPECT_EQ(text.ValueAsInt(reinterpret_cast<const uint8_t*>(number.data()), 6), 42);
  EXPECT_EQ(text.ValueAsInt(nullptr, 3), 0);
  // GBK bytes of 水深 arrive as UTF-8; code page 65001 keeps bytes as they are.
  const std::string gbk = "\xCB\xAE\xC9\xEE";
  const auto* g = reinterpret_cast<const uint8_t*>(gbk.data());
  EXPECT_EQ(text.ValueAsText(g, 4, 936), "水深");
  EXPECT_EQ(text.ValueAsText(g, 4, 65001), gbk);
  EXPECT_EQ(text.ValueAsWideText(g, 4, 936), u"水深");
}

TEST(ISO8211Fields, LexicalLevelTwoHoldsUtf16WithTwoByteTerminators) {
  // 水 = U+6C34, 深 = U+6DF1, least significant byte first.
  const Bytes bytes = U16(7) + Bytes("\x34\x6C\xF1\x6D\x1F\x00", 6) + U16(8) + Bytes("A\x00\x1F\x00", 4) +
                      Bytes("\x1E\x00", 2);
  // The controls end in the escape sequence %/A where the other tests have blanks, and this
  // selects level 2. The star in the descriptor makes the pair ATTL, ATVL repeat. The byte strings
  // above carry explicit lengths because they contain zero bytes, at which a plain literal would
  // end.
  const auto file = OneFieldFile("2600;&%/A", "*ATTL!ATVL", "(b12,A)", bytes);
  ISO8211DDR ddr;
  ASSERT_TRUE(ddr.Read(file.data(), static_cast<int32_t>(file.size())));
  const auto* field = ddr.records.at(0).FindField("TEST");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->defn->lexicalLevel, 2);
  ASSERT_EQ(field->repetitions, 2);
  std::string text;
  ASSERT_TRUE(field->SubfieldText("ATVL", text, 0, 936));
  EXPECT_EQ(text, "水深") << "the code page is not used at level 2";
  std::u16string wide;
  // Here the subfield is chosen by position, 1 being ATVL, and the second 1 is the repetition. The
  // text accessors take the repetition after the output, SubfieldInt takes it before.
  ASSERT_TRUE(field->SubfieldWideText(1, wide, 1, 0));
  EXPECT_EQ(wide, u"A");
  int32_t code = 0;
  ASSERT_TRUE(field->SubfieldInt("ATTL", 1, code));
  EXPECT_EQ(code, 8);
}

TEST(ISO8211Fields, RepetitionsAndAccessorBounds) {
  // Fixed repetitions of 6 bytes; the 3-byte tail is dropped.
  const Bytes bytes = U16(1) + U32(10) + U16(2) + U32(20) + "xyz" + '\x1E';
  const auto file = OneFieldFile("2500;&   ", "*A!B", "(b12,b14)", bytes);
  ISO8211DDR ddr;
  ASSERT_TRUE(ddr.Read(file.data(), static_cast<int32_t>(file.size())));
  const auto& field = *ddr.records.at(0).FindField("TEST");
  // Both subfields have fixed widths, so the size of a repetition is known from the formats alone:
  // 2 + 4 = 6 bytes.
  EXPECT_EQ(field.defn->repetitionSize, 6);
  EXPECT_EQ(field.repetitions, 2);
  int32_t v = -1;
  EXPECT_TRUE(field.SubfieldInt("B", 1, v));
  EXPECT_EQ(v, 20);
  // Set back to -1 so that a write by any of the three failing calls below would show.
  v = -1;
  EXPECT_FALSE(field.SubfieldInt("B", 2, v));
  EXPECT_FALSE(field.SubfieldInt("B", -1, v));
  EXPECT_FALSE(field.SubfieldInt("C", 0, v));
  EXPECT_EQ(v, -1) << "a failed accessor leaves its output alone";
  // Unlike the integer accessor, SubfieldBytes does write its output on failure: the length
  // becomes 0.
  int32_t length = -1;
  EXPECT_EQ(field.SubfieldBytes("C", 0, length), nullptr);
  EXPECT_EQ(length, 0);
}

TEST(ISO8211Records, ZeroRecordLengthAndReusedLeaders) {
  // With record length 0 in the leader, the reader has to work out where the record ends from the
  // lengths and positions in its directory.
  const auto zero = OneFieldFile("1600;&   ", "A!B", "(A,A)", Field("x\x1Fy\x1F"), true);
  ISO8211DDR ddr;
  ASSERT_TRUE(ddr.Read(zero.data(), static_cast<int32_t>(zero.size())));
  std::string text;
  EXPECT_TRUE(ddr.records.at(0).FindField("TEST")->SubfieldText("B", text, 0, 65001));
  EXPECT_EQ(text, "y");

  // A record with leader 'R' lends its leader and directory to the records after it.
  ISO8211Builder b;
  b.AddField({"0001", "0500;&   ", "Record identifier", "", "(b12)"});
  b.AddField({"TEST", "1600;&   ", "Test field", "A", "(A(2))"});
  b.AddRecord({{{"0001", Field(U16(1))}, {"TEST", Field("ab")}}, 'R'});
  std::vector<uint8_t> file = b.Build();
  // Each body repeats the layout of the first record, three bytes for 0001 and three for TEST,
  // since it is read through that record's directory. The literals are split because c, d, e and f
  // are hexadecimal digits and would be taken into the \x1E escape. The length 6 is spelled out
  // because the second byte is zero.
  for (const char* body : {"\x02\x00\x1E" "cd\x1E", "\x03\x00\x1E" "ef\x1E"}) {
    file.insert(file.end(), body, body + 6);
  }
  ASSERT_TRUE(ddr.Read(file.data(), static_cast<int32_t>(file.size())));
  // Three and not four: the record left from the previous file is gone, so one reader can be used
  // for file after file.
  ASSERT_EQ(ddr.records.size(), 3u);
  EXPECT_TRUE(ddr.records[2].FindField("TEST")->SubfieldText("A", text, 0, 65001));
  EXPECT_EQ(text, "ef");
  // Visited one by one instead of kept: the same texts, nothing kept.
  std::vector<std::string> visited;
  ASSERT_TRUE(ddr.Read(file.data(), static_cast<int32_t>(file.size()), [&](const ISO8211Record& record) {
    record.FindField("TEST")->SubfieldText("A", visited.emplace_back(), 0, 65001);
  }));
  EXPECT_EQ(visited, (std::vector<std::string>{"ab", "cd", "ef"}));
  // The three records kept by the earlier reading are dropped too, so a visiting call must not be
  // made while they are still needed.
  EXPECT_TRUE(ddr.records.empty());
  // A reused record cut short fails the file.
  file.pop_back();
  EXPECT_FALSE(ddr.Read(file.data(), static_cast<int32_t>(file.size())));
  // The whole records ahead of the cut are not kept either, so a failed reading leaves no partial
  // result.
  EXPECT_TRUE(ddr.records.empty());
}

TEST(ISO8211Files, DamagedDescriptiveRecordsFail) {
  const auto good = OneFieldFile("1600;&   ", "A", "(A)", Field("x"));
  ISO8211DDR ddr;
  // The undamaged file has to read first; otherwise the failures below could have another cause
  // than the single change each copy gets.
  ASSERT_TRUE(ddr.Read(good.data(), static_cast<int32_t>(good.size())));

  auto unprintable = good;
  unprintable[22] = 0x01;  // a blank of the DDR leader
  EXPECT_FALSE(ddr.Read(unprintable.data(), static_cast<int32_t>(unprintable.size())));

  auto unknownTag = good;
  const std::string tag = "TEST";
  // The search starts behind the 24-byte leader. The first match is the tag in the directory of
  // the descriptive record, the second the one in the directory of the data record; the field name
  // "Test field" differs in case and does not match.
  const auto at = std::search(unknownTag.begin() + 24, unknownTag.end(), tag.begin(), tag.end());
  const auto second = std::search(at + 1, unknownTag.end(), tag.begin(), tag.end());
  ASSERT_NE(second, unknownTag.end());
  *second = 'X';  // the data record names a field the DDR does not describe
  EXPECT_FALSE(ddr.Read(unknownTag.data(), static_cast<int32_t>(unknownTag.size())));

  auto extra = good;
  // One byte behind the last record is enough to fail the file.
  extra.push_back(0);
  EXPECT_FALSE(ddr.Read(extra.data(), static_cast<int32_t>(extra.size())));

  // Field control length 0 is valid in a level-1 leader but leaves no room for field controls.
  ISO8211Builder level1;
  level1.AddField({"TEST", "", "Test field", "A", "(A)"});
  // Build writes interchange level 1 for control lengths below 6, and the empty controls above
  // match the length 0.
  const auto noControls = level1.Build(0);
  EXPECT_FALSE(ddr.Read(noControls.data(), static_cast<int32_t>(noControls.size())));
  EXPECT_FALSE(ddr.Read(nullptr, 100));
}

TEST(ISO8211Files, RealCellReadsAndEveryTruncationFailsCleanly) {
  const auto path = NoaaCell();
  TAVRIK_REQUIRE_FILE(path);
  const std::vector<uint8_t> bytes = ReadBytes(path);
  ISO8211DDR ddr;
  ASSERT_TRUE(ddr.Read(bytes.data(), static_cast<int32_t>(bytes.size())));
  EXPECT_GT(ddr.records.size(), 10000u);
  const ISO8211FieldDefn* fspt = ddr.FindFieldDefn("FSPT");
  ASSERT_NE(fspt, nullptr);
  EXPECT_TRUE(fspt->repeating);
  // One repetition is a 40-bit name and three one-byte subfields: 5 + 3 = 8 bytes.
  EXPECT_EQ(fspt->repetitionSize, 8);
  EXPECT_EQ(ddr.FindFieldDefn("ATTF")->lexicalLevel, 1);
  std::string dsnm;
  ASSERT_TRUE(ddr.records.at(0).FindField("DSID")->SubfieldText("DSNM", dsnm, 0, 0));
  EXPECT_EQ(dsnm, "US4MD81M.000");
  size_t visited = 0;
  // A second reader is used because visiting empties the records of the reader it runs on, and the
  // count below still needs those in ddr.
  ISO8211DDR visiting;
  ASSERT_TRUE(visiting.Read(bytes.data(), static_cast<int32_t>(bytes.size()), [&](const ISO8211Record&) { ++visited; }));
  EXPECT_EQ(visited, ddr.records.size());

  // Cut inside the DDR, at record boundaries and inside records.
  for (const size_t cut : {size_t{10}, size_t{24}, size_t{500}, size_t{1583}, size_t{1600},
                           bytes.size() / 2, bytes.size() - 1}) {
    EXPECT_FALSE(ddr.Read(bytes.data(), static_cast<int32_t>(cut))) << cut;
    // On the first pass ddr still holds the complete cell, so this also shows that a failed
    // reading discards what an earlier one kept.
    EXPECT_TRUE(ddr.records.empty());
  }
}

}  // namespace

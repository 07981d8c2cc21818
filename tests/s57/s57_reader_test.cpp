// S-57 cell reading: the dataset description, records, code pages, indexes and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "s57/iso8211_ddr.h"
#include "s57/s57_reader.h"
#include "tests/s57/s57_cell_builder.h"
#include "tests/s57/s57_flipped_copies.h"
#include "tests/s57/s57_test_data.h"

namespace {

using namespace TavrikTest;
using Tavrik::S57ReadFailure;
using Tavrik::S57Reader;

constexpr uint16_t kObjnam = 116;
constexpr uint16_t kNobjnm = 301;

// A small base cell: one point feature on an isolated node, one line on an edge; DSSI declares
// `nationalLevel` for national texts when it is not 0.
S57CellBuilder SmallCell(bool nationalLevel2 = false, uint8_t nationalLevel = 0) {
  S57CellBuilder cell(nationalLevel2);
  if (nationalLevel != 0) cell.DeclareNationalLevel(nationalLevel);
  cell.AddDsid(1, "AA5TEST1.000", "3", "0");
  cell.AddDspm(10000000, 10);
  cell.AddVector(110, 1, 1, 1, {-763000000, 389000000});
  cell.AddVector(120, 2, 1, 1, {-763000000, 389000000});
  cell.AddVector(120, 3, 1, 1, {-762000000, 389100000});
  cell.AddVector(130, 4, 1, 1, {-762500000, 389050000}, false,
                 {{120, 2, 255, 255, 1, 255}, {120, 3, 255, 255, 2, 255}});
  cell.AddVector(140, 5, 1, 1, {});  // a face: not kept
  return cell;
}

TEST(S57Reader, ReadsTheRealBaseCell) {
  TAVRIK_REQUIRE_FILE(NoaaCell());
  S57Reader reader(nullptr, 0);
  ASSERT_TRUE(reader.ReadCell(NoaaCell().string(), false));
  EXPECT_EQ(reader.dsid.EXPP, 1);
  EXPECT_EQ(reader.dsid.DSNM, "US4MD81M.000");
  EXPECT_EQ(reader.dsid.EDTN, "31");
  EXPECT_EQ(reader.dsid.UPDN, "0");
  EXPECT_EQ(reader.dsid.AGEN, 550);
  EXPECT_EQ(reader.dssi.DSTR, 2);
  EXPECT_EQ(reader.dspm.COMF, 10000000);
  EXPECT_EQ(reader.dspm.SOMF, 10);
  EXPECT_EQ(reader.dspm.CSCL, 80000);
  // The counts of DSSI describe the file: every record is kept.
  EXPECT_EQ(static_cast<int32_t>(reader.isolatedNodes.size()), reader.dssi.NOIN);
  EXPECT_EQ(static_cast<int32_t>(reader.connectedNodes.size()), reader.dssi.NOCN);
  EXPECT_EQ(static_cast<int32_t>(reader.edges.size()), reader.dssi.NOED);
  EXPECT_EQ(static_cast<int32_t>(reader.features.size()),
            reader.dssi.NOMR + reader.dssi.NOCR + reader.dssi.NOGR + reader.dssi.NOLR);
  EXPECT_EQ(reader.featureIndex.size(), reader.features.size());
  for (const auto& edge : reader.edges) {
    EXPECT_FALSE(edge->is3D);
    EXPECT_EQ(edge->coordinates.size() % 2, 0u);
  }
}

TEST(S57Reader, DecodesRecordsAndSkipsFaces) {
  TempFolder folder;
  S57CellBuilder cell = SmallCell();
  cell.AddFeature(10, 1, 75, 1, 1, {{kObjnam, "Light"}, {133, "25000"}}, {{110, 1, 255, 255, 255}});
  cell.AddFeature(11, 2, 30, 1, 1, {}, {{130, 4, 2, 255, 255, 1}});
  const auto path = folder.Path() / "AA5TEST1.000";
  cell.WriteTo(path);
  S57Reader reader(nullptr, 0);
  ASSERT_TRUE(reader.ReadCell(path.string(), false));
  ASSERT_EQ(reader.isolatedNodes.size(), 1u);
  ASSERT_EQ(reader.connectedNodes.size(), 2u);
  ASSERT_EQ(reader.edges.size(), 1u);
  EXPECT_EQ(reader.isolatedNodes[0]->coordinates, (std::vector<int32_t>{-763000000, 389000000}));
  const auto& edge = *reader.edgeIndex.at(4);
  ASSERT_EQ(edge.vectorPointers.size(), 2u);
  EXPECT_EQ(edge.vectorPointers[1].RCNM, 120);
  EXPECT_EQ(edge.vectorPointers[1].RCID, 3u);
  EXPECT_EQ(edge.vectorPointers[1].TOPI, 2);
  const auto& light = *reader.featureIndex.at(10);
  EXPECT_EQ(light.OBJL, 75);
  EXPECT_EQ(light.PRIM, 1);
  EXPECT_EQ(light.FIDN, 1010u);
  EXPECT_EQ(light.AGEN, 550);
  ASSERT_EQ(light.attributes.size(), 2u);
  EXPECT_EQ(light.attributes[0].ATTL, kObjnam);
  EXPECT_EQ(light.attributes[0].ATVL, "Light");
  const auto& line = *reader.featureIndex.at(11);
  ASSERT_EQ(line.spatialPointers.size(), 1u);
  EXPECT_EQ(line.spatialPointers[0].ORNT, 2);
  EXPECT_EQ(line.spatialPointers[0].USAG, 255);
  EXPECT_EQ(line.spatialPointers[0].MASK, 1);
}

TEST(S57Reader, TextsFollowTheCodePage) {
  TempFolder folder;
  const std::string gbk = "\xCB\xAE\xC9\xEE";  // 水深
  S57CellBuilder cell = SmallCell();
  cell.AddFeature(10, 1, 129, 1, 1, {{kObjnam, gbk}}, {{110, 1}}, {{kNobjnm, gbk}});
  const auto path = folder.Path() / "AA5TEST1.000";
  cell.WriteTo(path);
  for (const int32_t codePage : {0, 936}) {
    S57Reader reader(nullptr, codePage);
    ASSERT_TRUE(reader.ReadCell(path.string(), false));
    EXPECT_EQ(reader.features[0]->attributes.at(0).ATVL, "水深") << codePage;
    EXPECT_EQ(reader.features[0]->nationalAttributes.at(0).ATVL, u"水深") << codePage;
  }
  // Not UTF-8: read by the level the cell declares (ISO 8859-1), never kept as invalid UTF-8.
  S57Reader raw(nullptr, 65001);
  ASSERT_TRUE(raw.ReadCell(path.string(), false));
  EXPECT_EQ(raw.features[0]->attributes.at(0).ATVL, "\u00CB\u00AE\u00C9\u00EE");

  // National texts at lexical level 2 are UTF-16 whatever the code page.
  S57CellBuilder level2 = SmallCell(true);
  level2.AddFeature(10, 1, 129, 1, 1, {}, {{110, 1}}, {{kNobjnm, std::string("\x34\x6C\xF1\x6D", 4)}});
  level2.WriteTo(path);
  S57Reader wide(nullptr, 1252);
  ASSERT_TRUE(wide.ReadCell(path.string(), false));
  EXPECT_EQ(wide.features[0]->nationalAttributes.at(0).ATVL, u"水深");
}

// Where the chosen code page cannot decode a text, the lexical level the cell declares does:
// no character becomes a replacement character.
TEST(S57Reader, TextsTheCodePageCannotDecodeFollowTheDeclaredLevel) {
  TempFolder folder;
  const auto path = folder.Path() / "AA5TEST1.000";
  const std::string latin1 = "017\xB0 and 197\xB0";
  S57CellBuilder cell = SmallCell();
  cell.AddFeature(10, 1, 58, 1, 1, {{kObjnam, latin1}}, {{110, 1}}, {{kNobjnm, latin1}});
  cell.WriteTo(path);
  for (const int32_t codePage : {0, 936, 1252, 65001}) {
    S57Reader reader(nullptr, codePage);
    ASSERT_TRUE(reader.ReadCell(path.string(), false));
    EXPECT_EQ(reader.features[0]->attributes.at(0).ATVL, "017° and 197°") << codePage;
    EXPECT_EQ(reader.features[0]->nationalAttributes.at(0).ATVL, u"017° and 197°") << codePage;
  }

  // UCS-2 declared for national texts whose field description says 8-bit text.
  S57CellBuilder ucs2 = SmallCell(false, 2);
  ucs2.AddFeature(10, 1, 129, 1, 1, {}, {{110, 1}}, {{kNobjnm, std::string("\x34\x6C\xF1\x6D", 4)}});
  ucs2.WriteTo(path);
  S57Reader reader(nullptr, 65001);
  ASSERT_TRUE(reader.ReadCell(path.string(), false));
  EXPECT_EQ(reader.features[0]->nationalAttributes.at(0).ATVL, u"水深");
}

// The NOAA cell declares ISO 8859-1; its fog signals' texts keep their degree signs when read
// with the import's default code page.
TEST(S57Reader, RealLatin1TextsKeepTheirCharacters) {
  TAVRIK_REQUIRE_FILE(NoaaCell());
  constexpr int32_t kFogSignal = 58;
  constexpr int32_t kInform = 102;
  S57Reader reader(nullptr, 0);
  ASSERT_TRUE(reader.ReadCell(NoaaCell().string(), true));
  int found = 0;
  for (const auto& feature : reader.features) {
    for (const auto& attribute : feature->attributes) {
      EXPECT_EQ(attribute.ATVL.find("\uFFFD"), std::string::npos) << attribute.ATVL;
      if (feature->OBJL == kFogSignal && attribute.ATTL == kInform &&
          attribute.ATVL.find("Horn directed on bearings 017° and 197°") != std::string::npos) {
        ++found;
      }
    }
  }
  EXPECT_EQ(found, 2);
}

TEST(S57Reader, DuplicateIdsKeepBothRecordsAndIndexTheLater) {
  TempFolder folder;
  S57CellBuilder cell = SmallCell();
  cell.AddFeature(10, 1, 75, 1, 1, {{kObjnam, "first"}}, {{110, 1}});
  cell.AddFeature(10, 1, 75, 1, 1, {{kObjnam, "second"}}, {{110, 1}});
  const auto path = folder.Path() / "AA5TEST1.000";
  cell.WriteTo(path);
  S57Reader reader(nullptr, 0);
  ASSERT_TRUE(reader.ReadCell(path.string(), false));
  EXPECT_EQ(reader.features.size(), 2u);
  EXPECT_EQ(reader.featureIndex.at(10)->attributes.at(0).ATVL, "second");
}

TEST(S57Reader, RefusesCellsWithoutUsableCoordinateFactors) {
  TempFolder folder;
  struct Case {
    int32_t comf, somf;
    bool withDspm;
  };
  for (const Case& c : {Case{0, 10, true}, Case{10000000, 0, true}, Case{0, 0, false}}) {
    S57CellBuilder cell(false);
    cell.AddDsid(1, "AA5TEST1.000", "3", "0");
    if (c.withDspm) cell.AddDspm(c.comf, c.somf);
    cell.AddVector(110, 1, 1, 1, {1, 2});
    const auto path = folder.Path() / "AA5TEST1.000";
    cell.WriteTo(path);
    S57Reader reader(nullptr, 0);
    EXPECT_FALSE(reader.ReadCell(path.string(), false)) << c.comf << " " << c.somf;
    EXPECT_EQ(reader.failure, S57ReadFailure::kZeroCoordinateFactor);
    EXPECT_TRUE(reader.isolatedNodes.empty());
  }
}

TEST(S57Reader, DecodingAloneKeepsAbsentValues) {
  // Without DSPM the records still decode, leaving DSPM absent; only reading a base cell refuses it.
  S57CellBuilder cell(false);
  cell.AddDsid(1, "AA5TEST1.000", "3", "0");
  cell.AddVector(110, 1, 1, 1, {1, 2});
  const auto bytes = cell.Build();
  Tavrik::ISO8211DDR ddr;
  ASSERT_TRUE(ddr.Read(bytes.data(), static_cast<int32_t>(bytes.size())));
  S57Reader reader(nullptr, 0);
  EXPECT_TRUE(reader.ReadRecords(ddr));
  EXPECT_EQ(reader.dspm.RCNM, 255);
  EXPECT_EQ(reader.dspm.COMF, 0);
}

TEST(S57Reader, FailuresSayWhy) {
  TempFolder folder;
  S57Reader reader(nullptr, 0);
  EXPECT_FALSE(reader.ReadCell((folder.Path() / "missing.000").string(), true));
  EXPECT_EQ(reader.failure, S57ReadFailure::kCannotOpen);

  const auto garbage = folder.Path() / "garbage.000";
  std::ofstream(garbage) << "not an exchange file at all, but long enough for a leader";
  EXPECT_FALSE(reader.ReadCell(garbage.string(), true));
  EXPECT_EQ(reader.failure, S57ReadFailure::kNotISO8211);
  EXPECT_EQ(reader.failureText.rfind("garbage.000：", 0), 0u) << reader.failureText;

  S57CellBuilder noDsid(false);
  noDsid.AddDspm(10000000, 10);
  const auto path = folder.Path() / "nodsid.000";
  noDsid.WriteTo(path);
  EXPECT_FALSE(reader.ReadCell(path.string(), true));
  EXPECT_EQ(reader.failure, S57ReadFailure::kNoDatasetId);
}

}  // namespace

namespace {

// The NOAA cell cut exactly at a record boundary is still a whole ISO 8211 file; the records its
// DSSI declares and it no longer holds give it away, and the refusal names the counts.
TEST(S57Reader, ACellCutAtARecordBoundaryIsRefusedWithItsDeclaredCounts) {
  TAVRIK_REQUIRE_FILE(NoaaCell());
  std::ifstream in(NoaaCell(), std::ios::binary);
  const std::vector<uint8_t> whole{std::istreambuf_iterator<char>(in), {}};
  Tavrik::ISO8211DDR ddr;
  ASSERT_TRUE(ddr.Read(whole.data(), static_cast<int32_t>(whole.size())));
  std::vector<int64_t> starts;
  for (const Tavrik::ISO8211Record& record : ddr.records) starts.push_back(record.fieldAreaOffset - record.leader.baseAddress);
  ASSERT_GT(starts.size(), 20000u);
  // After DSID and DSPM, inside the vector records (the cut the field met at byte 962,244),
  // between vectors and features, among the features, and before the last record.
  const struct {
    const char* where;
    int64_t cut;
  } cuts[] = {
      {"after the dataset records", starts[2]},
      {"inside the vector records", 962244},
      {"a tenth into the records", starts[starts.size() / 10]},
      {"half way", starts[starts.size() / 2]},
      {"before the last record", starts.back()},
  };
  TempFolder folder;
  const auto path = folder.Path() / "US4MD81M.000";
  for (const auto& c : cuts) {
    ASSERT_TRUE(std::find(starts.begin(), starts.end(), c.cut) != starts.end()) << c.where << " is no record boundary";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(c.cut));
    S57Reader reader(nullptr, 0);
    EXPECT_FALSE(reader.ReadCell(path.string(), true)) << c.where;
    EXPECT_EQ(reader.failure, S57ReadFailure::kFewerRecords) << c.where;
    EXPECT_EQ(reader.failureText.rfind("US4MD81M.000：DSSI字段声明了7334个要素记录", 0), 0u)
        << c.where << ": " << reader.failureText;
    EXPECT_NE(reader.failureText.find("NOED 7490"), std::string::npos) << reader.failureText;
    EXPECT_TRUE(reader.features.empty()) << c.where;
  }
}

// Single bytes of the NOAA cell flipped where GDAL's ogrinfo refuses the copy: the field
// terminators that end a record's directory and its fields. Each copy is refused as no ISO 8211
// file, as ogrinfo refuses it; once each was read in full. (bench/s57_flip_survey_run found them.)
TEST(S57Reader, FlippedTerminatorsThatGdalRefusesAreRefused) {
  TAVRIK_REQUIRE_FILE(NoaaCell());
  std::ifstream in(NoaaCell(), std::ios::binary);
  const std::vector<uint8_t> whole{std::istreambuf_iterator<char>(in), {}};
  const struct {
    const char* what;
    std::size_t offset;
    uint8_t mask;
  } flips[] = {
      {"an edge's directory terminator", 2629935, 0xF9},
      {"a node's directory terminator", 259746, 0x8B},
      {"the last field terminator of an edge", 2447329, 0x3E},
      {"the last field terminator of a node", 135415, 0x2D},
  };
  const bool gdal = std::system("ogrinfo --version >/dev/null 2>&1") == 0;
  TempFolder folder;
  const std::string path = (folder.Path() / "US4MD81M.000").string();
  for (const auto& flip : flips) {
    SCOPED_TRACE(flip.what);
    ASSERT_LT(flip.offset, whole.size());
    ASSERT_EQ(whole[flip.offset], Tavrik::kFieldTerminator);
    std::vector<uint8_t> copy = whole;
    copy[flip.offset] ^= flip.mask;
    WriteBytes(path, copy);
    S57Reader reader(nullptr, 0);
    EXPECT_FALSE(reader.ReadCell(path, false));
    EXPECT_EQ(reader.failure, S57ReadFailure::kNotISO8211) << reader.failureText;
    if (gdal) {
      EXPECT_NE(GdalRefusal(path, (folder.Path() / "gdal.txt").string()), "");
    }
  }
  WriteBytes(path, whole);
  EXPECT_EQ(ProgramRefusal(path), "");
  if (gdal) {
    EXPECT_EQ(GdalRefusal(path, (folder.Path() / "gdal.txt").string()), "");
  }
}

// Every validation and presentation cell, faulty ones included, reads or is refused without
// harm, with and without its updates; the cell whose data records name a field its DDR lacks and
// the cell that holds one feature record fewer than its DSSI declares are refused, each with a
// text that names the file. (The NOAA cell is read by the tests above.)
TEST(S57Reader, EverySharedCellReadsOrFailsCleanly) {
  TAVRIK_REQUIRE_FILE(SharedS57("s58"));
  std::vector<std::filesystem::path> cells;
  for (const char* folder : {"s58", "ecdis_chart1"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SharedS57(folder))) {
      if (entry.is_regular_file() && entry.path().extension() == ".000") cells.push_back(entry.path());
    }
  }
  int read = 0;
  std::vector<std::string> refused;
  for (const auto& cell : cells) {
    for (const bool updates : {false, true}) {
      S57Reader reader(nullptr, 0);
      if (reader.ReadCell(cell.string(), updates)) {
        ++read;
        EXPECT_FALSE(reader.features.empty()) << cell;
      } else if (!updates) {
        refused.push_back(cell.stem().string());
        EXPECT_NE(reader.failureText.find(cell.filename().string()), std::string::npos) << reader.failureText;
      }
    }
  }
  std::sort(refused.begin(), refused.end());
  EXPECT_EQ(refused, (std::vector<std::string>{"AA400004", "AA500004"}));
  EXPECT_GT(read, 95);
}

}  // namespace

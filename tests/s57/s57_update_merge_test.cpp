// Update merging: which updates apply, record instructions, pointer, coordinate and attribute
// updates, cancellation, and the search for update files beside a base cell.
#include <gtest/gtest.h>

#include "s57/s57_reader.h"
#include "tests/s57/s57_cell_builder.h"
#include "tests/s57/s57_test_data.h"

namespace {

using namespace TavrikTest;
using Tavrik::S57Attribute;
using Tavrik::S57FeatureRecord;
using Tavrik::S57Reader;
using Tavrik::S57SpatialPointer;
using Tavrik::S57VectorRecord;

void SetDsid(S57Reader& r, uint8_t expp, const std::string& edition, const std::string& update,
             const std::string& name = "AA5TEST1.000") {
  r.dsid.EXPP = expp;
  r.dsid.EDTN = edition;
  r.dsid.UPDN = update;
  r.dsid.DSNM = name;
}

S57FeatureRecord& AddFeature(S57Reader& r, uint32_t rcid, uint16_t rver, uint8_t ruin, int32_t objl = 42) {
  auto feature = std::make_unique<S57FeatureRecord>();
  feature->RCID = rcid;
  feature->RVER = rver;
  feature->RUIN = ruin;
  feature->OBJL = objl;
  S57FeatureRecord& added = *feature;
  r.features.push_back(std::move(feature));
  if (r.dsid.EXPP == Tavrik::kExppNew) r.featureIndex[rcid] = &added;
  return added;
}

S57VectorRecord& AddEdge(S57Reader& r, uint32_t rcid, uint16_t rver, uint8_t ruin,
                         std::vector<int32_t> coordinates, bool is3D = false) {
  auto edge = std::make_unique<S57VectorRecord>();
  edge->RCNM = Tavrik::kRcnmEdge;
  edge->RCID = rcid;
  edge->RVER = rver;
  edge->RUIN = ruin;
  edge->coordinates = std::move(coordinates);
  edge->is3D = is3D;
  S57VectorRecord& added = *edge;
  r.edges.push_back(std::move(edge));
  if (r.dsid.EXPP == Tavrik::kExppNew) r.edgeIndex[rcid] = &added;
  return added;
}

S57SpatialPointer Edge(uint32_t rcid) {
  S57SpatialPointer p;
  p.RCNM = Tavrik::kRcnmEdge;
  p.RCID = rcid;
  return p;
}

std::vector<uint32_t> PointerIds(const S57FeatureRecord& f) {
  std::vector<uint32_t> ids;
  for (const auto& p : f.spatialPointers) ids.push_back(p.RCID);
  return ids;
}

TEST(S57UpdateMerge, AppliesOnlyTheNextUpdateOfTheSameCellAndEdition) {
  struct Case {
    const char* what;
    uint8_t baseExpp, updateExpp;
    std::string baseEdition, updateEdition, baseUpdate, updateNumber, updateName;
    bool applies;
    std::string reason;  // how the refusal's text begins
  };
  const Case cases[] = {
      {"next update", 1, 2, "3", "3", "0", "1", "AA5TEST1.000", true, ""},
      {"name in another folder and case", 1, 2, "3", "3", "0", "1", "x/aa5test1.001", true, ""},
      {"update number repeated", 1, 2, "3", "3", "1", "1", "AA5TEST1.000", false, "顺序不符"},
      {"update number skipped", 1, 2, "3", "3", "0", "2", "AA5TEST1.000", false, "顺序不符"},
      {"other edition", 1, 2, "3", "4", "0", "1", "AA5TEST1.000", false, "版本不符"},
      {"base edition 0", 1, 2, "0", "0", "0", "1", "AA5TEST1.000", false, "版本不符"},
      {"other cell", 1, 2, "3", "3", "0", "1", "AA5TEST2.000", false, "海图名不符"},
      {"base is an update", 2, 2, "3", "3", "0", "1", "AA5TEST1.000", false, "它不是基础海图的更新"},
      {"update is a base", 1, 1, "3", "3", "0", "1", "AA5TEST1.000", false, "它不是基础海图的更新"},
      {"empty edition", 1, 2, "3", "", "0", "1", "AA5TEST1.000", false, "无法读取"},
  };
  for (const Case& c : cases) {
    S57Reader base(nullptr, 0);
    SetDsid(base, c.baseExpp, c.baseEdition, c.baseUpdate);
    AddFeature(base, 7, 1, 1);
    S57Reader update(nullptr, 0);
    SetDsid(update, c.updateExpp, c.updateEdition, c.updateNumber, c.updateName);
    update.dsid.ISDT = "20260101";
    AddFeature(update, 7, 2, Tavrik::kRuinDelete);
    std::string why;
    EXPECT_EQ(base.ApplyUpdate(update, &why), c.applies) << c.what;
    EXPECT_EQ(why.substr(0, c.reason.size()), c.reason) << c.what << ": " << why;
    EXPECT_EQ(base.features.empty(), c.applies) << c.what;
    EXPECT_EQ(base.dsid.UPDN, c.applies ? c.updateNumber : c.baseUpdate) << c.what;
  }
}

// An update of edition 0 cancels the cell whatever else it holds; the surplus is named.
TEST(S57UpdateMerge, EditionZeroCancelsTheCell) {
  struct Case {
    const char* what;
    bool records;
    bool dspm;
  };
  for (const Case& c : {Case{"only a DSID", false, false}, Case{"records", true, false}, Case{"a DSPM", false, true}}) {
    S57Reader base(nullptr, 0);
    SetDsid(base, 1, "3", "0");
    AddFeature(base, 7, 1, 1);
    S57Reader cancel(nullptr, 0);
    SetDsid(cancel, 2, "0", "1");
    if (c.records) AddFeature(cancel, 7, 2, Tavrik::kRuinDelete);
    if (c.dspm) cancel.dspm.RCNM = 20;
    std::string why;
    EXPECT_TRUE(base.ApplyUpdate(cancel, &why)) << c.what;
    EXPECT_TRUE(base.cancelled) << c.what;
    EXPECT_TRUE(base.features.empty()) << c.what;
    EXPECT_EQ(base.dsid.EXPP, 255) << c.what;
    EXPECT_EQ(why.find("除DSID外还含有其他记录") != std::string::npos, c.records || c.dspm) << c.what;
  }
}

TEST(S57UpdateMerge, RecordInstructionsFollowVersions) {
  S57Reader base(nullptr, 0);
  SetDsid(base, 1, "3", "0");
  AddFeature(base, 1, 1, 1).attributes = {{116, "one"}};
  AddFeature(base, 2, 1, 1);
  AddFeature(base, 3, 4, 1);
  AddEdge(base, 9, 1, 1, {0, 0, 1, 1});
  S57Reader update(nullptr, 0);
  SetDsid(update, 2, "3", "1");
  AddFeature(update, 1, 1, Tavrik::kRuinInsert);           // exists: ignored
  AddFeature(update, 2, 2, Tavrik::kRuinDelete);           // deleted
  AddFeature(update, 3, 4, Tavrik::kRuinDelete);           // version 4 is not 4 + 1: ignored
  AddFeature(update, 4, 1, Tavrik::kRuinInsert).attributes = {{116, "four"}};
  auto& first = AddFeature(update, 1, 2, Tavrik::kRuinModify);
  first.attributes = {{116, "two"}};
  auto& second = AddFeature(update, 1, 3, Tavrik::kRuinModify);  // applied after the first
  second.attributes = {{117, "x"}};
  AddFeature(update, 5, 2, Tavrik::kRuinModify);          // no such record: ignored
  AddFeature(update, 6, 1, 7);                            // unknown instruction: ignored
  AddEdge(update, 9, 2, Tavrik::kRuinDelete, {});
  // An update's lists are applied sorted by identifier and version, as reading sorts them.
  std::stable_sort(update.features.begin(), update.features.end(), [](const auto& a, const auto& b) {
    return a->RCID != b->RCID ? a->RCID < b->RCID : a->RVER < b->RVER;
  });
  ASSERT_TRUE(base.ApplyUpdate(update));
  ASSERT_EQ(base.features.size(), 3u);
  EXPECT_EQ(base.featureIndex.count(2), 0u);
  EXPECT_EQ(base.featureIndex.at(3)->RVER, 4);
  const auto& modified = *base.featureIndex.at(1);
  EXPECT_EQ(modified.RVER, 3);
  ASSERT_EQ(modified.attributes.size(), 2u);
  EXPECT_EQ(modified.attributes[0].ATVL, "two");
  EXPECT_EQ(modified.attributes[1].ATVL, "x");
  EXPECT_EQ(base.featureIndex.at(4)->attributes.at(0).ATVL, "four");
  EXPECT_EQ(base.featureIndex.at(4)->RUIN, Tavrik::kRuinInsert);
  EXPECT_TRUE(base.edges.empty());
  EXPECT_TRUE(base.edgeIndex.empty());
  // The structure counts describe the merged store.
  EXPECT_EQ(base.dssi.NOGR, 3);
  EXPECT_EQ(base.dssi.NOED, 0);
  EXPECT_EQ(base.dssi.NOFA, 0);
}

TEST(S57UpdateMerge, PointerControlInsertsDeletesAndOverwrites) {
  struct Case {
    const char* what;
    std::vector<uint32_t> before;
    uint8_t fsui;
    int32_t fsix, nspt;
    std::vector<uint32_t> source, after;
  };
  const Case cases[] = {
      {"insert into empty", {}, 1, 5, 2, {7, 8}, {7, 8}},
      {"insert before the first", {1, 2}, 1, 1, 1, {7}, {7, 1, 2}},
      {"append", {1, 2}, 1, 3, 2, {7, 8, 9}, {1, 2, 7, 8}},
      {"insert past the end", {1, 2}, 1, 4, 1, {7}, {1, 2}},
      {"insert more than given", {1, 2}, 1, 1, 2, {7}, {1, 2}},
      {"delete a range", {1, 2, 3, 4}, 2, 2, 2, {}, {1, 4}},
      {"delete past the end", {1, 2, 3}, 2, 3, 2, {}, {1, 2, 3}},
      {"overwrite", {1, 2, 3}, 3, 2, 2, {7, 8}, {1, 7, 8}},
      {"overwrite past the end", {1, 2, 3}, 3, 3, 2, {7, 8}, {1, 2, 3}},
      {"no control field", {1, 2}, 255, 1, 1, {7}, {1, 2}},
  };
  for (const Case& c : cases) {
    S57Reader base(nullptr, 0);
    SetDsid(base, 1, "3", "0");
    auto& feature = AddFeature(base, 1, 1, 1);
    for (uint32_t id : c.before) feature.spatialPointers.push_back(Edge(id));
    S57Reader update(nullptr, 0);
    SetDsid(update, 2, "3", "1");
    auto& change = AddFeature(update, 1, 2, Tavrik::kRuinModify);
    change.FSUI = c.fsui;
    change.FSIX = c.fsix;
    change.NSPT = c.nspt;
    for (uint32_t id : c.source) change.spatialPointers.push_back(Edge(id));
    ASSERT_TRUE(base.ApplyUpdate(update));
    EXPECT_EQ(PointerIds(*base.featureIndex.at(1)), c.after) << c.what;
  }
}

TEST(S57UpdateMerge, CoordinateControlKeepsTheDimension) {
  struct Case {
    const char* what;
    std::vector<int32_t> before;
    bool before3D;
    uint8_t ccui;
    int32_t ccix, ccnc;
    std::vector<int32_t> source;
    bool source3D;
    std::vector<int32_t> after;
    bool after3D;
  };
  const Case cases[] = {
      {"delete every point", {1, 1, 2, 2}, false, 2, 1, 2, {}, false, {}, false},
      {"insert into empty takes 3-D", {}, false, 1, 1, 1, {5, 5, 9}, true, {5, 5, 9}, true},
      {"insert in the middle", {1, 1, 3, 3}, false, 1, 2, 1, {2, 2}, false, {1, 1, 2, 2, 3, 3}, false},
      {"overwrite the last", {1, 1, 3, 3}, false, 3, 2, 1, {4, 4}, false, {1, 1, 4, 4}, false},
      {"other dimension", {1, 1}, false, 1, 1, 1, {5, 5, 9}, true, {1, 1}, false},
      {"delete past the end", {1, 1, 3, 3}, false, 2, 2, 2, {}, false, {1, 1, 3, 3}, false},
  };
  for (const Case& c : cases) {
    S57Reader base(nullptr, 0);
    SetDsid(base, 1, "3", "0");
    AddEdge(base, 9, 1, 1, c.before, c.before3D);
    S57Reader update(nullptr, 0);
    SetDsid(update, 2, "3", "1");
    auto& change = AddEdge(update, 9, 2, Tavrik::kRuinModify, c.source, c.source3D);
    change.CCUI = c.ccui;
    change.CCIX = c.ccix;
    change.CCNC = c.ccnc;
    ASSERT_TRUE(base.ApplyUpdate(update));
    EXPECT_EQ(base.edgeIndex.at(9)->coordinates, c.after) << c.what;
    EXPECT_EQ(base.edgeIndex.at(9)->is3D, c.after3D) << c.what;
  }
}

TEST(S57UpdateMerge, AttributeUpdatesDeleteReplaceAndAppend) {
  S57Reader base(nullptr, 0);
  SetDsid(base, 1, "3", "0");
  auto& feature = AddFeature(base, 1, 1, 1);
  feature.attributes = {{116, "name"}, {133, "25000"}, {116, "second name"}};
  feature.nationalAttributes = {{301, u"名"}};
  S57Reader update(nullptr, 0);
  SetDsid(update, 2, "3", "1");
  auto& change = AddFeature(update, 1, 2, Tavrik::kRuinModify);
  change.attributes = {{116, "\x7F"}, {133, "12000"}, {87, "\x7F"}};
  change.nationalAttributes = {{301, u"\x7F"}};
  ASSERT_TRUE(base.ApplyUpdate(update));
  const auto& merged = base.featureIndex.at(1)->attributes;
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0].ATVL, "12000");
  EXPECT_EQ(merged[1].ATVL, "second name") << "the first of two entries of a code is the one removed";
  EXPECT_EQ(merged[2].ATTL, 87);
  EXPECT_EQ(merged[2].ATVL, "\x7F") << "a deletion mark for a missing code is appended as it is";
  EXPECT_TRUE(base.featureIndex.at(1)->nationalAttributes.empty());
}

// Copies the NOAA base and chosen updates into a folder under new extensions.
std::filesystem::path CopyNoaa(const TempFolder& folder,
                               const std::vector<std::pair<std::string, std::string>>& renames) {
  const auto base = folder.Path() / "US4MD81M.000";
  std::filesystem::copy_file(NoaaCell("000"), base);
  for (const auto& [from, to] : renames) {
    std::filesystem::copy_file(NoaaCell(from), folder.Path() / ("US4MD81M." + to));
  }
  return base;
}

// A number missing between two updates present stops the sequence as a damaged update does: the
// missing one and every later one are named, and the cell is as the updates before the gap made it.
TEST(S57UpdateFiles, SearchSkipsLeadingGapsAndNamesEachUpdateAfterALaterGap) {
  TAVRIK_REQUIRE_FILE(NoaaCell("003"));
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::string updn;
    std::vector<std::string> notApplied;  // "<file>：<how the reason begins>"
  };
  const std::string missing = "缺失：文件夹中没有该更新文件";
  const std::string after002 = "顺序中断：它前面的US4MD81M.002未应用";
  const Case cases[] = {
      {"all three", {{"001", "001"}, {"002", "002"}, {"003", "003"}}, "3", {}},
      {"numbering starts at 3", {{"001", "003"}, {"002", "004"}}, "2", {}},
      {".002 missing", {{"001", "001"}, {"003", "003"}}, "1",
       {"US4MD81M.002：" + missing, "US4MD81M.003：" + after002}},
      {".002 and .003 missing", {{"001", "001"}, {"002", "004"}}, "1",
       {"US4MD81M.002：" + missing, "US4MD81M.003：" + missing, "US4MD81M.004：" + after002}},
      {"a gap after the last that applies", {{"001", "001"}, {"002", "002"}, {"003", "004"}}, "2",
       {"US4MD81M.003：" + missing, "US4MD81M.004：顺序中断：它前面的US4MD81M.003未应用"}},
      {"a gap after an update that does not apply", {{"002", "001"}, {"003", "002"}, {"003", "004"}}, "0",
       {"US4MD81M.001：顺序不符", "US4MD81M.002：顺序中断：它前面的US4MD81M.001未应用", "US4MD81M.003：" + missing,
        "US4MD81M.004：顺序中断：它前面的US4MD81M.001未应用"}},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const auto base = CopyNoaa(folder, c.files);
    S57Reader reader(nullptr, 0);
    ASSERT_TRUE(reader.ReadCell(base.string(), true)) << c.what;
    EXPECT_EQ(reader.dsid.UPDN, c.updn) << c.what;
    ASSERT_EQ(reader.updatesNotApplied.size(), c.notApplied.size()) << c.what;
    for (std::size_t i = 0; i < c.notApplied.size(); ++i) {
      const std::string entry = reader.updatesNotApplied[i].file + "：" + reader.updatesNotApplied[i].reason;
      EXPECT_EQ(entry.rfind(c.notApplied[i], 0), 0u) << c.what << ": " << entry;
    }
  }
}

TEST(S57UpdateFiles, AnUpdateThatCannotBeReadLeavesTheBaseAsItWas) {
  TAVRIK_REQUIRE_FILE(NoaaCell("001"));
  TempFolder folder;
  const auto base = CopyNoaa(folder, {{"001", "001"}});
  std::filesystem::resize_file(folder.Path() / "US4MD81M.001", 100);
  S57Reader reader(nullptr, 0);
  ASSERT_TRUE(reader.ReadCell(base.string(), true));
  EXPECT_EQ(reader.dsid.UPDN, "0");
  ASSERT_EQ(reader.updatesNotApplied.size(), 1u);
  EXPECT_EQ(reader.updatesNotApplied[0].file, "US4MD81M.001");
  // The reason is the reader's, without the file's name, which the entry gives.
  EXPECT_EQ(reader.updatesNotApplied[0].reason, "无法读取：数据描述记录的记录头格式错误或超出文件末尾");
}

TEST(S57UpdateFiles, UpdatesAreDecodedWithTheBaseCodePage) {
  TempFolder folder;
  S57CellBuilder base(false);
  base.AddDsid(1, "AA5TEST1.000", "3", "0");
  base.AddDspm(10000000, 10);
  base.AddVector(110, 1, 1, 1, {1, 2});
  base.AddFeature(10, 1, 75, 1, 1, {{116, "caf\xE9"}}, {{110, 1}});
  base.WriteTo(folder.Path() / "AA5TEST1.000");
  S57CellBuilder update(false);
  update.AddDsid(2, "AA5TEST1.001", "3", "1");
  update.AddFeature(11, 1, 75, 1, 1, {{116, "\xE9t\xE9"}}, {{110, 1}});
  update.WriteTo(folder.Path() / "AA5TEST1.001");

  S57Reader reader(nullptr, 1252);
  ASSERT_TRUE(reader.ReadCell((folder.Path() / "AA5TEST1.000").string(), true));
  ASSERT_EQ(reader.dsid.UPDN, "1");
  EXPECT_EQ(reader.featureIndex.at(10)->attributes.at(0).ATVL, "café");
  EXPECT_EQ(reader.featureIndex.at(11)->attributes.at(0).ATVL, "été");
}

TEST(S57UpdateFiles, UpdatesFollowTheLexicalLevelsOfTheirBase) {
  // The base declares UCS-2 national texts, the update ISO 8859-1: the update's text that UTF-8
  // cannot decode is read as UCS-2, as its base says.
  TempFolder folder;
  S57CellBuilder base(false);
  base.DeclareNationalLevel(2);
  base.AddDsid(1, "AA5TEST1.000", "3", "0");
  base.AddDspm(10000000, 10);
  base.AddVector(110, 1, 1, 1, {1, 2});
  base.WriteTo(folder.Path() / "AA5TEST1.000");
  S57CellBuilder update(false);
  update.AddDsid(2, "AA5TEST1.001", "3", "1");
  update.AddFeature(11, 1, 75, 1, 1, {}, {{110, 1}}, {{301, std::string("\x34\x6C\xF1\x6D", 4)}});
  update.WriteTo(folder.Path() / "AA5TEST1.001");

  S57Reader reader(nullptr, 65001);
  ASSERT_TRUE(reader.ReadCell((folder.Path() / "AA5TEST1.000").string(), true));
  ASSERT_EQ(reader.dsid.UPDN, "1");
  EXPECT_EQ(reader.featureIndex.at(11)->nationalAttributes.at(0).ATVL, u"水深");
}

}  // namespace

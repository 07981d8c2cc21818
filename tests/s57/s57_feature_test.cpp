// The feature model: attributes copied from records, and the readers of SCAMIN, list values,
// dates, information texts and sounding quality, with the program's own dictionary.
#include <gtest/gtest.h>

#include "core/reader.h"
#include "platform/resources.h"
#include "s57/s57_feature.h"
#include "s57/s57_reader.h"
#include "store/s57_dictionary.h"

namespace {

using Tavrik::S57Attribute;
using Tavrik::S57Feature;
using Tavrik::S57FeatureS;

// The dictionary the program ships, loaded once.
const Tavrik::S57Dictionary* Dictionary() {
  static Tavrik::S57Dictionary dictionary;
  // The initialiser runs on the first call only, so a failed load is not tried again and every
  // later call returns null too.
  static const bool loaded = [] {
    const auto block = Tavrik::FindResource("IDR_TAVRIK_DICT");
    Tavrik::MemReader reader(block);
    return dictionary.Load(&reader);
  }();
  return loaded ? &dictionary : nullptr;
}

// Both pointers are used unchecked: the dictionary must have loaded, which SetUp ensures for
// FeatureTest, and the acronym must be in it.
int32_t Code(const char* acronym) { return Dictionary()->AttributeCode(acronym)->code; }

// The fixture skips a test before its body runs when the dictionary is not there. GoogleTest
// builds a new fixture for each test, so `feature` starts empty every time.
class FeatureTest : public testing::Test {
 protected:
  void SetUp() override {
    if (Dictionary() == nullptr) GTEST_SKIP() << "the embedded dictionary is not part of this build";
  }
  Tavrik::S57FeatureN feature;
};

TEST_F(FeatureTest, ScaminTakesTheFirstPlainInteger) {
  struct Case {
    std::vector<std::string> values;
    int32_t scamin;
  };
  // 0 is the answer both for no SCAMIN and for one that does not parse. A leading plus is
  // accepted, a decimal such as "25000.0" is refused as a whole rather than cut to 25000, and with
  // two SCAMIN values the first wins.
  const Case cases[] = {{{"+25000"}, 25000}, {{"-5"}, 0},      {{"25000.0"}, 0}, {{""}, 0},
                        {{"+"}, 0},          {{"12000", "90000"}, 12000}, {{}, 0}};
  for (const Case& c : cases) {
    feature.attributes.clear();
    for (const auto& v : c.values) feature.attributes.push_back({Code("SCAMIN"), v});
    EXPECT_EQ(feature.GetScamin(Dictionary()), c.scamin) << (c.values.empty() ? "none" : c.values[0]);
  }
}

TEST_F(FeatureTest, ListFlags) {
  struct Case {
    std::string value;
    std::vector<int> set;
  };
  // Comma and slash both separate values, and blanks around a number are ignored. Numbers without
  // a flag, here 32, 40 and -1, are dropped without failing the call.
  const Case cases[] = {{"1,3,40", {1, 3}}, {"1/3", {1, 3}}, {" 6 ", {6}}, {"", {}}, {"0,31,32,-1", {0, 31}}};
  const int32_t colour = Code("COLOUR");
  for (const Case& c : cases) {
    feature.attributes = {{colour, c.value}};
    // The array starts uninitialised, so the comparison below holds only if GetListFlags also
    // clears the flags that are not listed.
    uint8_t flags[Tavrik::kListFlagCount];
    ASSERT_TRUE(feature.GetListFlags(colour, flags)) << c.value;
    std::vector<int> set;
    for (int i = 0; i < Tavrik::kListFlagCount; ++i) {
      if (flags[i]) set.push_back(i);
    }
    EXPECT_EQ(set, c.set) << c.value;
  }
  uint8_t flags[Tavrik::kListFlagCount];
  // The feature still carries only COLOUR from the last case. A missing attribute gives false,
  // whereas the empty value above gave true with no flags set.
  EXPECT_FALSE(feature.GetListFlags(Code("CATLIT"), flags));
}

TEST_F(FeatureTest, DatesAndInformation) {
  feature.attributes = {{Code("DATSTA"), "2019"}, {Code("DATEND"), "20190230"}};
  EXPECT_TRUE(feature.HasDate(Dictionary())) << "a four-digit DATSTA falls through to DATEND";
  feature.attributes = {{Code("DATSTA"), "2019"}};
  EXPECT_FALSE(feature.HasDate(Dictionary()));
  EXPECT_FALSE(feature.HasInformation(Dictionary()));
  feature.attributes = {{Code("INFORM"), ""}, {Code("NTXTDS"), "A.TXT"}};
  EXPECT_TRUE(feature.HasInformation(Dictionary()));

  struct Case {
    std::string text;
    bool ok;
    int32_t year, month, day;
  };
  // The parser checks the form and not the calendar, so 30 February passes. A part that is left
  // out or not numeric becomes 0 while the rest is kept: "2019AB01" gives year 2019, month 0, day
  // 1.
  const Case cases[] = {{"20190230", true, 2019, 2, 30}, {"2019AB01", true, 2019, 0, 1},
                        {"--0415", true, 0, 4, 15},      {"--04", true, 0, 4, 0},
                        {"201904", false, 0, 0, 0},      {"19-04", false, 0, 0, 0},
                        {"", false, 0, 0, 0}};
  for (const Case& c : cases) {
    // Starting from -1 shows that the outputs are set to 0 when parsing fails, too.
    int32_t y = -1, m = -1, d = -1;
    EXPECT_EQ(Tavrik::ParseS57Date(c.text, y, m, d), c.ok) << c.text;
    EXPECT_EQ(std::tie(y, m, d), std::tie(c.year, c.month, c.day)) << c.text;
  }
}

TEST_F(FeatureTest, SoundingFlags) {
  Tavrik::SoundingGeom set;
  S57FeatureS sounding;
  // The feature holds only a pointer to the geometry, so `set` has to outlive its use here.
  sounding.soundings = &set;
  // 9 is neither flag value, so the first checks prove that both outputs are written, the cleared
  // one included.
  uint8_t swept = 9, low = 9;
  sounding.attributes = {{Code("TECSOU"), "1,6"}};
  sounding.GetSoundingFlags(Dictionary(), swept, low);
  EXPECT_EQ(swept, 1);
  EXPECT_EQ(low, 0);
  // This replaces the whole attribute list, so swept has to fall back from 1 to 0.
  sounding.attributes = {{Code("QUASOU"), "8"}};
  sounding.GetSoundingFlags(Dictionary(), swept, low);
  EXPECT_EQ(swept, 0);
  EXPECT_EQ(low, 1);
  sounding.attributes = {{Code("STATUS"), "18"}};
  sounding.GetSoundingFlags(Dictionary(), swept, low);
  EXPECT_EQ(low, 1);
  sounding.attributes.clear();
  // With no attributes left, the positional quality of the geometry alone must raise the low flag.
  set.quapos = 4;
  sounding.GetSoundingFlags(Dictionary(), swept, low);
  EXPECT_EQ(low, 1);
}

TEST(FeatureAttributes, CopiedFromTheRecord) {
  Tavrik::S57FeatureRecord record;
  record.PRIM = 3;
  record.GRUP = 1;
  record.OBJL = 42;
  record.FIDN = 0x12345678;
  record.FIDS = 0x9ABC;
  record.AGEN = 550;
  // 0x9F is a UTF-8 continuation byte and cannot start a character, so the second text is cut
  // there. The third is the valid three-byte sequence for 水 and passes unchanged.
  record.attributes = {{116, "ok"}, {117, "cut\x9Fhere"}, {118, "\xE6\xB0\xB4"}};
  record.nationalAttributes = {{301, u"水深"}};
  Tavrik::S57FeaturePointer master, slave, peer;
  // RIND 1 is a master, 2 a slave and 3 a peer. The master must turn up in neither list, as the
  // exact comparisons at the end check.
  master.RIND = 1;
  slave.RIND = 2;
  slave.FIDN = 7;
  peer.RIND = 3;
  peer.FIDN = 8;
  peer.AGEN = 1;
  record.featurePointers = {master, slave, peer};
  Tavrik::S57FeatureA area;
  Tavrik::CopyAttributes(record, area);
  EXPECT_EQ(area.prim, 3);
  EXPECT_EQ(area.grup, 1);
  EXPECT_EQ(area.objl, 42);
  EXPECT_EQ(area.lnam, Tavrik::MakeLnam(0x12345678, 0x9ABC, 550));
  ASSERT_EQ(area.attributes.size(), 4u);
  EXPECT_EQ(area.attributes[1].ATVL, "cut") << "cut before the stray byte";
  EXPECT_EQ(area.attributes[2].ATVL, "水");
  // National attributes follow the ordinary ones, so the first of them lands at index 3, its
  // UTF-16 text converted to UTF-8.
  EXPECT_EQ(area.attributes[3].ATTL, 301);
  EXPECT_EQ(area.attributes[3].ATVL, "水深");
  EXPECT_EQ(area.slaveRefs, std::vector<uint64_t>{Tavrik::MakeLnam(7, 0, 0)});
  EXPECT_EQ(area.peerRefs, std::vector<uint64_t>{Tavrik::MakeLnam(8, 0, 1)});
}

TEST(FeatureDictionary, RecountsStructureByClassKind) {
  if (Dictionary() == nullptr) GTEST_SKIP() << "the embedded dictionary is not part of this build";
  Tavrik::S57Reader base(Dictionary(), 0);
  base.dsid.EXPP = Tavrik::kExppNew;
  base.dsid.EDTN = "1";
  base.dsid.UPDN = "0";
  for (const int32_t objl : {42, 302, 400, 500, 17054, 999}) {
    auto record = std::make_unique<Tavrik::S57FeatureRecord>();
    record->OBJL = objl;
    record->RCID = static_cast<uint32_t>(objl);
    // The raw pointer must be taken before the move below empties `record`. The record itself
    // stays at the same address once the vector owns it.
    base.featureIndex[record->RCID] = record.get();
    base.features.push_back(std::move(record));
  }
  // The update has the same edition and the next update number, so it applies, but it holds no
  // records and no dictionary. The counts below therefore come from the base's own features and
  // dictionary.
  Tavrik::S57Reader update(nullptr, 0);
  update.dsid.EXPP = Tavrik::kExppRevision;
  update.dsid.EDTN = "1";
  update.dsid.UPDN = "1";
  ASSERT_TRUE(base.ApplyUpdate(update));
  // The dictionary's kinds: DEPARE and the additional class 17054 are geographic, M_COVR meta,
  // C_AGGR a collection, $AREAS cartographic. The unknown 999 falls back to the code ranges,
  // where 400 and above count as collections.
  EXPECT_EQ(base.dssi.NOGR, 2);
  EXPECT_EQ(base.dssi.NOMR, 1);
  EXPECT_EQ(base.dssi.NOLR, 2);
  // The counts add up to six, one for each record. By code ranges alone, 500 and 17054 would have
  // counted as collections as well.
  EXPECT_EQ(base.dssi.NOCR, 1);
}

}  // namespace

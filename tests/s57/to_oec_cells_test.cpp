// Every shared S-57 cell, base alone and with its updates, converted as the import converts it
// (rules from the stand-in chart service on loopback), written, converted and written again, and
// read back with the cell reader. The features read back, plus the features without geometry,
// plus the records whose geometry cannot be built, must give the per-class counts GDAL reports;
// every record left out must have a reason found here.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>

#include "net/raw_http.h"
#include "net/request_cipher.h"
#include "s57/chart_rule_request.h"
#include "s57/chart_rule_request_format.h"
#include "s57/ring_assembly.h"
#include "s57/s57_reader.h"
#include "s57/to_oec.h"
#include "store/oec_file.h"
#include "tests/net/standin_process.h"
#include "tests/s57/gdal_reference.h"
#include "tests/s57/s57_cell_builder.h"
#include "tests/s57/s57_test_data.h"
#include "tests/s57/to_oec_support.h"

namespace {

using namespace Tavrik;
using namespace TavrikTest;

// The code page the import dialog offers by default.
constexpr int32_t kImportCodePage = 0;
constexpr uint8_t kEncProduct = 1;
// OBSTRN, whose rules ask for the depth areas around each obstruction.
constexpr int32_t kObstructionClass = 86;
// Nothing listens on port 1 of the loopback address: the connection is refused at once.
constexpr uint16_t kUnreachablePort = 1;

struct SharedCell {
  std::filesystem::path path;
  std::string name;
  bool hasUpdates = false;
};

std::vector<SharedCell> CellsToConvert() {
  std::vector<SharedCell> cells;
  const auto root = SharedS57("");
  if (!std::filesystem::exists(root)) return cells;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".000") continue;
    std::string name = std::filesystem::relative(entry.path(), root).replace_extension().string();
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    auto update = entry.path();
    cells.push_back({entry.path(), name, std::filesystem::exists(update.replace_extension(".001"))});
  }
  std::sort(cells.begin(), cells.end(), [](const SharedCell& a, const SharedCell& b) { return a.name < b.name; });
  return cells;
}

std::vector<char> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 64-bit FNV-1a of a written cell.
uint64_t BytesHash(const std::vector<char>& bytes) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (const char byte : bytes) hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001B3ull;
  return hash;
}

// The bytes every conversion wrote when these hashes were taken, by cell name (" +" with its
// updates): work on the speed of reading and converting must leave every written byte as it is.
const std::map<std::string, uint64_t>& WrittenCellHashes() {
  static const std::map<std::string, uint64_t> hashes = {
      {"ecdis_chart1_ENC_ROOT_AA4C1XMS", 0xF4A630D161AEF47Dull},
      {"ecdis_chart1_ENC_ROOT_AA5C1AB1", 0x586F8731C026ABE0ull},
      {"ecdis_chart1_ENC_ROOT_AA5C1AB2", 0xCF1665115318C310ull},
      {"ecdis_chart1_ENC_ROOT_AA5C1CDE", 0xA2AC58A7929A4F34ull},
      {"ecdis_chart1_ENC_ROOT_AA5C1FOO", 0xDB8ACF59EFFED70Eull},
      {"ecdis_chart1_ENC_ROOT_AA5C1HIO", 0x7EB2E23FD363F025ull},
      {"ecdis_chart1_ENC_ROOT_AA5C1JKL", 0x4078E1A6997977AAull},
      {"ecdis_chart1_ENC_ROOT_AA5C1MNS", 0x08934F869AC74C2Eull},
      {"ecdis_chart1_ENC_ROOT_AA5C1MOO", 0xD472B2B25625A1CEull},
      {"ecdis_chart1_ENC_ROOT_AA5C1NOO", 0xCB0C3487E0D22E99ull},
      {"ecdis_chart1_ENC_ROOT_AA5C1PRS", 0x9067B01CA65571C4ull},
      {"ecdis_chart1_ENC_ROOT_AA5C1QO1", 0xFEAA527EF4F01E83ull},
      {"ecdis_chart1_ENC_ROOT_AA5C1QO2", 0xED8C3F5A90D74D6Full},
      {"ecdis_chart1_ENC_ROOT_AA5C1WOO", 0x62976B32D3EE357Cull},
      {"noaa_US4MD81M_US4MD81M +", 0xC75A38C34F29739Dull},
      {"noaa_US4MD81M_US4MD81M", 0xF3B3886E73C245F0ull},
      {"s58_AA3MSPAN_ENC_ROOT_AA3MSPAN", 0x9014DCE82ED2EB31ull},
      {"s58_AA400001_ENC_ROOT_AA400001", 0x9DE7054A1A285851ull},
      {"s58_AA400002_ENC_ROOT_AA400002", 0xC2CD690F7029D19Eull},
      {"s58_AA400003_ENC_ROOT_AA400003", 0x1D11D15145EA6D86ull},
      {"s58_AA400004_ENC_ROOT_AA400004", 0x17974F6C14E87881ull},
      {"s58_AA400005_ENC_ROOT_AA400005", 0x024C3998A2738823ull},
      {"s58_AA400006_ENC_ROOT_AA400006", 0x0BE07A5649E89272ull},
      {"s58_AA400008_ENC_ROOT_AA400008 +", 0x89523B2AB181E370ull},
      {"s58_AA400008_ENC_ROOT_AA400008", 0x0842BFE640B8E8ABull},
      {"s58_AA400009_ENC_ROOT_AA400009", 0xA01AE77067BC789Full},
      {"s58_AA400010_ENC_ROOT_AA400010 +", 0xE152BD357D823DC0ull},
      {"s58_AA400010_ENC_ROOT_AA400010", 0xA33D3E9276E86403ull},
      {"s58_AA400011_ENC_ROOT_AA400011 +", 0xF04DFEE6F540E6C5ull},
      {"s58_AA400011_ENC_ROOT_AA400011", 0x02FC3013BA23F1FAull},
      {"s58_AA400012_AA400012_ENC_ROOT_AA400012", 0xC1B9467DF82F6AA8ull},
      {"s58_AA400013_ENC_ROOT_00400013", 0x23F7D611301B204Eull},
      {"s58_AA400014_ENC_ROOT_00700014", 0x51967752F61B7D1Full},
      {"s58_AA400015_ENC_ROOT_AA400015", 0x33ADF80008CBBA26ull},
      {"s58_AA400016_ENC_ROOT_AA400016", 0x517BCC6CF2E53B93ull},
      {"s58_AA500001_ENC_ROOT_AA500001", 0x58D6080DDD8FA25Aull},
      {"s58_AA500002_ENC_ROOT_AA500002", 0xB15FAE54CE84F779ull},
      {"s58_AA500003_ENC_ROOT_AA500003 +", 0x7DE2613E2C178F8Eull},
      {"s58_AA500003_ENC_ROOT_AA500003", 0x7DE2613E2C178F8Eull},
      {"s58_AA500005_ENC_ROOT_AA500005", 0x640570962D965A23ull},
      {"s58_AA500006_ENC_ROOT_AA500006 +", 0xE6ED6C2E7B686E8Bull},
      {"s58_AA500006_ENC_ROOT_AA500006", 0x2418F4296085157Bull},
      {"s58_AA500007_ENC_ROOT_AA500007 +", 0xA509C0425EAE84C9ull},
      {"s58_AA500007_ENC_ROOT_AA500007", 0xFB71C5D621F7BA62ull},
      {"s58_AA500008_ENC_ROOT_AA500008 +", 0xBC7B195CBC5B8ACDull},
      {"s58_AA500008_ENC_ROOT_AA500008", 0xE5E422B30E789AE7ull},
      {"s58_AA500009_ENC_ROOT_AA500009 +", 0x8AF0D9566EA0B0B8ull},
      {"s58_AA500009_ENC_ROOT_AA500009", 0x04B1E8BB6B37291Aull},
      {"s58_AA500010_ENC_ROOT_AA500010 +", 0x7B4CF4F3A20846E2ull},
      {"s58_AA500010_ENC_ROOT_AA500010", 0x7B4CF4F3A20846E2ull},
      {"s58_AA500011_ENC_ROOT_AA500011", 0x928DCA093113CB04ull},
      {"s58_AA500012_ENC_ROOT_AA500012 +", 0x05AA918A6B3F6533ull},
      {"s58_AA500012_ENC_ROOT_AA500012", 0xE1B81C32C3440988ull},
      {"s58_AA500013_ENC_ROOT_AA500013", 0x5AB43D3DE7251F57ull},
      {"s58_AA500014_ENC_ROOT_AA500014 +", 0x480FE881C5832093ull},
      {"s58_AA500014_ENC_ROOT_AA500014", 0xDAA490C9FDD95517ull},
      {"s58_AA500015_ENC_ROOT_AA500015 +", 0x5DF340EDB2C5C54Aull},
      {"s58_AA500015_ENC_ROOT_AA500015", 0x77FE1FECD11C721Aull},
      {"s58_AA500016_ENC_ROOT_AA500016 +", 0x2B222AB550BC0A70ull},
      {"s58_AA500016_ENC_ROOT_AA500016", 0x305D6C0AA38B7AA1ull},
      {"s58_AA500017_Test_Case_1_AA500017_ENC_ROOT_AA500017 +", 0x37F2DFE0A888E3DFull},
      {"s58_AA500017_Test_Case_1_AA500017_ENC_ROOT_AA500017", 0x0E268760D9A0F0C4ull},
      {"s58_AA500017_Test_Case_2_AA500017_ENC_ROOT_AA500017", 0x0E268760D9A0F0C4ull},
      {"s58_AA500017_Test_Case_3_AA500017_AA500017", 0x0E268760D9A0F0C4ull},
      {"s58_AA500017_Test_Case_4_AA500017_ENC_ROOT_AA500017 +", 0x37F2DFE0A888E3DFull},
      {"s58_AA500017_Test_Case_4_AA500017_ENC_ROOT_AA500017", 0x0E268760D9A0F0C4ull},
      {"s58_AA500017_Test_Case_5_AA500017_ENC_FILE_AA500017 +", 0x37F2DFE0A888E3DFull},
      {"s58_AA500017_Test_Case_5_AA500017_ENC_FILE_AA500017", 0x0E268760D9A0F0C4ull},
      {"s58_AA500018_ENC_ROOT_AA500018", 0xDF76AE97D7C32CC8ull},
  };
  return hashes;
}

// Features per class of a written cell, read back through the cell reader: one per point, line
// and area entry, one per sounding feature however many soundings it has.
// The written cell's features by class, each read in full (record and geometry); `damaged`
// tells whether any read or walk found the cell damaged.
std::map<int32_t, int> CountsReadBack(const std::filesystem::path& path, int32_t& plainCount, bool& damaged) {
  OECFile cell;
  std::map<int32_t, int> counts;
  damaged = true;
  if (!cell.Open(path.string())) return counts;
  plainCount = cell.Header().plainCount;
  OECFile::Feature feature;
  GeometryI geometry;
  for (const OecDescriptor& descriptor : cell.Descriptors()) {
    OECFile::FeatureIterator walk;
    walk.StartAll(cell.Stream(), descriptor);
    std::set<int32_t> soundingRecords;
    while (walk.Next()) {
      const auto handle = OECFile::FeatureHandle::FromWalk(walk, descriptor);
      if (!handle.ReadFeature(cell, feature) || !handle.ReadGeometry(cell, geometry)) continue;
      if (walk.EntrySize() != kOecSoundingEntrySize || soundingRecords.insert(handle.sounding.offset).second) {
        ++counts[descriptor.classCode];
      }
    }
    if (walk.Damaged()) cell.MarkDamaged();
  }
  damaged = cell.IsDamaged();
  return counts;
}

// What the conversion of a validation cell reports, where the cell's own report names a fault
// that loses data: the update files not applied ("<file>: <how the reason begins>"), how many
// record instructions of applied updates failed, and how many feature records were left out.
// Every other reading reports nothing.
struct ExpectedReport {
  std::vector<std::string> notApplied;
  size_t recordUpdatesFailed = 0;
  int leftOut = 0;
};

ExpectedReport ExpectedReportOf(const std::string& cell, bool withUpdates) {
  static const std::map<std::pair<std::string, bool>, ExpectedReport> reports = {
      // Check 1021a: UPDN 2 in the file .001.
      {{"s58_AA500010_ENC_ROOT_AA500010", true}, {{"AA500010.001: 顺序不符"}, 0, 0}},
      // Check 27: the base's DSID.RCNM is malformed, which shifts its EXPP; its update cannot apply.
      {{"s58_AA500003_ENC_ROOT_AA500003", true}, {{"AA500003.001: 它不是基础海图的更新"}, 0, 0}},
      // Check 35: record versions out of sequence; the records that lose their edges and nodes.
      {{"s58_AA400010_ENC_ROOT_AA400010", true}, {{}, 2, 5}},
      // Pointer and coordinate control fields out of range.
      {{"s58_AA500007_ENC_ROOT_AA500007", true}, {{}, 3, 0}},
      {{"s58_AA500016_ENC_ROOT_AA500016", true}, {{}, 2, 0}},
      // Edges without nodes, soundings on 2-D nodes, points without a node, an open area.
      {{"s58_AA400006_ENC_ROOT_AA400006", false}, {{}, 0, 2}},
      {{"s58_AA400009_ENC_ROOT_AA400009", false}, {{}, 0, 2}},
      {{"s58_AA400015_ENC_ROOT_AA400015", false}, {{}, 0, 3}},
      {{"s58_AA500001_ENC_ROOT_AA500001", false}, {{}, 0, 1}},
      {{"s58_AA500005_ENC_ROOT_AA500005", false}, {{}, 0, 1}},
      {{"s58_AA500006_ENC_ROOT_AA500006", true}, {{}, 0, 3}},
      {{"s58_AA500015_ENC_ROOT_AA500015", true}, {{}, 0, 3}},
  };
  const auto found = reports.find({cell, withUpdates});
  return found != reports.end() ? found->second : ExpectedReport{};
}

// Where our reading of a cell differs from GDAL's by design (the reader's own tests pin each):
// class code -> (our count, GDAL's count).
std::map<int32_t, std::pair<int, int>> ReadingDifferences(const std::string& cell, bool withUpdates) {
  // Update 1 of this cell does not follow update 0 by its update number; our reader refuses it
  // and keeps the base cell, GDAL applies it and gains one single building (BUISGL, 12).
  if (cell == "s58_AA500003_ENC_ROOT_AA500003" && withUpdates) return {{12, {7, 8}}};
  return {};
}

class CellConversion : public testing::TestWithParam<SharedCell> {
 protected:
  static void SetUpTestSuite() {
    standin_ = std::make_unique<Testing::StandinProcess>();
    std::vector<std::pair<std::filesystem::path, bool>> runs;
    for (const SharedCell& cell : CellsToConvert()) {
      runs.emplace_back(cell.path, false);
      if (cell.hasUpdates) runs.emplace_back(cell.path, true);
    }
    gdalAvailable_ = PrepareGdalReadings(runs);
  }
  static void TearDownTestSuite() { standin_.reset(); }

  void SetUp() override {
    if (!globals_.Ready()) GTEST_SKIP() << "the dictionary or the presentation library was not built";
    if (!standin_->Started()) GTEST_SKIP() << "the stand-in server did not start";
    InitRequestCipher();
    g_chartServiceHost = "127.0.0.1";
    g_chartServicePort = standin_->Port();
    client_.sendTimeout = 30;
    client_.receiveTimeout = 30;
    client_.firstAnswerTimeout = 120;
  }
  void TearDown() override { g_chartServicePort = kDefaultChartServicePort; }

  bool Convert(const std::filesystem::path& cell, bool applyUpdates, S57Reader& reader, ToOEC& converter) {
    if (!reader.ReadCell(cell.string(), applyUpdates)) return false;
    return converter.BuildFeatures(reader, kEncProduct, client_, "workspace", "tester", 0x5EEDull);
  }

  // The conversion step by step, each step after the one before: the geometry and every feature
  // converted first, then the request, then the rules applied.
  void ConvertStepByStep(const S57Reader& reader, ToOEC& converter) {
    ASSERT_TRUE(converter.BuildGeometry(reader));
    const std::vector<uint8_t> payload = converter.RulePayload(kEncProduct);
    std::vector<uint8_t> records;
    ASSERT_EQ(ChartRuleRequest::RequestRules(client_, "workspace", "tester", 0x5EEDull, payload.data(),
                                             payload.size(), &records),
              kRulesSucceeded);
    ASSERT_TRUE(converter.depthContextsAhead.empty());
    ASSERT_TRUE(converter.ApplyRules(kEncProduct, records));
  }

  // True when both converters write the same bytes.
  bool WriteTheSameCell(const ToOEC& one, const ToOEC& other) {
    const auto oneFile = folder_.Path() / "one.oec";
    const auto otherFile = folder_.Path() / "other.oec";
    return one.WriteOEC(oneFile.string()) && other.WriteOEC(otherFile.string()) &&
           FileBytes(oneFile) == FileBytes(otherFile);
  }

  ConverterGlobals globals_;
  TempFolder folder_;
  RawHttp client_;
  static inline std::unique_ptr<Testing::StandinProcess> standin_;
  static inline bool gdalAvailable_ = false;
};

TEST_P(CellConversion, ConvertsReadsBackAndCountsAsGdal) {
  const SharedCell& cell = GetParam();
  for (const bool apply : {false, true}) {
    if (apply && !cell.hasUpdates) continue;
    SCOPED_TRACE(cell.name + (apply ? " with updates" : " base"));
    S57Reader reader(&g_dictionary, kImportCodePage);
    ToOEC converter(false);
    if (!reader.ReadCell(cell.path.string(), apply)) {
      const std::string byDesign = RefusalByDesign(cell.name, apply);
      if (!byDesign.empty()) {
        EXPECT_EQ(reader.failureText.rfind(byDesign, 0), 0u) << reader.failureText;
        std::cout << "[ convert  ] " << cell.name << ": refused: " << reader.failureText << "\n";
        continue;
      }
      // Only cells that GDAL cannot read either may be refused.
      if (gdalAvailable_) {
        EXPECT_FALSE(GdalReading(cell.path, apply).has_value()) << "GDAL reads it, we do not";
      }
      // AA500004's records name a field (ARCC) that its DDR does not describe.
      if (cell.name == "s58_AA500004_ENC_ROOT_AA500004") {
        EXPECT_EQ(reader.failureText, "AA500004.000：第28个数据记录（第5300字节处）含有未定义的字段“ARCC”");
      }
      std::cout << "[ convert  ] " << cell.name << ": not read (as GDAL): " << reader.failureText << "\n";
      continue;
    }
    ASSERT_TRUE(converter.BuildFeatures(reader, kEncProduct, client_, "workspace", "tester", 0x5EEDull));

    // Every located feature got a rule of the reply.
    for (const auto& [key, tree] : converter.layers) {
      EXPECT_GE(key.ruleA, 1) << "class " << key.classCode;
      EXPECT_LE(key.ruleA, static_cast<int32_t>(converter.rules.size())) << "class " << key.classCode;
    }

    // The records left out, each with its reason.
    std::map<int32_t, int> built, dropped;
    std::map<std::string, int> reasons;
    for (const auto& f : converter.pointFeatures) ++built[f->objl];
    for (const auto& f : converter.soundingFeatures) ++built[f->objl];
    for (const auto& f : converter.lineFeatures) ++built[f->objl];
    for (const auto& f : converter.areaFeatures) ++built[f->objl];
    std::map<int32_t, int> records;
    for (const auto& record : reader.features) ++records[record->OBJL];
    std::map<int32_t, int> plain;
    for (const auto& f : converter.plainFeatures) ++plain[f->objl];
    for (const auto& [objl, count] : records) {
      const int left = count - built[objl] - plain[objl];
      if (left > 0) dropped[objl] = left;
    }
    // The conversion reports every record it left out, class by class, with a reason.
    std::map<int32_t, int> reported;
    for (const auto& [classAndWhy, count] : converter.leftOut) {
      reported[classAndWhy.first] += count;
      reasons[classAndWhy.second] += count;
      EXPECT_FALSE(classAndWhy.second.empty());
    }
    EXPECT_EQ(reported, dropped) << "a record was left out without a report";
    int droppedTotal = 0;
    for (const auto& [objl, count] : dropped) droppedTotal += count;

    // Written twice from two conversions of the same input (once per cell, its last reading):
    // the same bytes.
    const auto first = folder_.Path() / (cell.name + "_1.oec");
    ASSERT_TRUE(converter.WriteOEC(first.string()));
    char written[24];
    std::snprintf(written, sizeof written, "0x%016" PRIX64 "ull", BytesHash(FileBytes(first)));
    const std::string key = cell.name + (apply ? " +" : "");
    const auto pinned = WrittenCellHashes().find(key);
    EXPECT_TRUE(pinned != WrittenCellHashes().end() && pinned->second == BytesHash(FileBytes(first)))
        << "written bytes changed: {\"" << key << "\", " << written << "},";
    if (apply == cell.hasUpdates) {
      const auto second = folder_.Path() / (cell.name + "_2.oec");
      S57Reader again(&g_dictionary, kImportCodePage);
      ToOEC converterAgain(false);
      ASSERT_TRUE(Convert(cell.path, apply, again, converterAgain));
      ASSERT_TRUE(converterAgain.WriteOEC(second.string()));
      EXPECT_TRUE(FileBytes(first) == FileBytes(second)) << "two conversions differ";
    }

    // Read back: every built feature is there, by class.
    int32_t plainRead = -1;
    bool damaged = true;
    std::map<int32_t, int> readBack = CountsReadBack(first, plainRead, damaged);
    EXPECT_FALSE(damaged) << "a good cell reads as damaged";
    EXPECT_EQ(plainRead, static_cast<int32_t>(converter.plainFeatures.size()));
    std::map<int32_t, int> builtNonZero;
    for (const auto& [objl, count] : built)
      if (count > 0) builtNonZero[objl] = count;
    EXPECT_EQ(readBack, builtNonZero);

    // Against GDAL: read back + without geometry + left out, class by class.
    if (gdalAvailable_) {
      const auto gdal = GdalReading(cell.path, apply);
      if (gdal.has_value()) {
        std::map<int32_t, int> theirs, ours;
        for (const GdalFeature& f : gdal->features) {
          const GdalField* objl = f.Find("OBJL");
          if (objl != nullptr && f.layer != "DSID") ++theirs[std::stoi(objl->value)];
        }
        for (const auto& [objl, count] : records) ours[objl] = readBack[objl] + plain[objl] + dropped[objl];
        std::map<int32_t, std::pair<int, int>> differences;
        for (const auto& [objl, count] : theirs)
          if (ours[objl] != count) differences[objl] = {ours[objl], count};
        for (const auto& [objl, count] : ours)
          if (count != theirs[objl]) differences[objl] = {count, theirs[objl]};
        EXPECT_EQ(differences, ReadingDifferences(cell.name, apply));
      } else {
        std::cout << "[ convert  ] " << cell.name << ": GDAL cannot apply its updates; compared with ourselves only\n";
      }
    }

    std::cout << "[ convert  ] " << cell.name << (apply ? " with updates: " : " base: ") << reader.features.size()
              << " records, " << converter.layers.size() << " layers, " << converter.rules.size() << " rules, "
              << converter.plainFeatures.size() << " without geometry, " << droppedTotal << " left out";
    for (const auto& [why, count] : reasons) std::cout << "; " << count << " " << why;
    for (const auto& skipped : reader.updatesNotApplied) std::cout << "; not applied: " << skipped.file << ": " << skipped.reason;
    for (const auto& failed : reader.recordUpdatesFailed) std::cout << "; failed: " << failed;
    std::cout << "\n";

    // The report against the faults the validation cells were made with.
    const ExpectedReport expected = ExpectedReportOf(cell.name, apply);
    ASSERT_EQ(reader.updatesNotApplied.size(), expected.notApplied.size());
    for (size_t i = 0; i < expected.notApplied.size(); ++i) {
      const std::string text = reader.updatesNotApplied[i].file + ": " + reader.updatesNotApplied[i].reason;
      EXPECT_EQ(text.rfind(expected.notApplied[i], 0), 0u) << text;
    }
    EXPECT_EQ(reader.recordUpdatesFailed.size(), expected.recordUpdatesFailed);
    EXPECT_EQ(droppedTotal, expected.leftOut);
  }
}

// The depth-context records worked out while the rule request is under way are the records the
// reply's rules ask for: US4MD81M's obstructions and wrecks have them, and the cell converted with
// them is byte for byte the cell converted when every record is worked out after the reply.
TEST_F(CellConversion, DepthContextsWorkedOutAheadWriteTheSameCell) {
  const auto cell = NoaaCell("000");
  if (!std::filesystem::exists(cell)) GTEST_SKIP() << "the NOAA cell is not in the shared data folder";
  S57Reader reader(&g_dictionary, kImportCodePage);
  ASSERT_TRUE(reader.ReadCell(cell.string(), true));

  ToOEC ahead(false);
  ASSERT_TRUE(ahead.BuildFeatures(reader, kEncProduct, client_, "workspace", "tester", 0x5EEDull));
  EXPECT_TRUE(ahead.depthContextsAhead.empty()) << "records worked out ahead outlive the reply";
  EXPECT_TRUE(ahead.soundingTreesAhead.empty()) << "trees filled ahead outlive the reply";
  int obstructionRecords = 0;
  for (const auto& point : ahead.pointFeatures)
    if (point->objl == kObstructionClass && ahead.FindGeomExt(*point) != nullptr) ++obstructionRecords;
  EXPECT_GT(obstructionRecords, 0);

  ToOEC after(false);
  ConvertStepByStep(reader, after);
  EXPECT_TRUE(WriteTheSameCell(ahead, after));
}

// The soundings' trees filled while the request is under way become the layers' trees only for
// sounding groups whose features were all given the same rules. With US4MD81M's own reply and
// with one where a single sounding feature is given other rules, the cell is byte for byte the
// cell whose soundings were filed into layers after the reply.
TEST_F(CellConversion, SoundingTreesFilledAheadWriteTheSameCell) {
  const auto cell = NoaaCell("000");
  if (!std::filesystem::exists(cell)) GTEST_SKIP() << "the NOAA cell is not in the shared data folder";
  S57Reader reader(&g_dictionary, kImportCodePage);
  ASSERT_TRUE(reader.ReadCell(cell.string(), true));
  ToOEC probe(false);
  ASSERT_TRUE(probe.BuildGeometry(reader));
  ASSERT_GT(probe.soundingFeatures.size(), 1u);
  const std::vector<uint8_t> payload = probe.RulePayload(kEncProduct);
  std::vector<uint8_t> records;
  ASSERT_EQ(ChartRuleRequest::RequestRules(client_, "workspace", "tester", 0x5EEDull, payload.data(), payload.size(),
                                           &records),
            kRulesSucceeded);
  const auto reply = ParseRuleReply(records.data(), records.size(),
                                    {probe.pointFeatures.size(), probe.soundingFeatures.size(),
                                     probe.lineFeatures.size(), probe.areaFeatures.size()});
  ASSERT_TRUE(reply && reply->rules.size() > 1);
  // The first sounding feature's first rule moved to another rule of the table.
  auto positions = reply->positions;
  auto& soundingRules = positions[static_cast<size_t>(RuleGroup::Soundings)];
  soundingRules[0] = soundingRules[0] == 1 ? 2 : 1;
  std::vector<int32_t> allPositions;
  for (const auto& group : positions) allPositions.insert(allPositions.end(), group.begin(), group.end());
  std::vector<uint8_t> mixedRecords = ReplyRecords(reply->rules, allPositions);

  for (const std::vector<uint8_t>* applied : {&records, &mixedRecords}) {
    ToOEC ahead(false);
    ASSERT_TRUE(ahead.BuildGeometry(reader));
    ahead.FillSoundingTreesAhead();
    ASSERT_FALSE(ahead.soundingTreesAhead.empty());
    ASSERT_TRUE(ahead.ApplyRules(kEncProduct, *applied));
    ToOEC after(false);
    ASSERT_TRUE(after.BuildGeometry(reader));
    ASSERT_TRUE(after.ApplyRules(kEncProduct, *applied));
    EXPECT_TRUE(WriteTheSameCell(ahead, after)) << (applied == &records ? "the service's reply" : "one rule moved");
  }
}

// With a coordinate factor of 1e9 two nodes 0.1 mm apart meet once converted to hundredths of a
// metre. An area of two two-point edges that chain only there is an area after the conversion
// and none before it: the conversion, whose request leaves before the coordinates are converted
// where it can, sends and writes it all the same.
TEST_F(CellConversion, AnAreaWhoseEdgesMeetOnlyOnceConvertedIsKept) {
  constexpr int32_t kFineComf = 1000000000;
  constexpr uint8_t kConnected = 120, kEdge = 130, kInsert = 1;
  constexpr uint16_t kDepthArea = 42;
  S57CellBuilder cell;
  cell.AddDsid(1, "FINECELL.000", "1", "0");
  cell.AddDspm(kFineComf, 10);
  const std::vector<std::pair<int32_t, int32_t>> nodes = {{0, 0}, {1000000, 0}, {1000001, 0}, {0, 1000000}};
  for (uint32_t n = 0; n < nodes.size(); ++n)
    cell.AddVector(kConnected, 1 + n, 1, kInsert, {nodes[n].first, nodes[n].second});
  const auto end = [](uint32_t node, uint8_t topi) { return TestPointer{kConnected, node, 255, 255, topi, 255}; };
  cell.AddVector(kEdge, 11, 1, kInsert, {}, false, {end(1, 1), end(2, 2)});
  cell.AddVector(kEdge, 12, 1, kInsert, {}, false, {end(3, 1), end(4, 2)});
  cell.AddFeature(100, 3, kDepthArea, 1, kInsert, {}, {TestPointer{kEdge, 11, 1, 1}, TestPointer{kEdge, 12, 1, 1}});
  const auto path = folder_.Path() / "FINECELL.000";
  cell.WriteTo(path);
  S57Reader reader(&g_dictionary, kImportCodePage);
  ASSERT_TRUE(reader.ReadCell(path.string(), false));

  ToOEC converted(false);
  ASSERT_TRUE(converted.BuildFeatures(reader, kEncProduct, client_, "workspace", "tester", 0x5EEDull));
  ASSERT_EQ(converted.areaFeatures.size(), 1u);
  ToOEC stepByStep(false);
  ConvertStepByStep(reader, stepByStep);
  EXPECT_TRUE(WriteTheSameCell(converted, stepByStep));
}

// A service that cannot be reached ends the conversion with false and an empty converter, the
// work done beside the request included.
TEST_F(CellConversion, AnUnreachableServiceLeavesTheConverterEmpty) {
  const auto cell = NoaaCell("000");
  if (!std::filesystem::exists(cell)) GTEST_SKIP() << "the NOAA cell is not in the shared data folder";
  S57Reader reader(&g_dictionary, kImportCodePage);
  ASSERT_TRUE(reader.ReadCell(cell.string(), true));
  g_chartServicePort = kUnreachablePort;
  ToOEC converter(false);
  EXPECT_FALSE(converter.BuildFeatures(reader, kEncProduct, client_, "workspace", "tester", 0x5EEDull));
  EXPECT_TRUE(converter.pointFeatures.empty());
  EXPECT_TRUE(converter.areaFeatures.empty());
  EXPECT_TRUE(converter.depthContextsAhead.empty());
  EXPECT_TRUE(converter.geomExt.empty());
  EXPECT_TRUE(converter.layers.empty());
}

INSTANTIATE_TEST_SUITE_P(SharedCells, CellConversion, testing::ValuesIn(CellsToConvert()),
                         [](const testing::TestParamInfo<SharedCell>& info) { return info.param.name; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CellConversion);

}  // namespace

// The conditional symbology procedures over real cells: the 14 ECDIS Chart 1 cells and the NOAA
// cell US4MD81M with its updates, converted with rules from the stand-in chart service. Every
// depth and dredged area of Chart 1 must get the colour that the IHO SEABED procedure gives its
// DRVAL1 and DRVAL2, for three mariner settings; and every feature whose rule calls a procedure
// must get instructions whose symbols, line styles, patterns and colours exist in the shipped
// library.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "presentation/display_settings.h"
#include "presentation/library_refs.h"
#include "tests/s57/converted_cells.h"
#include "tests/s57/s57_test_data.h"
#include "tests/s57/to_oec_support.h"
#include "tests/support/procedure_runner.h"

namespace {

using namespace Tavrik;
using namespace TavrikTest;

struct ConvertedCell {
  std::string name;
  std::filesystem::path oec;
  bool chart1 = false;
};

// A reference that does not name an entry of the loaded library, described; empty when all do.
std::string BadReference(const InstBS& instruction) {
  const PresentationLibrary* library = g_presentationLibrary;
  const auto symbol = [&](int16_t index) { return ItemNameAt(library, LibraryTable::kSymbols, index) != nullptr; };
  const auto colour = [&](int16_t index) { return ColorNameAt(library, index) != nullptr; };
  bool good = true;
  switch (instruction.type) {
    case kInstSY:
    case kInstSYA:
    case kInstSYD: good = symbol(static_cast<const InstSY&>(instruction).symbol); break;
    case kInstSYS:
      for (int16_t glyph : static_cast<const InstSYS&>(instruction).symbols) good = good && symbol(glyph);
      break;
    case kInstLS: good = colour(static_cast<const InstLS&>(instruction).color); break;
    case kInstLC:
      good = ItemNameAt(library, LibraryTable::kLinestyles, static_cast<const InstLC&>(instruction).linestyle) != nullptr;
      break;
    case kInstAC: good = colour(static_cast<const InstAC&>(instruction).color); break;
    case kInstAP:
      good = ItemNameAt(library, LibraryTable::kPatterns, static_cast<const InstAP&>(instruction).pattern) != nullptr;
      break;
    case kInstSEC: good = colour(static_cast<const InstSEC&>(instruction).color); break;
    case kInstTX:
    case kInstTE: {
      const auto& text = static_cast<const InstTX&>(instruction);
      good = colour(text.color) && (text.hasHalo == 0 || colour(text.haloColor));
      break;
    }
    default: break;
  }
  return good ? "" : "kind " + std::to_string(instruction.type);
}

class ProcedureRealData : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    globals_ = std::make_unique<ConverterGlobals>();
    if (!globals_->Ready()) return;
    InitConditionalSymbology();
    folder_ = std::make_unique<TempFolder>();
    std::vector<std::pair<std::filesystem::path, std::string>> sources;
    std::set<std::string> chart1Names;
    const auto chart1 = SharedS57("ecdis_chart1/ENC_ROOT");
    if (std::filesystem::exists(chart1)) {
      for (const auto& entry : std::filesystem::directory_iterator(chart1)) {
        if (entry.path().extension() != ".000") continue;
        sources.emplace_back(entry.path(), entry.path().stem().string());
        chart1Names.insert(sources.back().second);
      }
    }
    if (std::filesystem::exists(NoaaCell())) sources.emplace_back(NoaaCell(), NoaaCell().stem().string());
    if (!ConvertCellsWithStandin(sources, folder_->Path())) return;
    for (const auto& [path, name] : sources) {
      const auto oec = folder_->Path() / (name + ".oec");
      if (std::filesystem::exists(oec)) cells_.push_back({name, oec, chart1Names.contains(name)});
    }
  }
  static void TearDownTestSuite() {
    cells_.clear();
    folder_.reset();
    globals_.reset();
    InitConditionalSymbology();
  }

  void SetUp() override {
    if (!globals_->Ready()) GTEST_SKIP() << "the dictionary or the presentation library was not built";
    if (cells_.empty()) GTEST_SKIP() << "no shared S-57 cell was converted (data or stand-in missing)";
  }

  static inline std::unique_ptr<ConverterGlobals> globals_;
  static inline std::unique_ptr<TempFolder> folder_;
  static inline std::vector<ConvertedCell> cells_;
};

struct Mariner {
  const char* name;
  uint8_t twoShades;
  double shallow, safety, deep;
};

// The IHO SEABED01 colour of a depth range, written from the procedure's description: DEPIT
// for drying ground, DEPVS from 0 m, then (four shades) DEPMS, DEPMD and DEPDW from the shallow,
// safety and deep contours, or (two shades) DEPDW from the safety contour; a range belongs to the
// deepest of these that its shallow end reaches and its deep end passes. DEPARE03 stands in
// -1 for a missing DRVAL1 and DRVAL1 + 0.01 for a missing DRVAL2.
std::string IhoSeabedColour(std::optional<double> drval1, std::optional<double> drval2, const Mariner& m) {
  const double shallowEnd = drval1.value_or(-1.0);
  const double deepEnd = drval2.value_or(shallowEnd + 0.01);
  std::vector<std::pair<double, std::string>> bands = {{0.0, "DEPVS"}};
  if (m.twoShades) {
    bands.push_back({m.safety, "DEPDW"});
  } else {
    bands.insert(bands.end(), {{m.shallow, "DEPMS"}, {m.safety, "DEPMD"}, {m.deep, "DEPDW"}});
  }
  std::string colour = "DEPIT";
  for (const auto& [contour, token] : bands) {
    if (shallowEnd >= contour - 1e-6 && deepEnd > contour) colour = token;
  }
  return colour;
}

std::optional<double> Attribute(const char* acronym) {
  const S57AttrDef* attribute = g_dictionary.AttributeCode(acronym);
  double value = 0;
  bool isNull = true;
  if (attribute == nullptr || !g_currentFeature.GetAttrDouble(attribute->code, value, isNull) || isNull) return {};
  return value;
}

TEST_F(ProcedureRealData, Chart1DepthAreasGetTheIhoSeabedColour) {
  const Mariner mariners[] = {
      {"shallow 5, safety 10, deep 30, four shades", 0, 5, 10, 30},
      {"safety 10, two shades", 1, 5, 10, 30},
      {"shallow 2, safety 5, deep 20, four shades", 0, 2, 5, 20},
  };
  const int32_t depthArea = g_dictionary.ClassCode("DEPARE");
  const int32_t dredgedArea = g_dictionary.ClassCode("DRGARE");
  DisplaySettings& settings = g_displaySettings;
  const auto saved = std::make_tuple(settings.twoShades, settings.shallowContour, settings.safetyContour,
                                     settings.deepContour, settings.shallowPattern);
  settings.shallowPattern = 0;
  for (const Mariner& mariner : mariners) {
    SCOPED_TRACE(mariner.name);
    settings.twoShades = mariner.twoShades;
    settings.shallowContour = mariner.shallow;
    settings.safetyContour = mariner.safety;
    settings.deepContour = mariner.deep;
    int held = 0;
    int withoutDepths = 0;
    int safetyEdges = 0;
    std::set<std::pair<std::string, int32_t>> checked;  // both rules of a layer may call the procedure
    std::map<std::string, int> colours;
    for (const ConvertedCell& converted : cells_) {
      if (!converted.chart1) continue;
      OECFile cell;
      ASSERT_TRUE(cell.Open(converted.oec.string())) << converted.name;
      for (const OecDescriptor& descriptor : cell.Descriptors()) {
        if (descriptor.classCode != depthArea && descriptor.classCode != dredgedArea) continue;
        if (descriptor.prim != kOecPrimArea) continue;  // depth areas coded as lines are drawn as lines
        OECFile::FeatureIterator walk;
        walk.StartAll(cell.Stream(), descriptor);
        // The look-up table portrays an area with neither depth as incompletely surveyed, without
        // the procedure.
        while (walk.Next()) {
          OecExtentEntry extent;
          walk.GetExtentEntry(extent);
          ASSERT_TRUE(g_currentFeature.Read(cell.Stream(), extent.offset + extent.size));
          if (Attribute("DRVAL1") || Attribute("DRVAL2")) {
            ++held;
          } else {
            ++withoutDepths;
          }
        }
      }
      ASSERT_TRUE(test::ForEachProcedureCall(cell, [&](const test::ProcedureCall& call) {
        if (call.procedure != "DEPARE") return;
        const bool first = checked.insert({converted.name, call.recordOffset}).second;
        const InstList& output = call.output->instructions;
        ASSERT_FALSE(output.empty()) << converted.name;
        ASSERT_EQ(output[0]->type, kInstAC) << converted.name;
        const std::string* token = ColorNameAt(g_presentationLibrary, static_cast<const InstAC&>(*output[0]).color);
        ASSERT_NE(token, nullptr);
        const auto drval1 = Attribute("DRVAL1");
        const auto drval2 = Attribute("DRVAL2");
        EXPECT_EQ(*token, IhoSeabedColour(drval1, drval2, mariner))
            << converted.name << " DRVAL1 " << drval1.value_or(-99) << " DRVAL2 " << drval2.value_or(-99);
        if (first) ++colours[*token];
        for (const auto& [offset, edge] : call.draw->Edges()) {
          const InstBS& line = *edge.instructions->front();
          if (first && line.type == kInstLS &&
              *ColorNameAt(g_presentationLibrary, static_cast<const InstLS&>(line).color) == "DEPSC") {
            ++safetyEdges;
          }
        }
      }));
    }
    EXPECT_GT(held, 0);
    EXPECT_EQ(static_cast<int>(checked.size()), held) << "every depth and dredged area reaches the procedure";
    EXPECT_GT(safetyEdges, 0) << "no safety contour";
    std::cout << "[ seabed   ] " << mariner.name << ": " << checked.size() << " areas (" << withoutDepths
              << " without depths, not by the procedure), " << safetyEdges << " safety-contour edges;";
    for (const auto& [token, count] : colours) std::cout << " " << token << " " << count;
    std::cout << "\n";
  }
  std::tie(settings.twoShades, settings.shallowContour, settings.safetyContour, settings.deepContour,
           settings.shallowPattern) = saved;
}

TEST_F(ProcedureRealData, EveryProcedureCallMakesOnlyKnownNames) {
  // Procedure -> (calls, calls with output); a layer's plain and symbolized rules each call.
  std::map<std::string, std::pair<int, int>> counts;
  int descriptions = 0;
  std::string samples;
  // All display categories: obstructions and wrecks of category "other" are otherwise hidden.
  const uint8_t savedCategory = g_displaySettings.displayCategory;
  g_displaySettings.displayCategory = 3;
  for (const ConvertedCell& converted : cells_) {
    OECFile cell;
    ASSERT_TRUE(cell.Open(converted.oec.string())) << converted.name;
    ASSERT_TRUE(test::ForEachProcedureCall(cell, [&](const test::ProcedureCall& call) {
      auto& [reached, made] = counts[call.procedure];
      ++reached;
      bool any = !call.output->instructions.empty() || !call.draw->Edges().empty();
      for (const auto& instruction : call.output->instructions) {
        EXPECT_EQ(BadReference(*instruction), "") << converted.name << " " << call.procedure;
        if (instruction->type == kInstTX && static_cast<const InstTX&>(*instruction).text == kLightDescriptionMarker) {
          std::string text;
          CsLITDSN(text);
          if (!text.empty() && ++descriptions % 60 == 1) samples += " \"" + text + "\"";
        }
      }
      for (const auto& [offset, edge] : call.draw->Edges()) {
        ASSERT_NE(edge.instructions, nullptr);
        EXPECT_FALSE(edge.instructions->empty()) << call.procedure;
        for (const auto& instruction : *edge.instructions) {
          EXPECT_EQ(BadReference(*instruction), "") << converted.name << " " << call.procedure;
        }
      }
      if (any) ++made;
    }));
  }
  g_displaySettings.displayCategory = savedCategory;
  std::cout << "[ procs    ] calls / with output:";
  for (const auto& [procedure, count] : counts) std::cout << " " << procedure << " " << count.first << "/" << count.second;
  std::cout << "; light descriptions " << descriptions << ", for example" << samples << "\n";
  // Procedures whose output does not depend on a chance attribute: each must have made
  // something for the features it reached.
  for (const char* procedure : {"DEPARE", "DEPCNT", "LIGHTS", "OBSTRN", "WRECKS", "RESARE", "SLCONS", "TOPMAR",
                                "QUALIN", "RESTRN", "SLCONSOnDraw"}) {
    const auto found = counts.find(procedure);
    if (found == counts.end()) continue;
    EXPECT_GT(found->second.second, 0) << procedure;
  }
  for (const char* procedure : {"DEPARE", "DEPCNT", "LIGHTS", "OBSTRN", "WRECKS", "RESARE", "TOPMAR"}) {
    EXPECT_GT(counts[procedure].first, 0) << procedure << " reached by no feature";
  }
  EXPECT_GT(descriptions, 0);
}

}  // namespace

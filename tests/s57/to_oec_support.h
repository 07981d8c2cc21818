// What the converter's tests share: the program's dictionary and presentation library installed
// as the globals the converter takes, reply records made by hand, and the layer a feature went to.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/reader.h"
#include "platform/resources.h"
#include "presentation/inst_list.h"
#include "presentation/instruction.h"
#include "presentation/presentation_library.h"
#include "presentation/shipped_library.h"
#include "s57/chart_rule_request_format.h"
#include "s57/to_oec.h"
#include "store/s57_dictionary.h"

namespace TavrikTest {

// Loads g_dictionary and a presentation library as g_presentationLibrary for the life of the
// object; Ready() says whether both are there.
class ConverterGlobals {
 public:
  ConverterGlobals() {
    // Other tests of this program may rely on an empty dictionary: it is loaded here only when
    // empty, and emptied again afterwards.
    loadedHere_ = Tavrik::g_dictionary.Classes().empty();
    if (loadedHere_) {
      const auto bytes = Tavrik::FindResource("IDR_TAVRIK_DICT");
      Tavrik::MemReader reader(bytes);
      dictionaryLoaded_ = !bytes.empty() && Tavrik::g_dictionary.Load(&reader);
    } else {
      dictionaryLoaded_ = true;
    }
    libraryLoaded_ = Tavrik::LoadShippedPresentationLibrary(library_, std::string(TAVRIK_BINARY_DIR) + "/tavrik.pslb");
    previous_ = Tavrik::g_presentationLibrary;
    Tavrik::g_presentationLibrary = &library_;
  }
  ~ConverterGlobals() {
    Tavrik::g_presentationLibrary = previous_;
    if (loadedHere_) Tavrik::g_dictionary.Clear();
  }
  ConverterGlobals(const ConverterGlobals&) = delete;
  ConverterGlobals& operator=(const ConverterGlobals&) = delete;

  bool Ready() const noexcept { return dictionaryLoaded_ && libraryLoaded_; }
  const Tavrik::PresentationLibrary& Library() const noexcept { return library_; }

 private:
  Tavrik::PresentationLibrary library_;
  Tavrik::PresentationLibrary* previous_ = nullptr;
  bool loadedHere_ = false;
  bool dictionaryLoaded_ = false;
  bool libraryLoaded_ = false;
};

// The stored body of a rule whose list calls one conditional procedure.
inline std::vector<uint8_t> ProcedureList(uint8_t procedure, const Tavrik::PresentationLibrary& library) {
  auto cs = std::make_unique<Tavrik::InstCS>();
  cs->procedure = procedure;
  const Tavrik::InstList list = Tavrik::MakeInstList(std::move(cs));
  std::vector<uint8_t> stored;
  Tavrik::WriteInstList(list, stored, &library);
  return std::vector<uint8_t>(stored.begin() + 4, stored.end());  // without the length word
}

// Reply records: the rules, then the positions of every group in order.
inline std::vector<uint8_t> ReplyRecords(const std::vector<Tavrik::ServiceRule>& rules,
                                         const std::vector<int32_t>& positions) {
  std::vector<uint8_t> records;
  const int32_t count = static_cast<int32_t>(rules.size());
  for (int shift = 0; shift < 32; shift += 8) records.push_back(static_cast<uint8_t>(count >> shift));
  for (const auto& rule : rules) Tavrik::AppendServiceRule(records, rule);
  for (int32_t position : positions) Tavrik::AppendRulePosition(records, position);
  return records;
}

// The key of the layer whose tree holds a leaf naming `feature`, or null.
inline const Tavrik::ToOEC::LayerKey* LayerOf(const Tavrik::ToOEC& converter, const Tavrik::S57Feature* feature) {
  for (const auto& [key, tree] : converter.layers) {
    std::vector<const Tavrik::RStar::Node*> bottom;
    tree->CollectBottomNodes(bottom);
    for (const Tavrik::RStar::Node* node : bottom)
      for (const auto& leaf : node->children)
        if (static_cast<const Tavrik::ToOEC::FeatureLeaf&>(*leaf).feature == feature) return &key;
  }
  return nullptr;
}

}  // namespace TavrikTest

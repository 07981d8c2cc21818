// Merging S-57 update files (.001, .002, ...) into a base cell: record instructions with record
// versions, pointer and coordinate control fields, attribute updates, and cancellation.
#include <algorithm>
#include <cstdio>

#include "core/file_system.h"
#include "core/path.h"
#include "core/text.h"
#include "s57/decimal_prefix.h"
#include "s57/dictionary_lookup.h"
#include "s57/s57_reader.h"

namespace Tavrik {
namespace {

// Update instructions of the pointer and coordinate control fields.
constexpr uint8_t kInsert = 1;
constexpr uint8_t kDelete = 2;
constexpr uint8_t kModify = 3;

// Object class codes by range, for recounting DSSI without a dictionary.
constexpr int32_t kFirstMetaClass = 300;
constexpr int32_t kFirstCollectionClass = 400;

// Class kinds of the dictionary.
constexpr uint8_t kKindGeographic = 0;
constexpr uint8_t kKindMeta = 1;
constexpr uint8_t kKindCollection = 2;
constexpr uint8_t kKindCartographic = 3;

// The S-57 mark of a deleted attribute value.
constexpr char kDeletedValue = 0x7F;

// Applies an insert, delete or modify instruction to a list of pointers, positions 1-based.
template <class Pointer>
void ApplyPointerUpdate(std::vector<Pointer>& list, uint8_t instruction, int32_t index,
                        int32_t count, const std::vector<Pointer>& source) {
  const auto size = static_cast<int64_t>(list.size());
  const int64_t last = static_cast<int64_t>(index) + count - 1;
  const bool sourceHolds = count >= 1 && static_cast<int64_t>(source.size()) >= count;
  switch (instruction) {
    case kInsert:
      if (!sourceHolds) return;
      if (list.empty()) {
        list.assign(source.begin(), source.begin() + count);
      } else if (index >= 1 && index <= size + 1) {
        list.insert(list.begin() + (index - 1), source.begin(), source.begin() + count);
      }
      return;
    case kDelete:
      if (index >= 1 && count >= 1 && last <= size) {
        list.erase(list.begin() + (index - 1), list.begin() + last);
      }
      return;
    case kModify:
      if (index >= 1 && sourceHolds && last <= size) {
        std::copy(source.begin(), source.begin() + count, list.begin() + (index - 1));
      }
      return;
    default:
      return;
  }
}

void ApplyCoordinateUpdate(S57VectorRecord& record, const S57VectorRecord& update) {
  const bool updateHas = !update.coordinates.empty();
  const bool recordHas = !record.coordinates.empty();
  if (update.CCUI == kS57Absent || (!updateHas && !recordHas) ||
      (updateHas && recordHas && update.is3D != record.is3D)) {
    return;
  }
  const int64_t dimension = (updateHas ? update.is3D : record.is3D) ? 3 : 2;
  const int64_t updatePoints = static_cast<int64_t>(update.coordinates.size()) / dimension;
  const int64_t recordPoints = static_cast<int64_t>(record.coordinates.size()) / dimension;
  const int64_t index = update.CCIX;
  const int64_t count = update.CCNC;
  auto& values = record.coordinates;
  const auto source = update.coordinates.begin();
  switch (update.CCUI) {
    case kInsert:
      if (count < 1 || count > updatePoints) return;
      if (!recordHas) {
        values.assign(source, source + count * dimension);
        record.is3D = update.is3D;
      } else if (index >= 1 && index <= recordPoints + 1) {
        values.insert(values.begin() + (index - 1) * dimension, source, source + count * dimension);
      }
      return;
    case kDelete:
      if (index >= 1 && count >= 1 && index + count - 1 <= recordPoints) {
        values.erase(values.begin() + (index - 1) * dimension,
                     values.begin() + (index - 1 + count) * dimension);
      }
      return;
    case kModify:
      if (index >= 1 && count >= 1 && count <= updatePoints && index + count - 1 <= recordPoints) {
        std::copy(source, source + count * dimension, values.begin() + (index - 1) * dimension);
      }
      return;
    default:
      return;
  }
}

template <class Text>
bool IsDeletionMark(const Text& value) {
  return value.size() == 1 && value[0] == static_cast<typename Text::value_type>(kDeletedValue);
}

// Appends attributes the record lacks, removes those marked deleted and replaces the others.
template <class Attribute>
void ApplyAttributeUpdate(std::vector<Attribute>& list, const std::vector<Attribute>& updates) {
  for (const Attribute& update : updates) {
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const Attribute& a) { return a.ATTL == update.ATTL; });
    if (it == list.end()) {
      list.push_back(update);
    } else if (IsDeletionMark(update.ATVL)) {
      list.erase(it);
    } else {
      it->ATVL = update.ATVL;
    }
  }
}

void Modify(S57VectorRecord& record, const S57VectorRecord& update) {
  ++record.RVER;
  ApplyPointerUpdate(record.vectorPointers, update.VPUI, update.VPIX, update.NVPT,
                     update.vectorPointers);
  ApplyCoordinateUpdate(record, update);
  ApplyAttributeUpdate(record.attributes, update.attributes);
}

void Modify(S57FeatureRecord& record, const S57FeatureRecord& update) {
  ++record.RVER;
  ApplyPointerUpdate(record.featurePointers, update.FFUI, update.FFIX, update.NFPT,
                     update.featurePointers);
  ApplyPointerUpdate(record.spatialPointers, update.FSUI, update.FSIX, update.NSPT,
                     update.spatialPointers);
  ApplyAttributeUpdate(record.attributes, update.attributes);
  ApplyAttributeUpdate(record.nationalAttributes, update.nationalAttributes);
}

// Applies every record of one kind of an update, in the update's sorted order.
template <class Record>
void ApplyRecords(const std::vector<std::unique_ptr<Record>>& updates,
                  std::vector<std::unique_ptr<Record>>& list, std::map<uint32_t, Record*>& index) {
  for (const auto& update : updates) {
    const auto found = index.find(update->RCID);
    Record* base = found == index.end() ? nullptr : found->second;
    if (update->RUIN == kRuinInsert) {
      if (base != nullptr) continue;
      list.push_back(std::make_unique<Record>(*update));
      index[update->RCID] = list.back().get();
      continue;
    }
    if (base == nullptr || static_cast<uint16_t>(base->RVER + 1) != update->RVER) continue;
    if (update->RUIN == kRuinDelete) {
      index.erase(found);
      std::erase_if(list, [base](const std::unique_ptr<Record>& r) { return r.get() == base; });
    } else if (update->RUIN == kRuinModify) {
      Modify(*base, *update);
    }
  }
}

// A DSNM reduced to its file name in upper case: updates name their base cell this way.
std::string DatasetName(const std::string& dsnm) {
  std::string name = PathBaseName(dsnm);
  ToUpperAscii(name);
  return name;
}

}  // namespace

void S57Reader::ApplyUpdateFiles(const std::string& basePath) {
  const std::string stem = PathWithoutExtension(basePath);
  bool found = false;
  for (int n = 1; n <= kMaxS57UpdateNumber && !cancelled; ++n) {
    char extension[8];
    std::snprintf(extension, sizeof extension, ".%03d", n);
    const std::string candidate = stem + extension;
    if (!FileExists(candidate)) {
      if (found) return;
      continue;
    }
    found = true;
    // Texts of an update belong to the same cell as the base, so they are decoded with the
    // base's code page and lexical levels.
    S57Reader update(nullptr, codePage);
    update.base = this;
    if (!update.ReadCell(candidate, false) || !ApplyUpdate(update)) return;
  }
}

bool S57Reader::ApplyUpdate(const S57Reader& update) {
  if (dsid.EXPP != kExppNew || update.dsid.EXPP != kExppRevision) return false;
  if (dsid.EDTN.empty() || dsid.UPDN.empty() || update.dsid.EDTN.empty() ||
      update.dsid.UPDN.empty()) {
    return false;
  }
  const int32_t edition = DecimalPrefixValue(dsid.EDTN);
  const int32_t updateEdition = DecimalPrefixValue(update.dsid.EDTN);
  if (edition < 1 || static_cast<int64_t>(DecimalPrefixValue(update.dsid.UPDN)) !=
                         static_cast<int64_t>(DecimalPrefixValue(dsid.UPDN)) + 1) {
    return false;
  }
  if (DatasetName(dsid.DSNM) != DatasetName(update.dsid.DSNM)) return false;
  if (updateEdition == 0) {
    const bool empty = update.dspm.RCNM == kS57Absent && update.features.empty() &&
                       update.isolatedNodes.empty() && update.connectedNodes.empty() &&
                       update.edges.empty();
    if (!empty) return false;
    Clear();
    cancelled = true;
    return true;
  }
  if (updateEdition != edition) return false;

  dsid.UPDN = update.dsid.UPDN;
  dsid.ISDT = update.dsid.ISDT;
  ApplyRecords(update.isolatedNodes, isolatedNodes, isolatedNodeIndex);
  ApplyRecords(update.connectedNodes, connectedNodes, connectedNodeIndex);
  ApplyRecords(update.edges, edges, edgeIndex);
  ApplyRecords(update.features, features, featureIndex);
  RecountStructure();
  return true;
}

void S57Reader::RecountStructure() {
  dssi.NOMR = dssi.NOCR = dssi.NOGR = dssi.NOLR = 0;
  for (const auto& feature : features) {
    int kind = ClassKindOf(dictionary, feature->OBJL);
    if (kind == kUnknownClassKind) {
      kind = feature->OBJL < kFirstMetaClass         ? kKindGeographic
             : feature->OBJL < kFirstCollectionClass ? kKindMeta
                                                     : kKindCollection;
    }
    switch (kind) {
      case kKindGeographic: ++dssi.NOGR; break;
      case kKindMeta: ++dssi.NOMR; break;
      case kKindCollection: ++dssi.NOLR; break;
      case kKindCartographic: ++dssi.NOCR; break;
      default: break;
    }
  }
  dssi.NOIN = static_cast<int32_t>(isolatedNodes.size());
  dssi.NOCN = static_cast<int32_t>(connectedNodes.size());
  dssi.NOED = static_cast<int32_t>(edges.size());
  dssi.NOFA = 0;
}

}  // namespace Tavrik

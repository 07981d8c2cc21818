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

// Applies an insert, delete or modify instruction to a list of pointers, positions 1-based;
// false when there is an instruction that does not fit the list or its source.
template <class Pointer>
bool ApplyPointerUpdate(std::vector<Pointer>& list, uint8_t instruction, int32_t index,
                        int32_t count, const std::vector<Pointer>& source) {
  const auto size = static_cast<int64_t>(list.size());
  const int64_t last = static_cast<int64_t>(index) + count - 1;
  const bool sourceHolds = count >= 1 && static_cast<int64_t>(source.size()) >= count;
  switch (instruction) {
    case kInsert:
      if (!sourceHolds) return false;
      if (list.empty()) {
        list.assign(source.begin(), source.begin() + count);
      } else if (index >= 1 && index <= size + 1) {
        list.insert(list.begin() + (index - 1), source.begin(), source.begin() + count);
      } else {
        return false;
      }
      return true;
    case kDelete:
      if (index < 1 || count < 1 || last > size) return false;
      list.erase(list.begin() + (index - 1), list.begin() + last);
      return true;
    case kModify:
      if (index < 1 || !sourceHolds || last > size) return false;
      std::copy(source.begin(), source.begin() + count, list.begin() + (index - 1));
      return true;
    default:
      return instruction == kS57Absent;
  }
}

// As ApplyPointerUpdate, for the coordinates of a vector record.
bool ApplyCoordinateUpdate(S57VectorRecord& record, const S57VectorRecord& update) {
  const bool updateHas = !update.coordinates.empty();
  const bool recordHas = !record.coordinates.empty();
  if (update.CCUI == kS57Absent) return true;
  if ((!updateHas && !recordHas) || (updateHas && recordHas && update.is3D != record.is3D)) return false;
  const int64_t dimension = (updateHas ? update.is3D : record.is3D) ? 3 : 2;
  const int64_t updatePoints = static_cast<int64_t>(update.coordinates.size()) / dimension;
  const int64_t recordPoints = static_cast<int64_t>(record.coordinates.size()) / dimension;
  const int64_t index = update.CCIX;
  const int64_t count = update.CCNC;
  auto& values = record.coordinates;
  const auto source = update.coordinates.begin();
  switch (update.CCUI) {
    case kInsert:
      if (count < 1 || count > updatePoints) return false;
      if (!recordHas) {
        values.assign(source, source + count * dimension);
        record.is3D = update.is3D;
      } else if (index >= 1 && index <= recordPoints + 1) {
        values.insert(values.begin() + (index - 1) * dimension, source, source + count * dimension);
      } else {
        return false;
      }
      return true;
    case kDelete:
      if (index < 1 || count < 1 || index + count - 1 > recordPoints) return false;
      values.erase(values.begin() + (index - 1) * dimension, values.begin() + (index - 1 + count) * dimension);
      return true;
    case kModify:
      if (index < 1 || count < 1 || count > updatePoints || index + count - 1 > recordPoints) return false;
      std::copy(source, source + count * dimension, values.begin() + (index - 1) * dimension);
      return true;
    default:
      return false;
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

// Appends the name of a control field whose instruction did not apply.
void NoteFailed(bool applied, const char* field, std::string& failed) {
  if (applied) return;
  if (!failed.empty()) failed += "和";
  failed += field;
}

// Modifies a record; the control fields whose instructions did not fit it, or empty.
std::string Modify(S57VectorRecord& record, const S57VectorRecord& update) {
  ++record.RVER;
  std::string failed;
  NoteFailed(ApplyPointerUpdate(record.vectorPointers, update.VPUI, update.VPIX, update.NVPT, update.vectorPointers),
             "VRPC", failed);
  NoteFailed(ApplyCoordinateUpdate(record, update), "SGCC", failed);
  ApplyAttributeUpdate(record.attributes, update.attributes);
  return failed;
}

std::string Modify(S57FeatureRecord& record, const S57FeatureRecord& update) {
  ++record.RVER;
  std::string failed;
  NoteFailed(ApplyPointerUpdate(record.featurePointers, update.FFUI, update.FFIX, update.NFPT,
                                update.featurePointers),
             "FFPC", failed);
  NoteFailed(ApplyPointerUpdate(record.spatialPointers, update.FSUI, update.FSIX, update.NSPT,
                                update.spatialPointers),
             "FSPC", failed);
  ApplyAttributeUpdate(record.attributes, update.attributes);
  ApplyAttributeUpdate(record.nationalAttributes, update.nationalAttributes);
  return failed;
}

// Applies every record of one kind of an update, in the update's sorted order; each instruction
// that cannot be carried out is described in `failed`.
template <class Record>
void ApplyRecords(const std::vector<std::unique_ptr<Record>>& updates,
                  std::vector<std::unique_ptr<Record>>& list, RecordIndex<Record>& index,
                  const std::string& kind, std::vector<std::string>& failed) {
  for (const auto& update : updates) {
    const auto found = index.find(update->RCID);
    Record* base = found == index.end() ? nullptr : found->second;
    const auto fail = [&](const std::string& what) {
      failed.push_back(kind + std::to_string(update->RCID) + "（RUIN " + std::to_string(update->RUIN) + "，RVER " +
                       std::to_string(update->RVER) + "）：" + what);
    };
    if (update->RUIN == kRuinInsert) {
      if (base != nullptr) {
        fail("要插入的记录已存在");
        continue;
      }
      list.push_back(std::make_unique<Record>(*update));
      index[update->RCID] = list.back().get();
      continue;
    }
    if (base == nullptr) {
      fail("记录不存在");
      continue;
    }
    if (static_cast<uint16_t>(base->RVER + 1) != update->RVER) {
      fail("记录的版本为" + std::to_string(base->RVER));
      continue;
    }
    if (update->RUIN == kRuinDelete) {
      index.erase(found);
      std::erase_if(list, [base](const std::unique_ptr<Record>& r) { return r.get() == base; });
    } else if (update->RUIN == kRuinModify) {
      const std::string failedFields = Modify(*base, *update);
      if (!failedFields.empty()) fail(failedFields + "指令与记录不符，其余部分已应用");
    } else {
      fail("未知的更新指令");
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
  const auto updatePath = [&stem](int n) {
    char extension[16];
    std::snprintf(extension, sizeof extension, ".%03d", n);
    return stem + extension;
  };
  // Numbers missing before the first update present are no gap: a re-issued base already holds
  // the earlier updates, and those issued after it begin at a later number.
  std::vector<int> present;
  for (int n = 1; n <= kMaxS57UpdateNumber; ++n) {
    if (FileExists(updatePath(n))) present.push_back(n);
  }
  // Once an update does not apply, none after it can: each is listed as not applied.
  std::string blocked;
  int next = present.empty() ? 0 : present.front();
  for (const int n : present) {
    // A number missing between two updates present stops the sequence as a damaged update does.
    for (; next < n; ++next) {
      const std::string missing = FileNameOf(updatePath(next));
      updatesNotApplied.push_back({missing, "缺失：文件夹中没有该更新文件"});
      if (blocked.empty()) blocked = missing;
    }
    next = n + 1;
    const std::string candidate = updatePath(n);
    const std::string name = FileNameOf(candidate);
    if (!blocked.empty()) {
      updatesNotApplied.push_back({name, "顺序中断：它前面的" + blocked + "未应用"});
      continue;
    }
    // Texts of an update belong to the same cell as the base, so they are decoded with the
    // base's code page and lexical levels.
    S57Reader update(nullptr, codePage);
    update.base = this;
    std::string why;
    if (!update.ReadCell(candidate, false)) {
      // The entry names the file already; the reason need not name it again.
      const std::string named = name + "：";
      const bool startsWithName = update.failureText.rfind(named, 0) == 0;
      why = "无法读取：" + update.failureText.substr(startsWithName ? named.size() : 0);
    } else {
      const size_t failedBefore = recordUpdatesFailed.size();
      if (ApplyUpdate(update, &why)) {
        for (size_t i = failedBefore; i < recordUpdatesFailed.size(); ++i) {
          recordUpdatesFailed[i] = name + "：" + recordUpdatesFailed[i];
        }
        if (cancelled) {
          failure = S57ReadFailure::kCancelled;
          failureText = name + "：该更新取消了此海图（EDTN为0）" + why;
          return;
        }
        continue;
      }
    }
    updatesNotApplied.push_back({name, why});
    blocked = name;
  }
}

bool S57Reader::ApplyUpdate(const S57Reader& update, std::string* why) {
  const auto refuse = [why](std::string reason) {
    if (why != nullptr) *why = std::move(reason);
    return false;
  };
  if (dsid.EXPP != kExppNew || update.dsid.EXPP != kExppRevision) {
    return refuse("它不是基础海图的更新（海图的EXPP为" + std::to_string(dsid.EXPP) + "，更新的EXPP为" +
                  std::to_string(update.dsid.EXPP) + "）");
  }
  if (dsid.EDTN.empty() || dsid.UPDN.empty() || update.dsid.EDTN.empty() || update.dsid.UPDN.empty()) {
    return refuse("无法读取：其DSID未给出版本号（EDTN）或更新号（UPDN）");
  }
  const int32_t edition = DecimalPrefixValue(dsid.EDTN);
  const int32_t updateEdition = DecimalPrefixValue(update.dsid.EDTN);
  const int64_t expected = static_cast<int64_t>(DecimalPrefixValue(dsid.UPDN)) + 1;
  if (edition < 1) return refuse("版本不符：海图的EDTN为" + dsid.EDTN);
  if (static_cast<int64_t>(DecimalPrefixValue(update.dsid.UPDN)) != expected) {
    return refuse("顺序不符：其UPDN为" + update.dsid.UPDN + "，而下一个应为第" + std::to_string(expected) + "号更新");
  }
  if (DatasetName(dsid.DSNM) != DatasetName(update.dsid.DSNM)) {
    return refuse("海图名不符：其DSNM为" + update.dsid.DSNM + "，而海图为" + dsid.DSNM);
  }
  if (updateEdition == 0) {
    // A cancellation holds nothing but its DSID; one that holds more still cancels the cell,
    // and the surplus is reported with it.
    const bool empty = update.dspm.RCNM == kS57Absent && update.features.empty() &&
                       update.isolatedNodes.empty() && update.connectedNodes.empty() &&
                       update.edges.empty();
    Clear();
    cancelled = true;
    if (why != nullptr) *why = empty ? "" : "；该取消更新除DSID外还含有其他记录";
    return true;
  }
  if (updateEdition != edition) {
    return refuse("版本不符：其EDTN为" + update.dsid.EDTN + "，而海图的版本为" + dsid.EDTN);
  }

  dsid.UPDN = update.dsid.UPDN;
  dsid.ISDT = update.dsid.ISDT;
  ApplyRecords(update.isolatedNodes, isolatedNodes, isolatedNodeIndex, "孤立节点记录", recordUpdatesFailed);
  ApplyRecords(update.connectedNodes, connectedNodes, connectedNodeIndex, "连接节点记录", recordUpdatesFailed);
  ApplyRecords(update.edges, edges, edgeIndex, "边记录", recordUpdatesFailed);
  ApplyRecords(update.features, features, featureIndex, "要素记录", recordUpdatesFailed);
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

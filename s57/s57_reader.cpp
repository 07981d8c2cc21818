// Decoding an S-57 cell: mapping the file, parsing it as ISO 8211 and turning its records into
// the reader's store.
#include "s57/s57_reader.h"

#include <algorithm>
#include <limits>

#include "core/mapped_file.h"
#include "core/path.h"
#include "s57/attribute_text.h"
#include "s57/iso8211_ddr.h"

namespace Tavrik {
namespace {

// Raw lengths of the bit-field subfields NAME (record name) and LNAM (feature object name).
constexpr int32_t kNameBytes = 5;
constexpr int32_t kLnamBytes = 8;
// Record name of a face, which chain-node cells do not use but a file may hold.
constexpr uint8_t kRcnmFace = 140;

uint32_t LittleEndian(const uint8_t* p, int count) noexcept {
  uint32_t v = 0;
  for (int i = count - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Reads an integer subfield into a member of any width (the low bytes are kept).
template <class T>
void ReadInt(const ISO8211Field& field, int32_t subfieldIndex, T& target, int32_t repetition = 0) {
  int32_t value = 0;
  if (field.SubfieldInt(subfieldIndex, repetition, value)) target = static_cast<T>(value);
}

template <class T>
void ReadInt(const ISO8211Field& field, std::string_view name, T& target) {
  ReadInt(field, field.defn->SubfieldIndex(name), target);
}

template <class Record>
void ReadName(const ISO8211Field& field, int32_t nameIndex, int32_t repetition, Record& pointer) {
  int32_t length = 0;
  const uint8_t* bytes = field.SubfieldBytes(nameIndex, repetition, length);
  if (bytes == nullptr || length != kNameBytes) return;
  pointer.RCNM = bytes[0];
  pointer.RCID = LittleEndian(bytes + 1, 4);
}

void ReadLnam(const ISO8211Field& field, int32_t lnamIndex, int32_t repetition, S57FeaturePointer& pointer) {
  int32_t length = 0;
  const uint8_t* bytes = field.SubfieldBytes(lnamIndex, repetition, length);
  if (bytes == nullptr || length != kLnamBytes) return;
  pointer.AGEN = static_cast<uint16_t>(LittleEndian(bytes, 2));
  pointer.FIDN = LittleEndian(bytes + 2, 4);
  pointer.FIDS = static_cast<uint16_t>(LittleEndian(bytes + 6, 2));
}

// Appends one attribute per repetition of an ATTF, ATTV or NATF field; `level` is the lexical
// level the cell declares for the field's texts.
void ReadAttributes(const ISO8211Field& field, int32_t codePage, uint8_t level, std::vector<S57Attribute>& out) {
  const int32_t attl = field.defn->SubfieldIndex("ATTL");
  const int32_t atvl = field.defn->SubfieldIndex("ATVL");
  out.reserve(out.size() + static_cast<size_t>(field.repetitions));
  for (int32_t r = 0; r < field.repetitions; ++r) {
    S57Attribute& attribute = out.emplace_back();
    ReadInt(field, attl, attribute.ATTL, r);
    AttributeText(field, atvl, r, codePage, level, attribute.ATVL);
  }
}

void ReadNationalAttributes(const ISO8211Field& field, int32_t codePage, uint8_t level,
                            std::vector<S57NationalAttribute>& out) {
  const int32_t attl = field.defn->SubfieldIndex("ATTL");
  const int32_t atvl = field.defn->SubfieldIndex("ATVL");
  out.reserve(out.size() + static_cast<size_t>(field.repetitions));
  for (int32_t r = 0; r < field.repetitions; ++r) {
    S57NationalAttribute& attribute = out.emplace_back();
    ReadInt(field, attl, attribute.ATTL, r);
    AttributeWideText(field, atvl, r, codePage, level, attribute.ATVL);
  }
}

// SG2D or SG3D: X, Y (and Z) per repetition; a value that cannot be read counts as 0.
void ReadCoordinates(const ISO8211Field& field, bool threeD, S57VectorRecord& vector) {
  vector.is3D = threeD;
  vector.coordinates.reserve(vector.coordinates.size() +
                             static_cast<size_t>(field.repetitions) * (threeD ? 3 : 2));
  const int32_t ycoo = field.defn->SubfieldIndex("YCOO");
  const int32_t xcoo = field.defn->SubfieldIndex("XCOO");
  const int32_t ve3d = field.defn->SubfieldIndex("VE3D");
  for (int32_t r = 0; r < field.repetitions; ++r) {
    int32_t x = 0, y = 0, z = 0;
    field.SubfieldInt(ycoo, r, y);
    field.SubfieldInt(xcoo, r, x);
    vector.coordinates.push_back(x);
    vector.coordinates.push_back(y);
    if (threeD) {
      field.SubfieldInt(ve3d, r, z);
      vector.coordinates.push_back(z);
    }
  }
}

// S-57's tags have four bytes: their keys tell them apart.
bool HasTag(const ISO8211Field& field, std::string_view tag) noexcept {
  return field.defn != nullptr && field.defn->tagKey == ISO8211NameKey(tag);
}

template <class Record>
void SortByIdAndVersion(std::vector<std::unique_ptr<Record>>& list) {
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    return a->RCID != b->RCID ? a->RCID < b->RCID : a->RVER < b->RVER;
  });
}

}  // namespace

std::string FileNameOf(const std::string& path) {
  const std::string extension = PathExtension(path);
  return extension.empty() ? PathBaseName(path) : PathBaseName(path) + "." + extension;
}

S57Reader::S57Reader(const S57Dictionary* dict, int32_t cp) : dictionary(dict), codePage(cp) {}

S57Reader::~S57Reader() = default;

void S57Reader::Clear() {
  dsid = S57DatasetId();
  dssi = S57DatasetStructure();
  dspm = S57DatasetParams();
  cancelled = false;
  featureIndex.clear();
  isolatedNodeIndex.clear();
  connectedNodeIndex.clear();
  edgeIndex.clear();
  features.clear();
  isolatedNodes.clear();
  connectedNodes.clear();
  edges.clear();
}

bool S57Reader::ReadCell(const std::string& path, bool applyUpdates) {
  failure = S57ReadFailure::kNone;
  failureText.clear();
  updatesNotApplied.clear();
  recordUpdatesFailed.clear();
  if (!ReadFile(path)) return false;
  if (applyUpdates) ApplyUpdateFiles(path);
  return failure == S57ReadFailure::kNone;
}

bool S57Reader::Fail(S57ReadFailure why, std::string text) {
  failure = why;
  failureText = std::move(text);
  Clear();
  return false;
}

bool S57Reader::ReadFile(const std::string& path) {
  const std::string name = FileNameOf(path);
  MappedFile file;
  if (!file.Open(path) || !file.Map() || file.size > std::numeric_limits<int32_t>::max()) {
    return Fail(S57ReadFailure::kCannotOpen, name + "：文件无法打开、为空或过大");
  }
  // Each record is decoded as it is parsed, so the parsed records are never all held at once.
  ISO8211DDR ddr;
  Clear();
  counted_ = RecordCounts();
  if (!ddr.Read(file.data, static_cast<int32_t>(file.size),
                [this](const ISO8211Record& record) { DecodeRecord(record); })) {
    return Fail(S57ReadFailure::kNotISO8211, name + "：" + ddr.error);
  }
  if (!FinishRecords()) {
    return Fail(S57ReadFailure::kNoDatasetId, name + "：没有给出交换用途（EXPP）的DSID记录");
  }
  // Coordinates are divided by these factors when they are used; a base cell that gives 0 (or
  // no DSPM at all) cannot be placed anywhere, so it is refused here rather than turned into
  // infinite coordinates later. Update files carry no DSPM and take the base's factors.
  if (dsid.EXPP == kExppNew && (dspm.COMF <= 0 || dspm.SOMF <= 0)) {
    return Fail(S57ReadFailure::kZeroCoordinateFactor,
                name + "：DSPM记录给出的COMF为" + std::to_string(dspm.COMF) + "、SOMF为" +
                    std::to_string(dspm.SOMF) + "，两者都必须为正数");
  }
  return dsid.EXPP != kExppNew || HoldsDeclaredRecords(name);
}

// A base cell declares in its DSSI field how many records of each kind it holds; one that holds
// fewer was cut short (a copy broken off at a record boundary parses as a whole ISO 8211 file)
// and would show a chart with features missing. Feature and vector records are compared in
// total: a node counted as the wrong kind of node loses nothing.
bool S57Reader::HoldsDeclaredRecords(const std::string& name) {
  const int64_t declaredFeatures = int64_t{dssi.NOMR} + dssi.NOCR + dssi.NOGR + dssi.NOLR;
  const int64_t declaredVectors = int64_t{dssi.NOIN} + dssi.NOCN + dssi.NOED + dssi.NOFA;
  const int64_t vectors = counted_.isolatedNodes + counted_.connectedNodes + counted_.edges + counted_.faces;
  if (counted_.features >= declaredFeatures && vectors >= declaredVectors) return true;
  return Fail(S57ReadFailure::kFewerRecords,
              name + "：DSSI字段声明了" + std::to_string(declaredFeatures) + "个要素记录（NOMR " +
                  std::to_string(dssi.NOMR) + "，NOCR " + std::to_string(dssi.NOCR) + "，NOGR " +
                  std::to_string(dssi.NOGR) + "，NOLR " + std::to_string(dssi.NOLR) + "）及NOIN " +
                  std::to_string(dssi.NOIN) + "、NOCN " + std::to_string(dssi.NOCN) + "、NOED " +
                  std::to_string(dssi.NOED) + "、NOFA " + std::to_string(dssi.NOFA) + "，而文件只有" +
                  std::to_string(counted_.features) + "个要素记录、" + std::to_string(counted_.isolatedNodes) +
                  "个孤立节点、" + std::to_string(counted_.connectedNodes) + "个连接节点、" +
                  std::to_string(counted_.edges) + "条边和" + std::to_string(counted_.faces) +
                  "个面：记录缺失，文件可能不完整");
}

bool S57Reader::ReadRecords(const ISO8211DDR& file) {
  Clear();
  counted_ = RecordCounts();
  for (const ISO8211Record& record : file.records) DecodeRecord(record);
  return FinishRecords();
}

void S57Reader::DecodeRecord(const ISO8211Record& record) {
  if (record.fields.size() < 2) return;
  const ISO8211Field& second = record.fields[1];
  if (HasTag(second, "DSID")) {
    ReadInt(second, "RCNM", dsid.RCNM);
    ReadInt(second, "RCID", dsid.RCID);
    ReadInt(second, "EXPP", dsid.EXPP);
    ReadInt(second, "INTU", dsid.INTU);
    second.SubfieldText("DSNM", dsid.DSNM, 0, codePage);
    second.SubfieldText("EDTN", dsid.EDTN, 0, codePage);
    second.SubfieldText("UPDN", dsid.UPDN, 0, codePage);
    second.SubfieldText("UADT", dsid.UADT, 0, codePage);
    second.SubfieldText("ISDT", dsid.ISDT, 0, codePage);
    second.SubfieldText("STED", dsid.STED, 0, codePage);
    ReadInt(second, "PRSP", dsid.PRSP);
    second.SubfieldText("PSDN", dsid.PSDN, 0, codePage);
    second.SubfieldText("PRED", dsid.PRED, 0, codePage);
    ReadInt(second, "PROF", dsid.PROF);
    ReadInt(second, "AGEN", dsid.AGEN);
    second.SubfieldText("COMT", dsid.COMT, 0, codePage);
    if (record.fields.size() > 2 && HasTag(record.fields[2], "DSSI")) {
      const ISO8211Field& dssiField = record.fields[2];
      ReadInt(dssiField, "DSTR", dssi.DSTR);
      ReadInt(dssiField, "AALL", dssi.AALL);
      ReadInt(dssiField, "NALL", dssi.NALL);
      ReadInt(dssiField, "NOMR", dssi.NOMR);
      ReadInt(dssiField, "NOCR", dssi.NOCR);
      ReadInt(dssiField, "NOGR", dssi.NOGR);
      ReadInt(dssiField, "NOLR", dssi.NOLR);
      ReadInt(dssiField, "NOIN", dssi.NOIN);
      ReadInt(dssiField, "NOCN", dssi.NOCN);
      ReadInt(dssiField, "NOED", dssi.NOED);
      ReadInt(dssiField, "NOFA", dssi.NOFA);
    }
  } else if (HasTag(second, "DSPM")) {
    ReadInt(second, "RCNM", dspm.RCNM);
    ReadInt(second, "RCID", dspm.RCID);
    ReadInt(second, "HDAT", dspm.HDAT);
    ReadInt(second, "VDAT", dspm.VDAT);
    ReadInt(second, "SDAT", dspm.SDAT);
    ReadInt(second, "CSCL", dspm.CSCL);
    ReadInt(second, "DUNI", dspm.DUNI);
    ReadInt(second, "HUNI", dspm.HUNI);
    ReadInt(second, "PUNI", dspm.PUNI);
    ReadInt(second, "COUN", dspm.COUN);
    ReadInt(second, "COMF", dspm.COMF);
    ReadInt(second, "SOMF", dspm.SOMF);
    second.SubfieldText("COMT", dspm.COMT, 0, codePage);
  } else if (HasTag(second, "FRID")) {
    ++counted_.features;
    auto feature = std::make_unique<S57FeatureRecord>();
    DecodeFeature(record, *feature);
    features.push_back(std::move(feature));
  } else if (HasTag(second, "VRID")) {
    int32_t rcnm = kS57Absent;
    second.SubfieldInt("RCNM", 0, rcnm);
    const auto name = static_cast<uint8_t>(rcnm);
    counted_.isolatedNodes += name == kRcnmIsolatedNode ? 1 : 0;
    counted_.connectedNodes += name == kRcnmConnectedNode ? 1 : 0;
    counted_.edges += name == kRcnmEdge ? 1 : 0;
    counted_.faces += name == kRcnmFace ? 1 : 0;
    if (record.FindField("SG2D") != nullptr && record.FindField("SG3D") != nullptr) return;
    auto* list = name == kRcnmIsolatedNode    ? &isolatedNodes
                 : name == kRcnmConnectedNode ? &connectedNodes
                 : name == kRcnmEdge          ? &edges
                                              : nullptr;
    if (list == nullptr) return;
    auto vector = std::make_unique<S57VectorRecord>();
    vector->RCNM = name;
    DecodeVector(record, *vector);
    list->push_back(std::move(vector));
  }
}

bool S57Reader::FinishRecords() {
  if (dsid.EXPP == kExppNew) {
    featureIndex.Assign(features);
    isolatedNodeIndex.Assign(isolatedNodes);
    connectedNodeIndex.Assign(connectedNodes);
    edgeIndex.Assign(edges);
  } else if (dsid.EXPP == kExppRevision) {
    // The order in which an update's records are applied.
    SortByIdAndVersion(features);
    SortByIdAndVersion(isolatedNodes);
    SortByIdAndVersion(connectedNodes);
    SortByIdAndVersion(edges);
  }
  return dsid.EXPP != kS57Absent;
}

void S57Reader::DecodeFeature(const ISO8211Record& record, S57FeatureRecord& feature) const {
  for (size_t i = 1; i < record.fields.size(); ++i) {
    const ISO8211Field& field = record.fields[i];
    if (HasTag(field, "FRID")) {
      ReadInt(field, "RCNM", feature.RCNM);
      ReadInt(field, "RCID", feature.RCID);
      ReadInt(field, "PRIM", feature.PRIM);
      ReadInt(field, "GRUP", feature.GRUP);
      ReadInt(field, "OBJL", feature.OBJL);
      ReadInt(field, "RVER", feature.RVER);
      ReadInt(field, "RUIN", feature.RUIN);
    } else if (HasTag(field, "FOID")) {
      ReadInt(field, "AGEN", feature.AGEN);
      ReadInt(field, "FIDN", feature.FIDN);
      ReadInt(field, "FIDS", feature.FIDS);
    } else if (HasTag(field, "ATTF")) {
      ReadAttributes(field, codePage, TextLevels().AALL, feature.attributes);
    } else if (HasTag(field, "NATF")) {
      ReadNationalAttributes(field, codePage, TextLevels().NALL, feature.nationalAttributes);
    } else if (HasTag(field, "FFPC")) {
      ReadInt(field, "FFUI", feature.FFUI);
      ReadInt(field, "FFIX", feature.FFIX);
      ReadInt(field, "NFPT", feature.NFPT);
    } else if (HasTag(field, "FFPT")) {
      const int32_t lnam = field.defn->SubfieldIndex("LNAM");
      const int32_t rind = field.defn->SubfieldIndex("RIND");
      const int32_t comt = field.defn->SubfieldIndex("COMT");
      feature.featurePointers.reserve(feature.featurePointers.size() + static_cast<size_t>(field.repetitions));
      for (int32_t r = 0; r < field.repetitions; ++r) {
        S57FeaturePointer& pointer = feature.featurePointers.emplace_back();
        ReadLnam(field, lnam, r, pointer);
        ReadInt(field, rind, pointer.RIND, r);
        field.SubfieldText(comt, pointer.COMT, r, codePage);
      }
    } else if (HasTag(field, "FSPC")) {
      ReadInt(field, "FSUI", feature.FSUI);
      ReadInt(field, "FSIX", feature.FSIX);
      ReadInt(field, "NSPT", feature.NSPT);
    } else if (HasTag(field, "FSPT")) {
      const int32_t name = field.defn->SubfieldIndex("NAME");
      const int32_t ornt = field.defn->SubfieldIndex("ORNT");
      const int32_t usag = field.defn->SubfieldIndex("USAG");
      const int32_t mask = field.defn->SubfieldIndex("MASK");
      feature.spatialPointers.reserve(feature.spatialPointers.size() + static_cast<size_t>(field.repetitions));
      for (int32_t r = 0; r < field.repetitions; ++r) {
        S57SpatialPointer& pointer = feature.spatialPointers.emplace_back();
        ReadName(field, name, r, pointer);
        ReadInt(field, ornt, pointer.ORNT, r);
        ReadInt(field, usag, pointer.USAG, r);
        ReadInt(field, mask, pointer.MASK, r);
      }
    }
  }
}

void S57Reader::DecodeVector(const ISO8211Record& record, S57VectorRecord& vector) const {
  for (size_t i = 1; i < record.fields.size(); ++i) {
    const ISO8211Field& field = record.fields[i];
    if (HasTag(field, "VRID")) {
      ReadInt(field, "RCID", vector.RCID);
      ReadInt(field, "RVER", vector.RVER);
      ReadInt(field, "RUIN", vector.RUIN);
    } else if (HasTag(field, "ATTV")) {
      ReadAttributes(field, codePage, TextLevels().AALL, vector.attributes);
    } else if (HasTag(field, "VRPC")) {
      ReadInt(field, "VPUI", vector.VPUI);
      ReadInt(field, "VPIX", vector.VPIX);
      ReadInt(field, "NVPT", vector.NVPT);
    } else if (HasTag(field, "VRPT")) {
      const int32_t name = field.defn->SubfieldIndex("NAME");
      const int32_t ornt = field.defn->SubfieldIndex("ORNT");
      const int32_t usag = field.defn->SubfieldIndex("USAG");
      const int32_t topi = field.defn->SubfieldIndex("TOPI");
      const int32_t mask = field.defn->SubfieldIndex("MASK");
      vector.vectorPointers.reserve(vector.vectorPointers.size() + static_cast<size_t>(field.repetitions));
      for (int32_t r = 0; r < field.repetitions; ++r) {
        S57VectorPointer& pointer = vector.vectorPointers.emplace_back();
        ReadName(field, name, r, pointer);
        ReadInt(field, ornt, pointer.ORNT, r);
        ReadInt(field, usag, pointer.USAG, r);
        ReadInt(field, topi, pointer.TOPI, r);
        ReadInt(field, mask, pointer.MASK, r);
      }
    } else if (HasTag(field, "SGCC")) {
      ReadInt(field, "CCUI", vector.CCUI);
      ReadInt(field, "CCIX", vector.CCIX);
      ReadInt(field, "CCNC", vector.CCNC);
    } else if (HasTag(field, "SG2D")) {
      ReadCoordinates(field, false, vector);
    } else if (HasTag(field, "SG3D")) {
      ReadCoordinates(field, true, vector);
    }
  }
}

}  // namespace Tavrik

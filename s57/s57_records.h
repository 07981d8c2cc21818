// The records of a decoded S-57 cell as the reader stores them: the dataset description, feature
// records and vector records with their attributes, pointers and raw integer coordinates.
// Members carry the S-57 subfield names. A value the file did not give keeps its initial value:
// 255 for the one-byte codes that have no natural zero, otherwise 0 or an empty text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tavrik {

// Marks a one-byte code that the file did not give.
inline constexpr uint8_t kS57Absent = 255;

// Record names (RCNM) of the vector records the reader keeps.
inline constexpr uint8_t kRcnmIsolatedNode = 110;
inline constexpr uint8_t kRcnmConnectedNode = 120;
inline constexpr uint8_t kRcnmEdge = 130;

// Exchange purposes (EXPP) and record update instructions (RUIN).
inline constexpr uint8_t kExppNew = 1;
inline constexpr uint8_t kExppRevision = 2;
inline constexpr uint8_t kRuinInsert = 1;
inline constexpr uint8_t kRuinDelete = 2;
inline constexpr uint8_t kRuinModify = 3;

struct S57DatasetId {
  uint8_t RCNM = kS57Absent;
  uint32_t RCID = 0;
  uint8_t EXPP = kS57Absent;  // stays absent when no DSID record gave a value
  uint8_t INTU = 0;
  std::string DSNM, EDTN, UPDN, UADT, ISDT, STED;
  uint8_t PRSP = kS57Absent;
  std::string PSDN, PRED;
  uint8_t PROF = kS57Absent;
  int32_t AGEN = 0;
  std::string COMT;
};

struct S57DatasetStructure {
  uint8_t DSTR = kS57Absent;
  uint8_t AALL = 0;
  uint8_t NALL = 0;
  int32_t NOMR = 0, NOCR = 0, NOGR = 0, NOLR = 0, NOIN = 0, NOCN = 0, NOED = 0, NOFA = 0;
};

struct S57DatasetParams {
  uint8_t RCNM = kS57Absent;  // stays absent when the file has no DSPM record
  uint32_t RCID = 0;
  int32_t HDAT = 0, VDAT = 0, SDAT = 0, CSCL = 0, DUNI = 0, HUNI = 0, PUNI = 0;
  uint8_t COUN = kS57Absent;
  int32_t COMF = 0, SOMF = 0;
  std::string COMT;
};

struct S57Attribute {
  int32_t ATTL = 0;
  std::string ATVL;  // UTF-8
};

struct S57NationalAttribute {
  int32_t ATTL = 0;
  std::u16string ATVL;
};

struct S57FeaturePointer {
  uint32_t FIDN = 0;
  uint16_t FIDS = 0;
  uint16_t AGEN = 0;
  uint8_t RIND = kS57Absent;
  std::string COMT;
};

struct S57SpatialPointer {
  uint8_t RCNM = kS57Absent;
  uint32_t RCID = 0;
  uint8_t ORNT = kS57Absent;
  uint8_t USAG = kS57Absent;
  uint8_t MASK = kS57Absent;
};

struct S57VectorPointer {
  uint8_t RCNM = kS57Absent;
  uint32_t RCID = 0;
  uint8_t ORNT = kS57Absent;
  uint8_t USAG = kS57Absent;
  uint8_t TOPI = kS57Absent;
  uint8_t MASK = kS57Absent;
};

struct S57FeatureRecord {
  uint8_t RCNM = kS57Absent;
  uint32_t RCID = 0;
  uint8_t PRIM = kS57Absent;
  uint8_t GRUP = 0;
  int32_t OBJL = 0;
  uint16_t RVER = 0;
  uint8_t RUIN = kS57Absent;
  uint32_t FIDN = 0;
  uint16_t FIDS = 0;
  uint16_t AGEN = 0;
  std::vector<S57Attribute> attributes;
  std::vector<S57NationalAttribute> nationalAttributes;
  uint8_t FFUI = kS57Absent;
  int32_t FFIX = 0, NFPT = 0;
  std::vector<S57FeaturePointer> featurePointers;
  uint8_t FSUI = kS57Absent;
  int32_t FSIX = 0, NSPT = 0;
  std::vector<S57SpatialPointer> spatialPointers;
};

struct S57VectorRecord {
  uint8_t RCNM = kS57Absent;  // set by the reader before decoding
  uint32_t RCID = 0;
  uint16_t RVER = 0;
  uint8_t RUIN = kS57Absent;
  std::vector<S57Attribute> attributes;
  uint8_t VPUI = kS57Absent;
  int32_t VPIX = 0, NVPT = 0;
  std::vector<S57VectorPointer> vectorPointers;
  uint8_t CCUI = kS57Absent;
  int32_t CCIX = 0, CCNC = 0;
  bool is3D = false;
  std::vector<int32_t> coordinates;  // X, Y (and Z) per point, as the file's integers
};

}  // namespace Tavrik

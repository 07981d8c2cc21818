// Tavrik::S57Reader: one S-57 cell (an ISO 8211 exchange file) decoded into an in-memory record
// store, with the cell's update files merged in when asked. The reader owns every record; the
// indexes only point into its lists. It never shows messages and never throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "s57/record_index.h"
#include "s57/s57_records.h"

namespace Tavrik {

class ISO8211DDR;
class ISO8211Record;
class S57Dictionary;

// Why the last ReadCell failed, for callers that report it.
enum class S57ReadFailure {
  kNone,
  kCannotOpen,           // the file does not exist, cannot be mapped, is empty or too large
  kNotISO8211,           // its descriptive record or data records are malformed
  kNoDatasetId,          // no DSID record gave an exchange purpose
  kZeroCoordinateFactor,  // a base cell whose COMF or SOMF is 0: its coordinates mean nothing
  kFewerRecords,          // a base cell holds fewer records than its DSSI declares: it was cut short
  kCancelled              // an update file cancels the cell (EDTN 0)
};

// An update file that was not merged, and why.
struct S57UpdateNotApplied {
  std::string file;    // the file's name
  // In the window's language: "顺序不符：...", "版本不符：...", "无法读取：...", "缺失：...", ...
  std::string reason;
};

// Update files .001 to this number are looked for.
inline constexpr int kMaxS57UpdateNumber = 999;

// The file name of a path with its extension, as reports name files.
std::string FileNameOf(const std::string& path);

class S57Reader {
 public:
  // The dictionary (may be null) classifies feature classes when an update recounts DSSI; the
  // code page (0 ANSI, 936, 1252, or 65001 for bytes that already are UTF-8) decodes 8-bit texts.
  S57Reader(const S57Dictionary* dictionary, int32_t codePage);
  ~S57Reader();
  S57Reader(const S57Reader&) = delete;
  S57Reader& operator=(const S57Reader&) = delete;

  // Reads the file and, with applyUpdates, merges the cell's update files. True when the base
  // file was read and no update cancels it; an update that does not apply, or is missing while
  // a later one is there, is listed in `updatesNotApplied` and leaves the cell as the updates
  // before it made it. A failure sets `failure` and `failureText`, which names the file, the
  // record and what was wrong; the texts the user may read (this one, the reasons of updates not
  // applied, the record instructions that failed) are in the window's language.
  bool ReadCell(const std::string& path, bool applyUpdates);
  // Decodes every record of a parsed file; true when a DSID record gave an EXPP value.
  bool ReadRecords(const ISO8211DDR& file);
  // Merges a decoded update file; false, with this store unchanged and the reason in `why`
  // (when given), when it does not apply. Record instructions that fail inside an applied
  // update are listed in `recordUpdatesFailed`.
  bool ApplyUpdate(const S57Reader& update, std::string* why = nullptr);
  void Clear();

  const S57Dictionary* dictionary;
  int32_t codePage;
  S57DatasetId dsid;
  S57DatasetStructure dssi;
  S57DatasetParams dspm;
  bool cancelled = false;
  std::vector<std::unique_ptr<S57FeatureRecord>> features;
  RecordIndex<S57FeatureRecord> featureIndex;
  std::vector<std::unique_ptr<S57VectorRecord>> isolatedNodes;
  RecordIndex<S57VectorRecord> isolatedNodeIndex;
  std::vector<std::unique_ptr<S57VectorRecord>> connectedNodes;
  RecordIndex<S57VectorRecord> connectedNodeIndex;
  std::vector<std::unique_ptr<S57VectorRecord>> edges;
  RecordIndex<S57VectorRecord> edgeIndex;
  S57ReadFailure failure = S57ReadFailure::kNone;
  std::string failureText;
  std::vector<S57UpdateNotApplied> updatesNotApplied;
  std::vector<std::string> recordUpdatesFailed;  // "<file>：<record> ...：<what failed>"

  // Set on the reader of an update file: the base cell, whose declared lexical levels (AALL,
  // NALL) the update's texts follow.
  const S57Reader* base = nullptr;

 private:
  // Records of each kind that the last ReadRecords met, skipped ones included.
  struct RecordCounts {
    int64_t features = 0, isolatedNodes = 0, connectedNodes = 0, edges = 0, faces = 0;
  };

  bool Fail(S57ReadFailure why, std::string text);
  bool HoldsDeclaredRecords(const std::string& path);
  const S57DatasetStructure& TextLevels() const noexcept { return base != nullptr ? base->dssi : dssi; }
  bool ReadFile(const std::string& path);
  void ApplyUpdateFiles(const std::string& basePath);
  // ReadRecords in two steps: each record, then the indexes or the order of an update's records.
  void DecodeRecord(const ISO8211Record& record);
  bool FinishRecords();
  void DecodeFeature(const ISO8211Record& record, S57FeatureRecord& feature) const;
  void DecodeVector(const ISO8211Record& record, S57VectorRecord& vector) const;
  void RecountStructure();

  RecordCounts counted_;
};

}  // namespace Tavrik

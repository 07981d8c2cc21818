// The user's corrections, kept in the workspace file "correct.lst" and in g_correctionRecords:
// composite style name in Name, kind in PRIM, vertices in GEOM, minimum display scale in Json
// (an integer), group in Reserved1 and a point's label in Reserved2. The list also holds group
// header rows (negative ids, memory only) when any correction is grouped.
// Every operation runs on the UI thread and follows the write rule of overlay_store.h.
#pragma once

#include "overlays/overlay_records.h"
#include "overlays/overlay_store.h"

#include <set>

inline constexpr char kCorrectionFileName[] = "correct.lst";
// The header row of the ungrouped corrections.
inline constexpr char kUngroupedName[] = "未分组";

extern OverlayList<CorrectionRecord> g_correctionRecords;

bool EnsureCorrectionListLoaded(bool create);
void LoadCorrectionList(OverlayList<CorrectionRecord>& list);
bool CreateCorrectionFile();
void ClearCorrectionList();

// The new correction's id, or 0 (kind not 1 to 3, no style name, a label text longer than the
// blob can hold, store not available, write failed). The label is used for points only.
std::int32_t AddCorrection(std::uint8_t kind, const std::string& styleName, const PointLabelStyle* label);
bool SaveCorrectionGeometry(std::int32_t id, const std::vector<Tavrik::IntPoint>& vertices);
// The caller has loaded the store and paused the render thread.
bool SetCorrectionMinScale(const std::set<std::int32_t>& ids, std::int32_t minScale);
// Every selected correction must be of the kind; the label is used for one point only.
bool RestyleCorrections(const std::set<std::int32_t>& ids, std::uint8_t kind, const std::string& styleName,
                        const PointLabelStyle* label);
// The caller has loaded the store and paused the render thread; RegroupCorrections follows.
bool SetCorrectionGroup(const std::set<std::int32_t>& ids, const std::string& group);
// The caller has loaded the store and paused the render thread.
bool DeleteCorrections(const std::set<std::int32_t>& ids);
// The caller has loaded the store and paused the render thread.
bool MoveCorrection(std::int32_t id, int direction);
// Rebuilds the header rows: per group in byte order its header and corrections, then "未分组".
void RegroupCorrections();
bool ResetCorrectionStore();
CorrectionRecord* GetCorrectionAt(int index);

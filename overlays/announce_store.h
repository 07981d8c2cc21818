// The user's notices, kept in the workspace file "announce.lst" and in g_announceRecords: name
// in Name, kind in PRIM, vertices in GEOM, the notice's text in Json (plain text, not JSON).
// Every operation runs on the UI thread and follows the write rule of overlay_store.h.
#pragma once

#include "overlays/overlay_records.h"
#include "overlays/overlay_store.h"

#include <set>

inline constexpr char kAnnounceFileName[] = "announce.lst";

extern OverlayList<AnnounceRecord> g_announceRecords;

bool EnsureAnnounceListLoaded(bool create);
void LoadAnnounceList(OverlayList<AnnounceRecord>& list);
bool CreateAnnounceFile();
void ClearAnnounceList();

// The new notice's id, or 0 (kind not 1 to 3, store not available, write failed).
std::int32_t AddAnnounce(std::uint8_t kind, const std::string& name, const std::string& content);
// Every notice of the set, all of the given kind, gets the name and the text.
bool UpdateAnnounceText(const std::set<std::int32_t>& ids, std::int32_t kind, const std::string& name,
                        const std::string& content);
// Whether a notice other than those of editedIds bears the name, ASCII letters compared
// upper-cased. Editing notices passes their ids, so that keeping their own name is no clash.
bool IsAnnounceNameTaken(const std::u16string& name, const std::set<std::int32_t>& editedIds = {});
// The caller has loaded the store and paused the render thread.
bool DeleteAnnounces(const std::set<std::int32_t>& ids);
bool SaveAnnounceGeometry(std::int32_t id, const std::vector<Tavrik::IntPoint>& vertices);
// The write step of SaveAnnounceGeometry, for callers that hold the pause bracket themselves.
bool WriteAnnounceGeometry(std::int32_t id, const std::vector<Tavrik::IntPoint>& vertices);
// The caller has loaded the store and paused the render thread.
bool MoveAnnounce(std::int32_t id, int direction);
bool ResetAnnounceStore();
AnnounceRecord* FindAnnounceById(std::int32_t id);

// The notice store.
#include "overlays/announce_store.h"

#include "core/code_page.h"
#include "overlays/vertex_blob.h"

OverlayList<AnnounceRecord> g_announceRecords;

void LoadAnnounceList(OverlayList<AnnounceRecord>& list)
{
    LoadOverlayList<AnnounceRecord>(kAnnounceFileName, list, [](const OverlayRow& row) {
        auto record = std::make_unique<AnnounceRecord>();
        record->id = row.id;
        record->orderNumber = row.orderNumber;
        record->kind = static_cast<std::uint8_t>(row.prim);
        record->name = row.name;
        record->content = row.json;
        record->lastModified = row.last;
        record->vertices = VerticesFromBlob(row.geom.data(), row.geom.size());
        record->bounds = Tavrik::BoundingRect(record->vertices);
        return record;
    });
}

bool EnsureAnnounceListLoaded(bool create)
{
    return EnsureOverlayLoaded(kAnnounceFileName, g_announceRecords, create, &LoadAnnounceList);
}

bool CreateAnnounceFile() { return CreateOverlayFile(kAnnounceFileName); }

void ClearAnnounceList()
{
    OverlayPause pause;
    g_announceRecords.Clear();
}

std::int32_t AddAnnounce(std::uint8_t kind, const std::string& name, const std::string& content)
{
    if (kind < kKindPoint || kind > kKindArea || !EnsureAnnounceListLoaded(true)) return 0;
    OverlayPause pause;
    OverlayWrite write(kAnnounceFileName);
    auto record = std::make_unique<AnnounceRecord>();
    record->orderNumber = NextOrderNumber(g_announceRecords);
    record->kind = kind;
    record->name = name;
    record->content = content;
    record->lastModified = OverlayNow();
    const bool written = write.BeginInsert() && write.SetInt("OrderNumber", record->orderNumber) &&
                         write.SetText("Name", name) && write.SetText("Json", content) && write.SetInt("PRIM", kind) &&
                         write.SetInt64("Last", record->lastModified) && write.WriteRow(0, &record->id);
    if (!written || !write.Commit()) return 0;
    const std::int32_t id = record->id;
    g_announceRecords.Append(std::move(record));
    return id;
}

bool UpdateAnnounceText(const std::set<std::int32_t>& ids, std::int32_t kind, const std::string& name,
                        const std::string& content)
{
    if (!EnsureAnnounceListLoaded(false)) return false;
    OverlayPause pause;
    OverlayWrite write(kAnnounceFileName);
    const std::int64_t now = OverlayNow();
    for (std::int32_t id : ids) {
        const AnnounceRecord* notice = g_announceRecords.Find(id);
        if (notice == nullptr || notice->kind != kind) return false;
        const bool written = write.BeginUpdate(id) && write.SetText("Name", name) && write.SetText("Json", content) &&
                             write.SetInt64("Last", now) && write.WriteRow(id);
        if (!written) return false;
    }
    if (!write.Commit()) return false;
    for (std::int32_t id : ids) {
        AnnounceRecord* notice = g_announceRecords.Find(id);
        notice->name = name;
        notice->content = content;
        notice->lastModified = now;
    }
    return true;
}

bool IsAnnounceNameTaken(const std::u16string& name, const std::set<std::int32_t>& editedIds)
{
    const std::u16string wanted = UpperAsciiName(name);
    for (const auto& notice : g_announceRecords.records)
        if (!editedIds.contains(notice->id) && UpperAsciiName(Tavrik::FromUtf8(notice->name)) == wanted) return true;
    return false;
}

bool DeleteAnnounces(const std::set<std::int32_t>& ids) { return DeleteOverlayRecords(kAnnounceFileName, g_announceRecords, ids); }

bool SaveAnnounceGeometry(std::int32_t id, const std::vector<Tavrik::IntPoint>& vertices)
{
    if (!EnsureAnnounceListLoaded(false)) return false;
    OverlayPause pause;
    return WriteAnnounceGeometry(id, vertices);
}

bool WriteAnnounceGeometry(std::int32_t id, const std::vector<Tavrik::IntPoint>& vertices)
{
    OverlayWrite write(kAnnounceFileName);
    AnnounceRecord* notice = g_announceRecords.Find(id);
    if (notice == nullptr) return false;
    const std::int64_t now = OverlayNow();
    const std::vector<std::uint8_t> blob = VerticesToBlob(vertices);
    const bool written =
        write.BeginUpdate(id) && write.SetInt64("Last", now) && write.SetBlob("GEOM", blob) && write.WriteRow(id);
    if (!written || !write.Commit()) return false;
    notice->lastModified = now;
    notice->vertices = vertices;
    notice->bounds = Tavrik::BoundingRect(vertices);
    return true;
}

bool MoveAnnounce(std::int32_t id, int direction)
{
    // Moving up, only notices numbered 0 or above are candidates.
    return MoveOverlayRecord<AnnounceRecord>(kAnnounceFileName, g_announceRecords, id, direction,
                                             [direction](const AnnounceRecord& n) { return direction != 0 || n.orderNumber >= 0; });
}

bool ResetAnnounceStore() { return ResetOverlayStore(kAnnounceFileName, g_announceRecords); }

AnnounceRecord* FindAnnounceById(std::int32_t id) { return g_announceRecords.Find(id); }

// The route store.
#include "overlays/route_store.h"

#include "core/code_page.h"
#include "overlays/route_legs.h"
#include "overlays/vertex_blob.h"

// Holds the route list in memory and keeps it in step with its workspace file. Adding, renaming
// and saving geometry share one order: the row is written and committed first, and only then does
// the record in g_routeRecords change, so a failed write leaves the list as it was. A new route
// starts with a name and an order number only; its way points and legs follow through
// SaveRouteGeometry. Name lookups compare keys with ASCII letters upper-cased, and the first route
// in the list wins.
OverlayList<RouteRecord> g_routeRecords;

namespace {

// The columns a change of way points writes: the time, the way points and their legs.
bool SetGeometryColumns(OverlayWrite& write, std::int64_t now, const std::vector<Tavrik::IntPoint>& vertices,
                        const nlohmann::json& legs)
{
    // Belongs between BeginUpdate and WriteRow. The first column that fails ends the chain, and
    // the caller then neither writes the row nor commits.
    return write.SetInt64("Last", now) && write.SetBlob("GEOM", VerticesToBlob(vertices)) &&
           write.SetText("Json", CompactLegText(legs));
}

void AdoptGeometry(RouteRecord& route, std::int64_t now, std::vector<Tavrik::IntPoint> vertices, nlohmann::json legs)
{
    route.lastModified = now;
    // Computed before the move below, which takes the points out of vertices.
    route.box = Tavrik::BoundingRect(vertices);
    route.vertices = std::move(vertices);
    route.legs = std::move(legs);
}

}  // namespace

void LoadRouteList(OverlayList<RouteRecord>& list)
{
    LoadOverlayList<RouteRecord>(kRouteFileName, list, [](const OverlayRow& row) {
        auto record = std::make_unique<RouteRecord>();
        record->id = row.id;
        record->orderNumber = row.orderNumber;
        record->name = row.name;
        record->lastModified = row.last;
        record->vertices = VerticesFromBlob(row.geom.data(), row.geom.size());
        // The box is derived from the way points on loading, as it is after each save.
        record->box = Tavrik::BoundingRect(record->vertices);
        // Empty or damaged text gives null legs, and nothing is fitted to the way points here, so
        // readers must accept null or a short array, as ReadLeg does.
        record->legs = ParseStoredLegs(row.json);
        return record;
    });
}

bool EnsureRouteListLoaded(bool create) { return EnsureOverlayLoaded(kRouteFileName, g_routeRecords, create, &LoadRouteList); }

bool CreateRouteFile() { return CreateOverlayFile(kRouteFileName); }

void ClearRouteList()
{
    OverlayPause pause;
    g_routeRecords.Clear();
}

std::int32_t AddRoute(const std::string& name)
{
    // An empty name is refused before the store is touched, so it never causes the store to be
    // created.
    if (name.empty() || !EnsureRouteListLoaded(true)) return 0;
    OverlayPause pause;
    OverlayWrite write(kRouteFileName);
    auto record = std::make_unique<RouteRecord>();
    record->orderNumber = NextOrderNumber(g_routeRecords);
    record->name = name;
    record->lastModified = OverlayNow();
    // WriteRow puts the new row's id into the record. GEOM and Json are not set here.
    const bool written = write.BeginInsert() && write.SetInt("OrderNumber", record->orderNumber) &&
                         write.SetText("Name", name) && write.SetInt64("Last", record->lastModified) &&
                         write.WriteRow(0, &record->id);
    if (!written || !write.Commit()) return 0;
    // Read before the move, after which record is null.
    const std::int32_t id = record->id;
    g_routeRecords.Append(std::move(record));
    return id;
}

bool RenameRoute(std::int32_t id, const std::string& name)
{
    RouteRecord* route = g_routeRecords.Find(id);
    OverlayWrite write(kRouteFileName);
    if (route == nullptr) return false;
    const std::int64_t now = OverlayNow();
    const bool written = write.BeginUpdate(id) && write.SetText("Name", name) && write.SetInt64("Last", now) &&
                         write.WriteRow(id);
    // The record keeps its old name and time unless the commit succeeds.
    if (!written || !write.Commit()) return false;
    route->name = name;
    route->lastModified = now;
    return true;
}

namespace {

// Both sides of a comparison go through this key: "Route a1" and "ROUTE A1" meet, while letters
// outside ASCII must match exactly.
std::u16string NameKey(const std::string& name) { return UpperAsciiName(Tavrik::FromUtf8(name)); }

}  // namespace

std::int32_t FindRouteByName(std::u16string& name)
{
    name = UpperAsciiName(name);
    for (const auto& route : g_routeRecords.records)
        if (NameKey(route->name) == name) return route->id;
    // Not 0, which AddRoute returns on failure: the import adds a route on a negative id and
    // counts a drop on 0.
    return -1;
}

RouteNameIndex::RouteNameIndex()
{
    // A snapshot of the list as it stands, so the store must be loaded first; later renames and
    // deletes do not reach it.
    for (const auto& route : g_routeRecords.records) Added(route->id, route->name);
}

std::int32_t RouteNameIndex::Find(const std::string& name) const
{
    const auto it = ids_.find(NameKey(name));
    return it == ids_.end() ? -1 : it->second;
}

void RouteNameIndex::Added(std::int32_t id, const std::string& name)
{
    // The first route of a name stays the one found, as in the list.
    ids_.emplace(NameKey(name), id);
}

bool DeleteRoutes(const std::set<std::int32_t>& ids) { return DeleteOverlayRecords(kRouteFileName, g_routeRecords, ids); }

namespace {

// Writes the way points and the legs fitted to them; on success the route takes both, and
// `fittedBack`, when given, a copy of the legs.
bool SaveGeometry(std::int32_t id, const std::vector<Tavrik::IntPoint>& vertices, nlohmann::json legs,
                  nlohmann::json* fittedBack)
{
    // Loads without asking for the store to be created, and comes before Find, which searches the
    // loaded list.
    if (!EnsureRouteListLoaded(false)) return false;
    OverlayPause pause;
    RouteRecord* route = g_routeRecords.Find(id);
    OverlayWrite write(kRouteFileName);
    if (route == nullptr) return false;
    // Fitted before writing, so file and memory get the same array: 3 way points with 1 leg gain 2
    // default legs, 2 way points with 5 legs lose the last 3.
    FitLegs(legs, vertices.size(), StoredDefaultLeg());
    const std::int64_t now = OverlayNow();
    const bool written = write.BeginUpdate(id) && SetGeometryColumns(write, now, vertices, legs) && write.WriteRow(id);
    if (!written || !write.Commit()) return false;
    // Copied after the commit, so a failed save leaves the caller's legs alone, and before the
    // move below empties them.
    if (fittedBack != nullptr) *fittedBack = legs;
    AdoptGeometry(*route, now, vertices, std::move(legs));
    return true;
}

}  // namespace

bool SaveRouteGeometry(std::int32_t id, const std::vector<Tavrik::IntPoint>& vertices, nlohmann::json& legs)
{
    return SaveGeometry(id, vertices, legs, &legs);
}

bool SaveRouteGeometry(std::int32_t id, const std::vector<Tavrik::IntPoint>& vertices, nlohmann::json&& legs)
{
    // The caller's array is given up even when the save fails.
    return SaveGeometry(id, vertices, std::move(legs), nullptr);
}

RouteRecord* GetRouteAt(int index) { return g_routeRecords.At(index); }

bool MoveRoute(std::int32_t id, int direction)
{
    return MoveOverlayRecord<RouteRecord>(kRouteFileName, g_routeRecords, id, direction,
                                          [](const RouteRecord&) { return true; });
}

bool ResetRouteStore() { return ResetOverlayStore(kRouteFileName, g_routeRecords); }

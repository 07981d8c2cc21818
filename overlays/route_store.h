// The user's routes, kept in the workspace file "route.lst" and in g_routeRecords. Name in
// column Name, way points in GEOM, leg array as compact JSON in Json (one leg per way point).
// Every operation runs on the UI thread and follows the write rule of overlay_store.h.
#pragma once

#include "overlays/overlay_records.h"
#include "overlays/overlay_store.h"

#include <set>
#include <string>
#include <unordered_map>

inline constexpr char kRouteFileName[] = "route.lst";

extern OverlayList<RouteRecord> g_routeRecords;

bool EnsureRouteListLoaded(bool create);
void LoadRouteList(OverlayList<RouteRecord>& list);
bool CreateRouteFile();
void ClearRouteList();

// The new route's id, or 0 (empty name, store not available, write failed).
std::int32_t AddRoute(const std::string& name);
// The caller has loaded the store and paused the render thread.
bool RenameRoute(std::int32_t id, const std::string& name);
// The id of the first route whose name equals name with ASCII letters upper-cased, or -1; name
// is left upper-cased.
std::int32_t FindRouteByName(std::u16string& name);

// The routes by name as FindRouteByName finds them, for an operation that looks up a name for
// every route it adds (an import): FindRouteByName walks the whole list, which over thousands of
// routes took longer than storing them. Made from the list once; told of each route added since.
class RouteNameIndex {
public:
    RouteNameIndex();
    // The id of the first route of that name, or -1.
    std::int32_t Find(const std::string& name) const;
    void Added(std::int32_t id, const std::string& name);

private:
    std::unordered_map<std::u16string, std::int32_t> ids_;
};
// The caller has loaded the store and paused the render thread.
bool DeleteRoutes(const std::set<std::int32_t>& ids);
// Replaces the way points; legs is first fitted to exactly one leg per way point (the store's
// default leg, StoredDefaultLeg, appended for each way point without one, surplus legs dropped)
// and the caller keeps the fitted array.
bool SaveRouteGeometry(std::int32_t id, const std::vector<Tavrik::IntPoint>& vertices, nlohmann::json& legs);
// The same for a caller that keeps no legs (an import): they are fitted and moved into the route,
// where the form above copies them twice (a route of thousands of legs is thousands of objects).
bool SaveRouteGeometry(std::int32_t id, const std::vector<Tavrik::IntPoint>& vertices, nlohmann::json&& legs);
RouteRecord* GetRouteAt(int index);
// The caller has loaded the store and paused the render thread.
bool MoveRoute(std::int32_t id, int direction);
// Run inside the pause bracket by the routes module.
bool ResetRouteStore();

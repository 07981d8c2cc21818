#include "tools/standin_server/cs_list_service.h"

#include "auxdata/epsg_table.h"
#include "tools/standin_server/reply_faults.h"

#include <nlohmann/json.hpp>

namespace Tavrik::Standin {

namespace {

constexpr char kListPath[] = "/proj4/proj4.json";

// A run of EPSG codes for consecutive zones: the n-th code is named by the prefix, the zone
// text of n and the suffix.
struct ZoneRun {
    int firstCode;
    int count;
    const char* prefix;
    int firstZone;  // the first zone number or central meridian
    int zoneStep;
    const char* suffix;
};

constexpr ZoneRun kZoneRuns[] = {
    {4534, 21, "CGCS2000 / 3度带 高斯-克吕格 中央经线 ", 75, 3, "E"},
    {4513, 21, "CGCS2000 / 3度带 高斯-克吕格 第", 25, 1, "带"},
    {4502, 11, "CGCS2000 / 6度带 高斯-克吕格 中央经线 ", 75, 6, "E"},
    {4491, 11, "CGCS2000 / 6度带 高斯-克吕格 第", 13, 1, "带"},
    {2422, 21, "北京54 / 3度带 高斯-克吕格 中央经线 ", 75, 3, "E"},
    {2401, 21, "北京54 / 3度带 高斯-克吕格 第", 25, 1, "带"},
    {21453, 11, "北京54 / 6度带 高斯-克吕格 中央经线 ", 75, 6, "E"},
    {21413, 11, "北京54 / 6度带 高斯-克吕格 第", 13, 1, "带"},
    {32601, 60, "WGS 84 / UTM 北半球 第", 1, 1, "带"},
    {32701, 60, "WGS 84 / UTM 南半球 第", 1, 1, "带"},
};

struct NamedSystem {
    int code;
    const char* name;
};

constexpr NamedSystem kWorldSystems[] = {
    {4326, "WGS 84 经纬度"},
    {4490, "CGCS2000 经纬度"},
    {4214, "北京54 经纬度"},
    {4610, "西安80 经纬度"},
    {3857, "Web 墨卡托 (球体)"},
    {3395, "墨卡托 (WGS 84 椭球)"},
};

void Append(nlohmann::json& list, const std::string& name, int code) {
    const std::string definition = EpsgToProj4(code);
    if (!definition.empty()) list.push_back({{"name", name}, {"proj4", definition}});
}

}  // namespace

std::string CoordinateSystemListDocument() {
    nlohmann::json list = nlohmann::json::array();
    for (const NamedSystem& system : kWorldSystems) Append(list, system.name, system.code);
    for (const ZoneRun& run : kZoneRuns)
        for (int n = 0; n < run.count; ++n)
            Append(list, run.prefix + std::to_string(run.firstZone + n * run.zoneStep) + run.suffix, run.firstCode + n);
    return list.dump();
}

void AddCoordinateSystemListRoute(httplib::Server& server, ArmedFaults& faults) {
    server.Get(kListPath, [&faults](const httplib::Request& request, httplib::Response& response) {
        const std::string fault = faults.Take(kListPath);
        if (fault == "error-page") {
            response.status = 500;
            response.set_content("<html><body>500 Internal Server Error</body></html>", "text/html");
            return;
        }
        std::string body = fault == "not-a-list" ? std::string(R"({"error":"not found"})") : CoordinateSystemListDocument();
        SendBody(WithFault(request, fault), response, std::move(body), "application/json");
    });
}

}  // namespace Tavrik::Standin

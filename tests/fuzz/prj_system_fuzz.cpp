// The ".prj" a shapefile brings, as the import dialog reads it to choose the source system: any
// text goes to PROJ and is compared with a small list of systems; nothing may crash or hang.
#include "auxdata/coordinate_system_list.h"
#include "auxdata/prj_system.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Tavrik::CoordinateSystemList list = [] {
        Tavrik::CoordinateSystemList systems;
        Tavrik::ReadCoordinateSystemList(
            R"([{"name":"WGS 84","proj4":"+proj=longlat +datum=WGS84 +no_defs"},)"
            R"({"name":"GK 120E","proj4":"+proj=tmerc +lat_0=0 +lon_0=120 +k=1 +x_0=500000 +y_0=0 +ellps=GRS80 +units=m +no_defs"},)"
            R"({"name":"broken","proj4":"+proj=nonsense"}])",
            systems);
        return systems;
    }();
    if (size > Tavrik::kMaxPrjBytes) return 0;
    Tavrik::ListedSystemOf(std::string_view(reinterpret_cast<const char*>(data), size), list);
    return 0;
}

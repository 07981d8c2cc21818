// Identified objects as corrections; see identify_convert.h.
#include "editing/identify_convert.h"

std::vector<std::vector<Tavrik::IntPoint>> CorrectionVertexLists(const IdentifyHit& hit)
{
    const Tavrik::GeometryI& geometry = hit.geometry.Get();
    const Tavrik::IntPoint* points = geometry.Points();
    const std::int32_t count = geometry.PointCount();
    if (hit.kind == 1) return {{count > 0 ? points[0] : Tavrik::IntPoint{0, 0}}};
    if (hit.kind != 2 && hit.kind != 3) return {};
    // Part sizes are kept only for two or more parts; one part is the whole list.
    std::vector<std::int32_t> sizes;
    if (geometry.PartCount() >= 2) {
        sizes.assign(geometry.PartSizes(), geometry.PartSizes() + geometry.PartCount());
    } else {
        sizes.push_back(count);
    }
    std::vector<std::vector<Tavrik::IntPoint>> lists;
    std::int32_t start = 0;
    for (const std::int32_t size : sizes) {
        if (size <= 0 || start + size > count) break;
        lists.emplace_back(points + start, points + start + size);
        start += size;
        if (hit.kind == 3) break;
    }
    return lists;
}

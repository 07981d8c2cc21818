/*
 * Paints a route's row with the shared PaintOverlayRow, looking its record up by index at each
 * paint.
 */
#include "app/panel/route_list.h"

namespace Tavrik {

void CRouteModel::PaintRow(std::uint32_t index, uiView& cell, Canvas& canvas)
{
    const RouteRecord* record = records_.At(static_cast<int>(index));
    // An index without a record paints nothing.
    if (record == nullptr) return;
    PaintOverlayRow(list_, cell, canvas, IsSelected(static_cast<std::int32_t>(index)), record->id, record->name,
                    record->lastModified);
}

}  // namespace Tavrik

// The projection of the charts, for the view operations that set a display scale: the chart
// library's once the engine has installed it, WGS-84 Mercator before.
#pragma once

#include "core/mercator_projection.h"

namespace Tavrik {

const MercatorProjection& GetProjection() noexcept;
// Installs the projection (not owned; null for the WGS-84 default). UI thread.
void SetChartProjection(const MercatorProjection* projection) noexcept;

}  // namespace Tavrik

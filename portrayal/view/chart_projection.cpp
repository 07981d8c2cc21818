// The installed chart projection.
#include "portrayal/view/chart_projection.h"

namespace Tavrik {
namespace {

// Hands out a borrowed projection, so an installed one must stay alive until another, or null,
// takes its place.
const MercatorProjection* installed = nullptr;

}  // namespace

const MercatorProjection& GetProjection() noexcept {
    return installed != nullptr ? *installed : MercatorProjection::DefaultInstance();
}

void SetChartProjection(const MercatorProjection* projection) noexcept { installed = projection; }

}  // namespace Tavrik

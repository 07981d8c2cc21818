// World metres to fixed hundredths of a metre, one value at a time.
#include "portrayal/world_coordinates.h"

#include "core/view_transform.h"

namespace Tavrik {

std::int32_t WorldToFixed(double metres) noexcept { return WorldToFixed(metres, 0.0).x; }

}  // namespace Tavrik

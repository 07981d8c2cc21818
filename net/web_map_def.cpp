/*
 * Restores source definitions to defaults and spells tile keys as text.
 */
#include "net/web_map_def.h"

namespace Tavrik {

void WebMapDef::Reset() {
    *this = WebMapDef{};
}

// The 8-bit zoom prints as a number: 3, 5, 2 give "3/5/2".
std::string TileKey::CacheKeyText() const {
    return std::to_string(zoom) + '/' + std::to_string(x) + '/' + std::to_string(y);
}

}  // namespace Tavrik

// Lookup of the resources that the build embedded into the program.
#include "platform/resources.h"

namespace Tavrik {

std::span<const std::uint8_t> FindResource(std::string_view name, std::string_view type) {
    if (type != "TAVRIK_RES") return {};
    for (const detail::EmbeddedResource* r = detail::kEmbeddedResources; r->name != nullptr; ++r) {
        if (name == r->name) return {r->begin, static_cast<std::size_t>(r->end - r->begin)};
    }
    return {};
}

}  // namespace Tavrik

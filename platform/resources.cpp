// Lookup of the resources that the build embedded into the program.
#include "platform/resources.h"

namespace Tavrik {

namespace {

std::span<const std::uint8_t> FindIn(const detail::EmbeddedResource* table, std::string_view name,
                                     std::string_view type) {
    // The test of r itself covers a weak table that was not linked, whose address is null; the
    // test of its name stops at the end entry.
    for (const detail::EmbeddedResource* r = table; r != nullptr && r->name != nullptr; ++r) {
        if (name == r->name && type == r->type) return {r->begin, static_cast<std::size_t>(r->end - r->begin)};
    }
    return {};
}

}  // namespace

std::span<const std::uint8_t> FindResource(std::string_view name, std::string_view type) {
    const std::span<const std::uint8_t> found = FindIn(detail::kEmbeddedResources, name, type);
    // The first table wins for a name in both; an entry of zero bytes there counts as not found.
    return !found.empty() ? found : FindIn(detail::kEngineBuiltResources, name, type);
}

}  // namespace Tavrik

// Resource images decoded on first use.
#include "ui/toolkit/image_cache.h"

#include <string>

#include "platform/resources.h"

namespace Tavrik {

// The cache owns the image; callers must not delete it. Null means a type that is not ASCII, a
// resource not found or data that does not decode. Failures are not stored, so the next call tries
// again.
Image* ImageCache::Get(std::int32_t id, std::u16string_view type)
{
    if (const auto it = images_.find(id); it != images_.end()) {
        return it->second.get();
    }
    std::string typeName;
    for (const char16_t unit : type) {
        if (unit > 0x7F) {
            return nullptr;  // resource types are ASCII names
        }
        typeName.push_back(static_cast<char>(unit));
    }
    // Only the low 16 bits name the resource: 65537 looks up "1".
    const std::span<const std::uint8_t> bytes = FindResource(std::to_string(id & 0xFFFF), typeName);
    if (bytes.empty()) {
        return nullptr;
    }
    auto image = std::make_unique<Image>();
    if (!image->LoadFromMemory(bytes.data(), bytes.size())) {
        return nullptr;
    }
    // The map holds pointers, so an image's address stays the same when later entries are added.
    return images_.emplace(id, std::move(image)).first->second.get();
}

}  // namespace Tavrik

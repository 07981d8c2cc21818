// Images among the program's resources, decoded once per drawing pass.
//
// Painters build a cache for one pass and fetch their icons by resource id (the resource named
// by the id's decimal digits) and type. The cache owns the images it decoded; a missing resource
// or one that does not decode is not remembered, so the next call tries again.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "ui/canvas/image.h"

namespace Tavrik {

class ImageCache {
public:
    // The image of resource `id` (its low 16 bits) of `type`, or null.
    Image* Get(std::int32_t id, std::u16string_view type);

private:
    std::unordered_map<std::int32_t, std::unique_ptr<Image>> images_;
};

}  // namespace Tavrik

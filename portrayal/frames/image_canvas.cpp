// Sizing and binding of an off-screen canvas.
#include "portrayal/frames/image_canvas.h"

#include <limits>

namespace Tavrik {

// Resize frees the old bitmap before it makes and binds a new one, so a failed call leaves the
// canvas empty.
ImageCanvas::~ImageCanvas() { Drop(); }

void ImageCanvas::Drop() noexcept {
    // Unbound first, while the bitmap it draws on still exists.
    canvas_.ReleaseTarget();
    image_.Reset();
    valid_ = false;
}

bool ImageCanvas::Resize(std::uint32_t width, std::uint32_t height) {
    Drop();
    // Create takes signed sizes: 2147483648 would turn negative in the cast, so it is refused.
    constexpr auto kLargest = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    if (width == 0 || height == 0 || width > kLargest || height > kLargest ||
        !image_.Create(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height))) {
        return false;
    }
    if (!canvas_.BeginImage(image_)) {
        image_.Reset();
        return false;
    }
    valid_ = true;
    return true;
}

}  // namespace Tavrik

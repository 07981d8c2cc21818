// Comparing rendered images pixel by pixel.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "ui/canvas/canvas_types.h"
#include "ui/canvas/image.h"

namespace Tavrik::testing {

// Whether two images of one size hold the same bytes.
inline bool SamePixels(const Image& a, const Image& b) {
    ImageLock la;
    ImageLock lb;
    // Locking gives access to write; these are only read.
    if (!la.Lock(const_cast<Image*>(&a)) || !lb.Lock(const_cast<Image*>(&b)) || a.Width() != b.Width() ||
        a.Height() != b.Height()) {
        return false;
    }
    const auto rowBytes = static_cast<std::size_t>(a.Width()) * 4;
    for (std::int32_t y = 0; y < a.Height(); ++y) {
        if (std::memcmp(la.Data() + y * la.Stride(), lb.Data() + y * lb.Stride(), rowBytes) != 0) return false;
    }
    return true;
}

// Pixels of two images of one size whose channels differ by more than a rounding step, among
// those `counted` (x, y) accepts when given; -1 when an image cannot be read.
inline std::int32_t DifferentPixels(Image& a, Image& b,
                                    const std::function<bool(std::int32_t, std::int32_t)>& counted = {}) {
    ImageLock la;
    ImageLock lb;
    if (!la.Lock(&a) || !lb.Lock(&b) || a.Width() != b.Width() || a.Height() != b.Height()) return -1;
    std::int32_t count = 0;
    for (std::int32_t y = 0; y < a.Height(); ++y) {
        for (std::int32_t x = 0; x < a.Width(); ++x) {
            if (counted && !counted(x, y)) continue;
            const std::uint8_t* pa = la.Data() + y * la.Stride() + x * 4;
            const std::uint8_t* pb = lb.Data() + y * lb.Stride() + x * 4;
            for (int c = 0; c < 4; ++c) {
                if (std::abs(pa[c] - pb[c]) > 2) {
                    ++count;
                    break;
                }
            }
        }
    }
    return count;
}

// The colour of one pixel; none outside the image.
inline Rgba PixelAt(Image& image, std::int32_t x, std::int32_t y) {
    ImageLock lock;
    if (!lock.Lock(&image) || x < 0 || y < 0 || x >= image.Width() || y >= image.Height()) {
        return {};
    }
    const std::uint8_t* p = lock.Data() + static_cast<std::size_t>(y) * lock.Stride() + static_cast<std::size_t>(x) * 4;
    return Rgba{p[2], p[1], p[0], p[3]};
}

}  // namespace Tavrik::testing

// Comparing rendered images pixel by pixel.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>

#include "ui/canvas/image.h"

namespace Tavrik::testing {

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

}  // namespace Tavrik::testing

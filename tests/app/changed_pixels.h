// Comparing two grabs of the window.
#pragma once

#include <QImage>

#include <cstdlib>

namespace Tavrik::test {

// Pixels that differ between two grabs of the same size, in any channel by more than a little.
inline int ChangedPixels(const QImage& before, const QImage& after)
{
    int changed = 0;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            const QRgb a = before.pixel(x, y);
            const QRgb b = after.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 30)
                ++changed;
        }
    }
    return changed;
}

}  // namespace Tavrik::test

// The screen's size in the chart window's pixels; see screen_pixels.h.
#include "app/dialogs/screen_pixels.h"

#include <QGuiApplication>
#include <QScreen>

namespace Tavrik {

namespace {

// Without a screen the pixel size is computed over the most common desktop size.
constexpr int kFallbackWidth = 1920;
constexpr int kFallbackHeight = 1080;

}  // namespace

void ScreenLogicalPixels(int& width, int& height)
{
    width = kFallbackWidth;
    height = kFallbackHeight;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        width = screen->size().width();
        height = screen->size().height();
    }
}

}  // namespace Tavrik

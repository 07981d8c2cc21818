// Plain value types of the drawing layer: colours as four bytes R, G, B, A, and float points and
// rectangles in device-independent pixels (96 per inch).
#pragma once

#include <cstdint>

namespace Tavrik {

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct PointF {
    float x = 0;
    float y = 0;

    friend bool operator==(const PointF&, const PointF&) = default;
};

// Left and top inclusive, right and bottom exclusive, as the drawing calls take them.
struct RectF {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    float Width() const noexcept { return right - left; }
    float Height() const noexcept { return bottom - top; }
    friend bool operator==(const RectF&, const RectF&) = default;
};

// A pixel rectangle of an image: left and top inclusive, right and bottom exclusive.
struct PixelRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

}  // namespace Tavrik

// An off-screen bitmap together with a canvas bound to it: the frame images of a map view, the
// render thread's tile canvas and the UI's scratch canvas for measuring text.
//
// The image and the canvas are owned here and live as long as this object; resizing makes a new
// bitmap and loses the old content. Drawing is bracketed by BeginDraw and EndDraw on the canvas.
#pragma once

#include <cstdint>

#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace Tavrik {

class ImageCanvas {
public:
    // The edge of the scratch canvas that text measuring draws on.
    static constexpr std::uint32_t kScratchEdge = 256;

    // Empty: not valid until Resize succeeds.
    ImageCanvas() = default;
    // A square canvas of `edge` pixels; not valid when it cannot be made.
    explicit ImageCanvas(std::uint32_t edge) { Resize(edge, edge); }
    ~ImageCanvas();
    ImageCanvas(const ImageCanvas&) = delete;
    ImageCanvas& operator=(const ImageCanvas&) = delete;

    // A new, transparent bitmap of the size with the canvas bound to it. False, leaving the
    // canvas not valid, for a zero size or when the bitmap cannot be made.
    bool Resize(std::uint32_t width, std::uint32_t height);

    // Frees the bitmap and the canvas's drawing objects; not valid afterwards.
    void Release() noexcept { Drop(); }

    bool IsValid() const noexcept { return valid_; }
    std::int32_t Width() const noexcept { return image_.Width(); }
    std::int32_t Height() const noexcept { return image_.Height(); }
    Image& GetImage() noexcept { return image_; }
    const Image& GetImage() const noexcept { return image_; }
    Canvas& GetCanvas() noexcept { return canvas_; }

private:
    void Drop() noexcept;

    bool valid_ = false;
    Image image_;
    Canvas canvas_;
};

}  // namespace Tavrik

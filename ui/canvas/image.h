// Bitmaps of the drawing layer.
//
// `Image` is a 32-bit premultiplied bitmap: in memory each pixel is the bytes B, G, R, A, rows
// top to bottom at `ImageLock::Stride` bytes. It is drawn into by binding a canvas to it, filled
// by decoding an encoded image (PNG, JPEG and the other formats the image plug-ins read) or
// written pixel by pixel through an `ImageLock`. An image owns its pixels; it is used by one
// thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ui/canvas/canvas_types.h"

namespace Tavrik {

class ImageBase {
public:
    ImageBase() = default;
    virtual ~ImageBase() = default;
    ImageBase(const ImageBase&) = delete;
    ImageBase& operator=(const ImageBase&) = delete;

    // Back to the empty image: kind, width and height 0.
    virtual void Reset();

    // 1 for an image with a bitmap, 0 for an empty one.
    std::int32_t Kind() const noexcept { return kind_; }
    std::int32_t Width() const noexcept { return width_; }
    std::int32_t Height() const noexcept { return height_; }

protected:
    std::int32_t kind_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

class Image : public ImageBase {
public:
    Image();
    ~Image() override;

    // Releases the bitmap; the image is empty afterwards.
    void Reset() override;

    // A bitmap of width × height pixels. False (changing nothing) when either is 0 or less or
    // the memory cannot be had; true without change when the image already has that size. The
    // pixels of a new bitmap are transparent black.
    bool Create(std::int32_t width, std::int32_t height);
    // Decodes the first frame of an encoded image. False when no codec reads the bytes, leaving
    // the image unchanged.
    bool LoadFromMemory(const std::uint8_t* bytes, std::size_t count);

    bool HasBitmap() const noexcept { return kind_ == 1 && pixels_ != nullptr; }
    // The bytes of its pixels: 4 a pixel, 0 without a bitmap.
    std::size_t BitmapBytes() const noexcept
    {
        return HasBitmap() ? static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4 : 0;
    }

    // Whether every pixel is known to be opaque (alpha 255), as its owner declared or a scan
    // found; canvases then draw it by copying rows. Create, LoadFromMemory, Reset and
    // CopyPixelsFrom forget it; an owner that draws on the image or writes its pixels afterwards
    // declares it again. False for an image without a bitmap.
    bool IsOpaque() const noexcept { return opaque_ && HasBitmap(); }
    void SetOpaque(bool opaque) noexcept { opaque_ = opaque; }
    // Reads every pixel's alpha, records the result as SetOpaque does and returns it.
    bool ScanOpaque();

    // Makes every pixel that of `source`, which has the same size: a plain copy of the rows, on
    // the calling thread, with no blending. False, changing nothing, when the sizes differ or
    // either image is empty. No canvas may be drawing on this image meanwhile.
    bool CopyPixelsFrom(const Image& source);
    // Exchanges the pixels and opacity marks of this image and `other`, of the same size, without
    // copying them. False, changing nothing, when the sizes differ or either image is empty. No
    // canvas may be drawing on either meanwhile; canvases bound to them stay bound to them.
    bool SwapPixels(Image& other) noexcept;
    // Makes this image show `rows` rows of the bitmap of `source` from row `top` on: those pixels
    // themselves, shared and not owned, so that canvases on several threads can draw into one
    // frame, each into rows of its own. False, leaving this image empty, when `source` has no
    // bitmap or the rows are not all inside it. `source` must keep that bitmap (no Create, Reset,
    // SwapPixels or destruction) until this image is reset or made anew.
    bool ShareRowsOf(Image& source, std::int32_t top, std::int32_t rows);

    // Writes the image as PNG (test pictures, contact sheets); false on failure or when empty.
    bool SavePng(const std::string& path) const;

    // The bitmap behind the canvas and the lock; opaque outside the drawing layer.
    struct Pixels;
    Pixels* GetPixels() const noexcept { return pixels_.get(); }

private:
    std::unique_ptr<Pixels> pixels_;
    bool opaque_ = false;
};

// Direct access to an image's pixels, premultiplied B, G, R, A bytes per pixel.
class ImageLock {
public:
    ImageLock() = default;
    ~ImageLock() = default;
    ImageLock(const ImageLock&) = delete;
    ImageLock& operator=(const ImageLock&) = delete;

    // Gives access to all pixels of `image`; false (and no access) for a null image or one
    // without a bitmap. A lock already held is given up first.
    bool Lock(Image* image);
    // Pixel writes are seen by the next draw of the image; kept for callers that make sure of it
    // after writing. False without a lock.
    bool UploadToDevice() const noexcept;
    // The smallest rectangle outside which every pixel equals `color` (compared as R, G, B, A of
    // the premultiplied pixel bytes), right and bottom exclusive; false with (0, 0, 0, 0) when
    // every pixel equals it or there is no lock.
    bool FindContentBounds(Rgba color, PixelRect& bounds) const noexcept;
    // The same within the image's top-left `width` x `height` pixels (at most the image's own).
    bool FindContentBounds(Rgba color, std::int32_t width, std::int32_t height, PixelRect& bounds) const noexcept;

    Image* LockedImage() const noexcept { return image_; }
    std::uint32_t Stride() const noexcept { return stride_; }
    std::uint32_t Size() const noexcept { return size_; }
    std::uint8_t* Data() const noexcept { return data_; }

private:
    Image* image_ = nullptr;
    std::uint32_t stride_ = 0;
    std::uint32_t size_ = 0;
    std::uint8_t* data_ = nullptr;
};

}  // namespace Tavrik

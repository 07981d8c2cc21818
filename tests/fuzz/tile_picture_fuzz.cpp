// Decodes arbitrary bytes as a web-map tile's picture, as a mosaic does with a cached record. A
// picture that decodes has a size, its opacity can be scanned, and the pages its pixels took go
// back with it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ui/canvas/image.h"
#include "ui/canvas/picture_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t lentBefore = Tavrik::PicturePages::LentBytes();
    {
        Tavrik::Image picture;
        if (picture.LoadFromMemory(data, size)) {
            if (picture.Width() <= 0 || picture.Height() <= 0 || !picture.HasBitmap()) std::abort();
            picture.ScanOpaque();
        }
    }
    if (Tavrik::PicturePages::LentBytes() != lentBefore) std::abort();
    return 0;
}

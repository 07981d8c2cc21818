// A canvas drawing into a transparent image, and reading back its pixels as R, G, B, A.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/gui_application.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace Tavrik::testing {

class PixelCanvas {
public:
    PixelCanvas(int width, int height)
    {
        EnsureGuiApplication();
        EXPECT_TRUE(image.Create(width, height));
        EXPECT_TRUE(canvas.BeginImage(image));
        canvas.BeginDraw();
        canvas.Clear(0, 0, 0, 0);
    }

    // Ends the pass (so every pixel is written) and returns the pixel as R, G, B, A.
    Rgba At(int x, int y)
    {
        canvas.EndDraw();
        ImageLock lock;
        EXPECT_TRUE(lock.Lock(&image));
        const std::uint8_t* p = lock.Data() + y * lock.Stride() + x * 4;
        return Rgba{p[2], p[1], p[0], p[3]};
    }
    std::uint8_t AlphaAt(int x, int y) { return At(x, y).a; }
    bool Inked(int x, int y) { return AlphaAt(x, y) > 128; }
    bool Blank(int x, int y) { return AlphaAt(x, y) < 32; }

    // The box of every pixel that is not transparent; (0, 0, 0, 0) when none is.
    PixelRect Ink()
    {
        canvas.EndDraw();
        ImageLock lock;
        EXPECT_TRUE(lock.Lock(&image));
        PixelRect bounds;
        lock.FindContentBounds(Rgba{0, 0, 0, 0}, bounds);
        return bounds;
    }

    void Save(const std::string& name)
    {
        canvas.EndDraw();
        image.SavePng(std::string(TAVRIK_BINARY_DIR) + "/" + name + ".png");
    }

    Image image;
    Canvas canvas;
};

}  // namespace Tavrik::testing

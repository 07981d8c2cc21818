// A map view drawn into an image for the window's layers: 200 × 200 pixels at 1 pixel per metre
// centred on the world origin, 0.2 mm pixels, and a three-colour presentation library (UINFB
// blue, CHBLK black, CHRED red) with its symbol renderer installed as the program's.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/view_transform.h"
#include "editing/hidden_object_display.h"
#include "editing/identify_highlight.h"
#include "portrayal/view/chart.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "presentation/color_table.h"
#include "presentation/display_settings.h"
#include "presentation/presentation_library.h"
#include "tests/support/gui_application.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace Tavrik::test {

class LayerImage {
public:
    LayerImage()
    {
        Tavrik::testing::EnsureGuiApplication();
        Tavrik::ColorTable& colors = library_.GetColorTable();
        for (const char* token : {"UINFB", "CHBLK", "CHRED"}) colors.AddName(token);
        colors.AddPalette(Tavrik::g_displaySettings.colorScheme, {{0, 0, 255, 255}, {0, 0, 0, 255}, {255, 0, 0, 255}});
        previousLibrary_ = Tavrik::g_presentationLibrary;
        Tavrik::g_presentationLibrary = &library_;
        previousRenderer_ = Tavrik::g_symbolRenderer;
        Tavrik::g_symbolRenderer = &renderer_;
        previousPixelSize_ = Tavrik::g_pixelSizeMm;
        Tavrik::g_pixelSizeMm = 0.2f;
        view_.width = 200;
        view_.height = 200;
        view_.Fit({-100, -100, 100, 100}, 1.0);
    }
    ~LayerImage()
    {
        // Nothing a test published reaches the next.
        HiddenObjectDisplaySnapshot().Clear();
        IdentifyHighlightSnapshot().Clear();
        Tavrik::g_pixelSizeMm = previousPixelSize_;
        Tavrik::g_symbolRenderer = previousRenderer_;
        Tavrik::g_presentationLibrary = previousLibrary_;
    }
    // Draws `layer` on a white image and returns the pixel at (x, y) as R, G, B.
    void Draw(Tavrik::TrackingLayer& layer)
    {
        ASSERT_TRUE(image_.Create(200, 200));
        ASSERT_TRUE(canvas_.BeginImage(image_));
        canvas_.BeginDraw();
        canvas_.Clear(255, 255, 255, 255);
        layer.Draw(canvas_, chart_, view_);
        canvas_.EndDraw();
    }
    Tavrik::Rgba Pixel(int x, int y)
    {
        ImageLock lock;
        EXPECT_TRUE(lock.Lock(&image_));
        const std::uint8_t* p = lock.Data() + y * lock.Stride() + x * 4;
        return {p[2], p[1], p[0], p[3]};
    }
    Tavrik::IntPoint Screen(double x, double y) const { return view_.WorldToScreen(x, y); }
    // Writes the image into the build folder, to be looked at.
    void Save(const std::string& name) { image_.SavePng(std::string(TAVRIK_BINARY_DIR) + "/tests/app/" + name + ".png"); }

    Tavrik::PresentationLibrary library_;
    Tavrik::SymbolRenderer renderer_;
    Tavrik::Chart chart_;
    ViewTransform view_;
    Image image_;
    Canvas canvas_;

private:
    Tavrik::PresentationLibrary* previousLibrary_ = nullptr;
    Tavrik::SymbolRenderer* previousRenderer_ = nullptr;
    float previousPixelSize_ = 0;
};

class LayerImageTest : public ::testing::Test, public LayerImage {
protected:
    void SetUp() override { ASSERT_TRUE(renderer_.Refresh()); }
};

inline bool IsColour(const Tavrik::Rgba& pixel, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return pixel.r == r && pixel.g == g && pixel.b == b;
}

}  // namespace Tavrik::test

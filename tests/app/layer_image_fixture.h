// Render layers drawn into an image on the test's own thread with a small presentation library.
#pragma once

#include <gtest/gtest.h>

#include "core/view_transform.h"
#include "editing/hidden_object_display.h"
#include "portrayal/chart.h"
#include "portrayal/pixel_size.h"
#include "portrayal/symbol_renderer.h"
#include "portrayal/tracking_layer.h"
#include "presentation/color_table.h"
#include "presentation/display_settings.h"
#include "presentation/presentation_library.h"
#include "tests/support/gui_application.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace Tavrik::testing {

using Tavrik::Canvas;
using Tavrik::Image;
using Tavrik::ImageLock;

// A 200 × 200 view at 1 pixel per metre centred on the world origin, 0.2 mm pixels, with a
// library of four colours: UINFB blue, CHBLK black, CHRED red, DEPMD pale blue.
class LayerImageTest : public ::testing::Test {
protected:
    LayerImageTest()
    {
        Tavrik::testing::EnsureGuiApplication();
        Tavrik::ColorTable& colors = library_.GetColorTable();
        for (const char* token : {"UINFB", "CHBLK", "CHRED", "DEPMD"}) colors.AddName(token);
        colors.AddPalette(Tavrik::g_displaySettings.colorScheme,
                          {{0, 0, 255, 255}, {0, 0, 0, 255}, {255, 0, 0, 255}, {200, 230, 255, 255}});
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
    ~LayerImageTest() override
    {
        HiddenObjectDisplaySnapshot().Clear();
        Tavrik::g_pixelSizeMm = previousPixelSize_;
        Tavrik::g_symbolRenderer = previousRenderer_;
        Tavrik::g_presentationLibrary = previousLibrary_;
    }
    void SetUp() override { ASSERT_TRUE(renderer_.Refresh()); }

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

}  // namespace Tavrik::testing

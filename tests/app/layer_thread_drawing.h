// Layers drawn on a render thread of the test's own while the test's thread, standing for the UI
// thread, changes what they draw from: the ThreadSanitizer build checks that no frame reads what
// the UI thread writes. A presentation library of the given colours and its symbol renderer are
// the program's for the life of the object.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/view_transform.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "portrayal/view/chart.h"
#include "portrayal/view/tracking_layer.h"
#include "presentation/color_table.h"
#include "presentation/presentation_library.h"
#include "tests/support/gui_application.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace Tavrik::test {

// Makes the layers on the render thread, which alone uses them.
using LayerFactory = std::function<std::vector<std::unique_ptr<TrackingLayer>>()>;

class LayerThreadDrawing {
public:
    // Colour tokens with their colours, in scheme 0; the view shows -1000 .. 1000 m.
    explicit LayerThreadDrawing(const std::vector<std::pair<std::string, PaletteEntry>>& colours)
    {
        Tavrik::testing::EnsureGuiApplication();
        std::vector<PaletteEntry> palette;
        for (const auto& [token, colour] : colours) {
            library_.GetColorTable().AddName(token);
            palette.push_back(colour);
        }
        library_.GetColorTable().AddPalette(0, palette);
        previousLibrary_ = g_presentationLibrary;
        g_presentationLibrary = &library_;
        EXPECT_TRUE(renderer_.Refresh());
        previousRenderer_ = g_symbolRenderer;
        g_symbolRenderer = &renderer_;
        view.width = 200;
        view.height = 200;
        view.Fit({-1000, -1000, 1000, 1000}, 1.0);
    }
    ~LayerThreadDrawing()
    {
        g_symbolRenderer = previousRenderer_;
        g_presentationLibrary = previousLibrary_;
    }

    // Draws the layers frame after frame into a 200 × 200 image while `work` runs, and at least
    // three frames in all.
    void DrawWhile(const LayerFactory& makeLayers, const std::function<void()>& work)
    {
        std::atomic<bool> stop{false};
        std::atomic<int> frames{0};
        std::thread render([&] {
            Image image;
            Canvas canvas;
            if (!image.Create(200, 200) || !canvas.BeginImage(image)) {
                ADD_FAILURE() << "no image to draw into";
                frames = 3;
                return;
            }
            const std::vector<std::unique_ptr<TrackingLayer>> layers = makeLayers();
            while (!stop.load()) {
                canvas.BeginDraw();
                for (const auto& layer : layers) layer->Draw(canvas, chart, view);
                canvas.EndDraw();
                ++frames;
            }
        });
        work();
        while (frames.load() < 3) std::this_thread::yield();
        stop = true;
        render.join();
    }

    Chart chart;
    ViewTransform view;

private:
    PresentationLibrary library_;
    SymbolRenderer renderer_;
    PresentationLibrary* previousLibrary_ = nullptr;
    SymbolRenderer* previousRenderer_ = nullptr;
};

}  // namespace Tavrik::test

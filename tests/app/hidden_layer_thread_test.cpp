// The hidden-object layer and the identify highlight layer drawn on a render thread of their own
// while the UI thread publishes new tables and the identify dialog new highlight rows: each
// frame takes one value of each and the UI thread never changes a value a frame holds. The
// ThreadSanitizer build runs this program.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/layers/hidden_obj_lyr.h"
#include "app/layers/sel_identify_lyr.h"
#include "core/view_transform.h"
#include "editing/hidden_object_display.h"
#include "editing/identify_highlight.h"
#include "portrayal/view/chart.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "presentation/color_table.h"
#include "presentation/presentation_library.h"
#include "tests/support/gui_application.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace {

TEST(HiddenLayerThreads, TheRenderThreadDrawsOneTableWhileTheUiThreadPublishesOthers)
{
    Tavrik::testing::EnsureGuiApplication();
    Tavrik::PresentationLibrary library;
    library.GetColorTable().AddName("UINFB");
    library.GetColorTable().AddPalette(0, {{0, 0, 255, 255}});
    Tavrik::PresentationLibrary* previousLibrary = Tavrik::g_presentationLibrary;
    Tavrik::g_presentationLibrary = &library;
    Tavrik::SymbolRenderer renderer;
    ASSERT_TRUE(renderer.Refresh());
    Tavrik::SymbolRenderer* previousRenderer = Tavrik::g_symbolRenderer;
    Tavrik::g_symbolRenderer = &renderer;
    Tavrik::Chart chart;
    ViewTransform view;
    view.width = 200;
    view.height = 200;
    view.Fit({-1000, -1000, 1000, 1000}, 1.0);

    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread render([&] {
        Tavrik::Image image;
        Tavrik::Canvas canvas;
        if (!image.Create(200, 200) || !canvas.BeginImage(image)) return;
        Tavrik::CHiddenObjLyr hidden;
        Tavrik::CSelIdentifyLyr highlight;
        while (!stop.load()) {
            canvas.BeginDraw();
            hidden.Draw(canvas, chart, view);
            highlight.Draw(canvas, chart, view);
            canvas.EndDraw();
            ++frames;
        }
    });
    for (int i = 0; i < 300; ++i) {
        Tavrik::HiddenObjectTable table;
        for (std::uint32_t k = 0; k < 50; ++k)
            Tavrik::HiddenObjectTable::Entry(table.points, {k, 1, 1}) = {17, i * 10, static_cast<std::int32_t>(k) * 100};
        HiddenObjectDisplaySnapshot().Publish(std::move(table));
        // Rows of each kind, every one in the result the dialog chose.
        std::vector<IdentifyRow> rows(static_cast<std::size_t>(i % 7));
        for (std::size_t k = 0; k < rows.size(); ++k) {
            rows[k].kind = static_cast<std::uint8_t>(k % 3 + 1);
            Tavrik::GeometryI& geometry = rows[k].geometry.Edit();
            for (std::int32_t p = 0; p < 4; ++p) geometry.AppendPoint(i * 3 + p * 200, (p % 2) * 300 - static_cast<std::int32_t>(k) * 50);
            if (rows[k].kind != kIdentifyKindPoint) geometry.AddPart(4);
        }
        IdentifyHighlightSnapshot().Publish({std::move(rows), 0});
    }
    while (frames.load() < 3) std::this_thread::yield();
    stop = true;
    render.join();
    HiddenObjectDisplaySnapshot().Clear();
    IdentifyHighlightSnapshot().Clear();
    Tavrik::g_symbolRenderer = previousRenderer;
    Tavrik::g_presentationLibrary = previousLibrary;
}

}  // namespace

// The edited-object layer while the user drags a vertex of a large correction: one paint of the
// layer alone (a layers-only frame: no chart, no other overlay) per mouse move, for a closed area
// of 10,000 vertices of which a few hundred lie inside a 1200 × 800 view, the rest outside.
#include <benchmark/benchmark.h>

#include <cmath>

#include "app/layers/obj_lyr.h"
#include "core/view_transform.h"
#include "portrayal/view/chart.h"
#include "portrayal/view/pixel_size.h"
#include "presentation/color_table.h"
#include "presentation/display_settings.h"
#include "presentation/presentation_library.h"
#include "tests/support/gui_application.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace {

void BM_DragVertexOf10000VertexArea(benchmark::State& state)
{
    Tavrik::testing::EnsureGuiApplication();
    Tavrik::PresentationLibrary library;
    library.GetColorTable().AddName("CHBLK");
    library.GetColorTable().AddName("CHRED");
    library.GetColorTable().AddPalette(Tavrik::g_displaySettings.colorScheme, {{0, 0, 0, 255}, {255, 0, 0, 255}});
    Tavrik::PresentationLibrary* previous = Tavrik::g_presentationLibrary;
    Tavrik::g_presentationLibrary = &library;

    // A ring of 10,000 vertices, 20 km across, viewed at about 1:20,000 around one part of it.
    GeometryEditState edit;
    edit.active = true;
    edit.kind = 3;
    edit.snapEnabled = false;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        const double angle = 2 * M_PI * i / count;
        edit.vertices.push_back({10000 * std::cos(angle), 10000 * std::sin(angle)});
    }
    ViewTransform view;
    view.width = 1200;
    view.height = 800;
    view.Fit({9000, -1500, 11000, 1500}, 1.0);
    Tavrik::ChartEditInput input;
    input.activeModule = 1;
    input.draggedVertex = 0;
    edit.mode = kEditModeMoving;
    Tavrik::CObjLyr layer(input, edit);
    Tavrik::Chart chart;
    Tavrik::Image image;
    image.Create(view.width, view.height);
    Tavrik::Canvas canvas;
    canvas.BeginImage(image);
    int step = 0;
    for (auto _ : state) {
        // The pointer moves a pixel per event, as a drag does.
        input.mouseX = 600 + step % 50;
        input.mouseY = 400 + step % 30;
        ++step;
        canvas.BeginDraw();
        canvas.Clear(255, 255, 255, 255);
        layer.Draw(canvas, chart, view);
        canvas.EndDraw();
    }
    Tavrik::g_presentationLibrary = previous;
}
BENCHMARK(BM_DragVertexOf10000VertexArea)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

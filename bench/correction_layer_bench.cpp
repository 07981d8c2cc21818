// The correction layer alone (a layers-only frame: no chart, no other overlay) on a 1920 × 1080
// view showing 10,000 corrections of 20 vertices each, half lines and half filled areas with a
// border, every one inside the frame: spread over the whole view, and gathered in a strip of a
// quarter of its height, as about a harbour.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "app/layers/cor_lyr.h"
#include "app/panel/correction_list.h"
#include "core/view_transform.h"
#include "editing/composite_style_list.h"
#include "overlays/correction_store.h"
#include "portrayal/view/chart.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "portrayal/labels/text_style.h"
#include "presentation/color_table.h"
#include "presentation/display_settings.h"
#include "presentation/presentation_library.h"
#include "tests/support/gui_application.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace {

// A closed wobbly ring (areas) or an open zig-zag (lines) of `count` vertices about a centre.
void MakeCorrection(CorrectionRecord& record, std::mt19937& random, std::int32_t cx, std::int32_t cy, int count)
{
    std::uniform_int_distribution<std::int32_t> wobble(-400, 400);
    record.box = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int i = 0; i < count; ++i) {
        const double angle = 2 * M_PI * i / count;
        const std::int32_t radius = 3000 + wobble(random);
        const Tavrik::IntPoint p{cx + static_cast<std::int32_t>(radius * std::cos(angle)),
                                 cy + static_cast<std::int32_t>(radius * std::sin(angle))};
        record.vertices.push_back(p);
        record.box = {std::min(record.box.minX, p.x), std::min(record.box.minY, p.y), std::max(record.box.maxX, p.x),
                      std::max(record.box.maxY, p.y)};
    }
}

void BM_CorrectionLayerFrame(benchmark::State& state)
{
    Tavrik::testing::EnsureGuiApplication();
    Tavrik::PresentationLibrary library;
    Tavrik::ColorTable& colours = library.GetColorTable();
    for (const char* token : {"CHBLK", "CHRED", "CHYLW", "DEPMD"}) colours.AddName(token);
    colours.AddPalette(Tavrik::g_displaySettings.colorScheme,
                       {{0, 0, 0, 255}, {255, 0, 0, 255}, {255, 230, 0, 255}, {200, 230, 255, 255}});
    Tavrik::g_presentationLibrary = &library;
    Tavrik::SymbolRenderer renderer;
    renderer.Refresh();
    Tavrik::g_symbolRenderer = &renderer;
    Tavrik::TextStyle text;
    Tavrik::g_textStyle = &text;
    Tavrik::g_pixelSizeMm = 0.25f;
    g_lineStyles.ParseJson(R"json([{"name":"line","inst":"LS(SOLD,2,CHRED)"}])json");
    g_areaStyles.ParseJson(R"json([{"name":"area","inst":"AC(CHYLW,128);LS(SOLD,1,CHBLK)"}])json");

    // 1 pixel per 10 m: the view spans 19.2 km by 10.8 km.
    ViewTransform view;
    view.width = 1920;
    view.height = 1080;
    view.Fit({0, 0, 19200, 10800}, 1.0);
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> x(30000, 1890000);
    // The strip's share of the view's height, in per cent, centred on the view.
    const std::int64_t strip = state.range(1);
    const std::int32_t middle = 540000;
    const auto half = static_cast<std::int32_t>(510000 * strip / 100);
    std::uniform_int_distribution<std::int32_t> y(middle - half, middle + half);
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        auto record = std::make_unique<CorrectionRecord>();
        record->id = i + 1;
        record->kind = i % 2 == 0 ? kKindLine : kKindArea;
        record->styleName = i % 2 == 0 ? "line" : "area";
        MakeCorrection(*record, random, x(random), y(random), 20);
        g_correctionRecords.Append(std::move(record));
    }
    g_correctionRecords.loaded = true;
    Tavrik::CCorrectionList list;

    Tavrik::CCORLyr layer;
    Tavrik::Chart chart;
    Tavrik::Image image;
    image.Create(view.width, view.height);
    Tavrik::Canvas canvas;
    canvas.BeginImage(image);
    for (auto _ : state) {
        canvas.BeginDraw();
        canvas.Clear(255, 255, 255, 255);
        layer.Draw(canvas, chart, view);
        canvas.EndDraw();
    }
    if (const char* png = std::getenv("CORRECTION_BENCH_PNG")) image.SavePng(png);
    ClearCorrectionList();
    Tavrik::g_textStyle = nullptr;
    Tavrik::g_symbolRenderer = nullptr;
    Tavrik::g_presentationLibrary = nullptr;
}
BENCHMARK(BM_CorrectionLayerFrame)->Args({10000, 100})->Args({10000, 25})->Unit(benchmark::kMillisecond);

}  // namespace

// The UI toolkit at 60 frames per second: a host window's worth of work per frame (its 10 ms
// timer ticks and one paint) over a list of 100,000 rows that keeps scrolling, painted into an
// image the size of a side panel. The goal is under 2 ms per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/gui_application.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"
#include "ui/toolkit/ui_clock.h"
#include "ui/toolkit/ui_host.h"
#include "ui/toolkit/ui_list.h"
#include "ui/toolkit/ui_scroll_bar.h"

namespace {

using namespace Tavrik;

constexpr int kPanelWidth = 600;
constexpr int kPanelHeight = 420;
constexpr std::int32_t kRows = 100'000;
constexpr float kRowHeight = 30;
// A frame at 60 per second, in whole milliseconds as the clocks count: 16, 17, 17, ...
constexpr std::int64_t kFrameMs[] = {16, 17, 17};

// Clocks that the benchmark moves a frame at a time, so the list glides as it would on screen.
class FrameClocks : public UiClocks {
public:
    std::int64_t SystemMs() override { return now; }
    std::int64_t SteadyMs() override { return now; }
    std::int64_t now = 1'700'000'000'000;
};

// Rows of a label on a banded background, recycled through a pool.
class LabelModel : public uiListModel {
public:
    std::int32_t RowCount() override { return kRows; }

    uiPack* AcquireRow(std::uint32_t index) override
    {
        uiPack* pack = nullptr;
        if (pool_.empty()) {
            owned_.push_back(std::make_unique<uiPack>());
            pack = owned_.back().get();
            auto cell = std::make_unique<uiView>();
            cell->SetX(uiRule::Relative(0, 0, 0)).SetWidth(uiRule::Relative(1, 1, 0));
            cell->SetY(uiRule::Relative(0, 0, 0)).SetHeight(uiRule::Relative(1, 1, 0));
            cell->OnClick = [](uiView&, float, float) {};
            std::uint32_t* shown = &indexOf_[pack];
            cell->OnPaint = [shown](uiView& view, Canvas* canvas) {
                const std::uint8_t shade = *shown % 2 == 0 ? 60 : 90;
                canvas->SetFillColor(shade, shade, 100, 255);
                canvas->DrawRect(view.frame.left, view.frame.top, view.frame.right, view.frame.bottom, Canvas::kFill);
                canvas->SetTextColor(230, 230, 230, 255);
                canvas->SetFont(u"Consolas", 18, false, false);
                const std::string label = "Chart cell " + std::to_string(*shown);
                canvas->DrawTextAligned(std::u16string(label.begin(), label.end()),
                                        RectF{view.frame.left + 8, view.frame.top, view.frame.right, view.frame.bottom},
                                        0, 2);
            };
            pack->root.Adopt(std::move(cell));
        } else {
            pack = pool_.back();
            pool_.pop_back();
        }
        indexOf_[pack] = index;
        return pack;
    }

    void ReleaseRow(std::uint32_t, uiPack* pack) override { pool_.push_back(pack); }
    void RowSize(std::uint32_t, float*, float* height) override { *height = kRowHeight; }

private:
    std::vector<std::unique_ptr<uiPack>> owned_;
    std::vector<uiPack*> pool_;
    std::unordered_map<const uiPack*, std::uint32_t> indexOf_;
};

// A panel: the list with a scroll bar beside it, in a host of the panel's size.
struct Panel {
    Panel()
    {
        host.scale = 0.2f;
        host.root.frame = RectF{0, 0, kPanelWidth, kPanelHeight};
        auto view = std::make_unique<uiList>();
        view->id = 10;
        view->SetX(uiRule::Relative(0, 0, 0)).SetWidth(uiRule::Relative(1, 1, 0, kUnitMm, -4));
        view->SetY(uiRule::Relative(0, 0, 0)).SetHeight(uiRule::Relative(1, 1, 0));
        view->indicatorColor = Rgba{220, 220, 220, 220};
        list = view.get();
        host.root.Adopt(std::move(view));
        auto bar = std::make_unique<uiScrollBar>(list);
        bar->SetX(uiRule::Relative(0, 1, 10)).SetWidth(uiRule::Relative(1, 1, 0));
        bar->SetY(uiRule::Relative(0, 0, 0)).SetHeight(uiRule::Relative(1, 1, 0));
        bar->SetMarkedRows({100, 5'000, 50'000, 99'000});
        host.root.Adopt(std::move(bar));
        host.Layout();
        list->SetModel(&model);
    }
    ~Panel() { host.RemoveView(0, true); }

    LabelModel model;
    uiHost host;
    uiList* list = nullptr;
};

// The panel with the clocks under the benchmark's control and an image to paint it into.
struct FrameRig {
    FrameRig() : previous(SetUiClocks(&clocks))
    {
        Tavrik::testing::EnsureGuiApplication();
        panel = std::make_unique<Panel>();
        image.Create(kPanelWidth, kPanelHeight);
        canvas.BeginImage(image);
    }
    ~FrameRig()
    {
        canvas.ReleaseTarget();
        panel.reset();
        SetUiClocks(previous);
    }

    void Paint()
    {
        canvas.BeginDraw();
        panel->host.Paint(&canvas);
        canvas.EndDraw();
    }

    FrameClocks clocks;
    UiClocks* previous;
    std::unique_ptr<Panel> panel;
    Image image;
    Canvas canvas;
};

// One frame: the timer ticks that fall into it, then a paint. Every second the wheel turns a
// notch, so the list is always gliding.
void BM_ListFrame(benchmark::State& state)
{
    FrameRig rig;
    uiHost& host = rig.panel->host;
    const uiList& list = *rig.panel->list;
    std::int64_t frame = 0;
    std::int64_t nextTick = rig.clocks.now;
    for (auto _ : state) {
        rig.clocks.now += kFrameMs[frame % 3];
        if (frame % 60 == 0) {
            host.OnWheel(100, 100, list.position >= list.MaxPosition() ? 120 : -120);
        }
        while (nextTick <= rig.clocks.now) {
            host.OnTimer();
            nextTick += 10;
        }
        rig.Paint();
        ++frame;
    }
    state.counters["rows_held"] = static_cast<double>(list.rows.size());
}

// The same with the list dragged by the pointer: a move every frame, with the velocity tracker
// and the row take-over at work.
void BM_DragFrame(benchmark::State& state)
{
    FrameRig rig;
    uiHost& host = rig.panel->host;
    std::int64_t frame = 0;
    float y = 400;
    host.OnLeftDown(100, y);
    for (auto _ : state) {
        rig.clocks.now += kFrameMs[frame % 3];
        y -= 7;
        if (y < 20) {
            host.OnLeftUp(100, y);
            y = 400;
            host.OnLeftDown(100, y);
        }
        host.OnMouseMove(100, y);
        host.OnTimer();
        rig.Paint();
        ++frame;
    }
    host.OnLeftUp(100, y);
}

}  // namespace

BENCHMARK(BM_ListFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragFrame)->Unit(benchmark::kMillisecond);

// The selection frame of an overlay list drawn on a render thread of its own while the UI thread
// clicks rows with Ctrl and Shift: each frame takes one published selection and the UI thread
// never changes a selection a frame holds. The ThreadSanitizer build runs this program.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/layers/overlay_selection_lyr.h"
#include "app/panel/overlay_selection.h"
#include "tests/app/layer_thread_drawing.h"

namespace Tavrik::test {
namespace {

// An overlay record as the list and the frame see it.
struct Boxed {
    std::int32_t id = 0;
    IntRect box;
    std::vector<IntPoint> vertices;
};

TEST(OverlayFrameThreads, TheRenderThreadFramesOneSelectionWhileTheUiThreadClicksRows)
{
    LayerThreadDrawing drawing({{"CHBLK", {0, 0, 0, 255}}});
    // Forty records across the view, in hundredths of a metre.
    OverlayList<Boxed> records;
    for (std::int32_t i = 0; i < 40; ++i) {
        auto record = std::make_unique<Boxed>();
        record->id = i + 1;
        record->box = {-90000 + i * 4000, -20000, -88000 + i * 4000, 20000};
        record->vertices = {{record->box.minX, record->box.minY}};
        records.Append(std::move(record));
    }
    FrameSnapshot<PublishedSelection> published;
    OverlaySelection selection(published);
    selection.SetModuleActive(true);
    const RecordWalk walk = [&records](const std::function<void(const FramedRecord&)>& visit) {
        for (const auto& record : records.records) visit({record->id, record->box, !record->vertices.empty()});
    };
    drawing.DrawWhile(
        [&] {
            std::vector<std::unique_ptr<TrackingLayer>> layers;
            layers.push_back(std::make_unique<CSelOverlayLyr>(published, walk));
            return layers;
        },
        [&] {
            for (int i = 0; i < 500; ++i) selection.Click(records, i % 40, i % 3 == 0, i % 5 == 0);
        });
}

}  // namespace
}  // namespace Tavrik::test

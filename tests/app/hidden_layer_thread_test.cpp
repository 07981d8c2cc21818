// The hidden-object layer and the identify highlight layer drawn on a render thread of their own
// while the UI thread publishes new tables and the identify dialog new highlight rows: each
// frame takes one value of each and the UI thread never changes a value a frame holds. The
// ThreadSanitizer build runs this program.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/layers/hidden_obj_lyr.h"
#include "app/layers/sel_identify_lyr.h"
#include "editing/hidden_object_display.h"
#include "editing/identify_highlight.h"
#include "tests/app/layer_thread_drawing.h"

namespace {

TEST(HiddenLayerThreads, TheRenderThreadDrawsOneTableWhileTheUiThreadPublishesOthers)
{
    Tavrik::test::LayerThreadDrawing drawing({{"UINFB", {0, 0, 255, 255}}});
    const Tavrik::test::LayerFactory layers = [] {
        std::vector<std::unique_ptr<Tavrik::TrackingLayer>> made;
        made.push_back(std::make_unique<Tavrik::CHiddenObjLyr>());
        made.push_back(std::make_unique<Tavrik::CSelIdentifyLyr>());
        return made;
    };
    drawing.DrawWhile(layers, [] {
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
    });
    HiddenObjectDisplaySnapshot().Clear();
    IdentifyHighlightSnapshot().Clear();
}

}  // namespace

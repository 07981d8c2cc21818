#include "app/panel/row_pool_model.h"

#include "ui/canvas/canvas.h"

namespace Tavrik {

uiPack* RowPoolModel::AcquireRow(std::uint32_t index)
{
    if (static_cast<std::int64_t>(index) >= RowCount()) return nullptr;
    Row* row = nullptr;
    if (!free_.empty()) {
        row = free_.back();
        free_.pop_back();
    } else {
        rows_.push_back(std::make_unique<Row>());
        row = rows_.back().get();
        auto cell = std::make_unique<uiView>();
        cell->id = 1;
        cell->SetX(uiRule::Relative(0, 0, 0)).SetWidth(uiRule::Relative(1, 1, 0));
        cell->SetY(uiRule::Relative(0, 0, 0)).SetHeight(uiRule::Relative(1, 1, 0));
        cell->OnPaint = [this, row](uiView& view, Canvas* canvas) {
            if (canvas != nullptr && view.frame.Width() > 0 && view.frame.Height() > 0)
                PaintRow(row->index, view, *canvas);
        };
        cell->OnClick = [this, row](uiView&, float, float) { TapRow(row->index); };
        row->pack.root.Adopt(std::move(cell));
    }
    row->index = index;
    return &row->pack;
}

void RowPoolModel::ReleaseRow(std::uint32_t, uiPack* pack)
{
    for (const auto& row : rows_) {
        if (&row->pack == pack) free_.push_back(row.get());
    }
}

}  // namespace Tavrik

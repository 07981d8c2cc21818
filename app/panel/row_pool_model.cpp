/*
 * Hands out pooled rows and paints them, directly or through a kept picture. AcquireRow takes a
 * free row or makes one, whose view calls back into Paint and TapRow with whatever index the row
 * currently carries. Paint compares the row's key with that of its picture and repaints the
 * picture only when they differ. One picture canvas serves all rows, so it is released after each
 * use.
 */
#include "app/panel/row_pool_model.h"

#include <cmath>

namespace Tavrik {

uiPack* RowPoolModel::AcquireRow(std::uint32_t index)
{
    // Compared in 64 bits, so a large unsigned index cannot turn negative and pass.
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
        // The handlers can hold `row` because each Row is allocated on its own and stays put when
        // rows_ grows.
        cell->OnPaint = [this, row](uiView& view, Canvas* canvas) {
            if (canvas != nullptr && view.frame.Width() > 0 && view.frame.Height() > 0) Paint(*row, view, *canvas);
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
        // The row keeps its picture and key; a pack that is not from this pool is ignored.
        if (&row->pack == pack) free_.push_back(row.get());
    }
}

std::string RowPoolModel::RowKey(std::uint32_t, const uiView&) { return {}; }

void RowPoolModel::Paint(Row& row, uiView& cell, Canvas& canvas)
{
    const Matrix& transform = canvas.GetState().transform;
    std::string key = RowKey(row.index, cell);
    // A picture matches the device's pixels only under a plain translation.
    if (key.empty() || transform.a != 1 || transform.d != 1 || transform.b != 0 || transform.c != 0) {
        PaintRow(row.index, cell, canvas);
        return;
    }
    const RectF& frame = cell.frame;
    // A left edge of 10.25 under a translation of 5.5 lies at 15.75: device pixel 15, offset 0.75.
    const float deviceLeft = std::floor(frame.left + transform.e);
    const float deviceTop = std::floor(frame.top + transform.f);
    const float offsetX = frame.left + transform.e - deviceLeft;
    const float offsetY = frame.top + transform.f - deviceTop;
    const float width = frame.Width();
    const float height = frame.Height();
    // Size and subpixel offset join the key, since either one changes the pixels.
    for (const float value : {offsetX, offsetY, width, height}) AppendToKey(key, value);
    if (key != row.pictureKey) {
        // Cleared first, so that after a failure below no key vouches for the picture and the next
        // paint tries again.
        row.pictureKey.clear();
        if (!row.picture.Create(static_cast<std::int32_t>(std::ceil(offsetX + width)),
                                static_cast<std::int32_t>(std::ceil(offsetY + height))) ||
            !pictureCanvas_.BeginImage(row.picture)) {
            PaintRow(row.index, cell, canvas);
            return;
        }
        pictureCanvas_.BeginDraw();
        pictureCanvas_.Clear(0, 0, 0, 0);
        pictureCanvas_.Translate(offsetX - frame.left, offsetY - frame.top);
        PaintRow(row.index, cell, pictureCanvas_);
        pictureCanvas_.EndDraw();
        pictureCanvas_.ReleaseTarget();
        row.pictureKey = std::move(key);
        ++picturesPainted_;
    }
    // Subtracting the translation cancels the one the canvas applies, which lands the picture on
    // whole device pixels.
    canvas.DrawImageAt(row.picture, deviceLeft - transform.e, deviceTop - transform.f, 1.0f);
}

}  // namespace Tavrik

// A list model whose rows are packs of one view filling the row, kept in a pool and handed out
// again as rows scroll in and out. Subclasses say how many rows there are, how big each is, and
// how a row paints and answers a tap.
//
// Laying text out is most of a row's cost, and a row rarely changes between two paints of the
// panel (the chart under it does): a subclass that can say when a row's pixels change (RowKey)
// has each row painted once into a picture of its own, which later paints only place again
// while the key stays the same. The picture is drawn on the device's pixel grid, at the row's
// place within a pixel, so it gives the pixels a direct paint would give.
//
// The model owns every pack it ever made; a list showing them must give them back (ReleaseRows)
// before the model goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"
#include "ui/toolkit/ui_list.h"

namespace Tavrik {

class RowPoolModel : public uiListModel {
public:
    uiPack* AcquireRow(std::uint32_t index) override;
    void ReleaseRow(std::uint32_t index, uiPack* pack) override;

    // Packs made so far: the most rows that were on screen at once.
    std::size_t PackCount() const noexcept { return rows_.size(); }
    // Row pictures painted afresh so far (rows painted from a kept picture are not counted).
    std::uint64_t PicturesPainted() const noexcept { return picturesPainted_; }

protected:
    virtual void PaintRow(std::uint32_t index, uiView& cell, Canvas& canvas) = 0;
    virtual void TapRow(std::uint32_t index) = 0;
    // Everything row `index` shown in `cell` is painted from, besides the cell's size: a change of
    // the key paints the row afresh. Empty (the default) paints the row directly at every paint.
    virtual std::string RowKey(std::uint32_t index, const uiView& cell);

private:
    struct Row {
        uiPack pack;
        std::uint32_t index = 0;
        Image picture;
        std::string pictureKey;  // the key the picture was painted for; empty when none
    };

    void Paint(Row& row, uiView& cell, Canvas& canvas);

    std::vector<std::unique_ptr<Row>> rows_;
    std::vector<Row*> free_;
    Canvas pictureCanvas_;
    std::uint64_t picturesPainted_ = 0;
};

// Appends the bytes of `value` to a row key.
template <typename Value>
void AppendToKey(std::string& key, const Value& value)
{
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace Tavrik

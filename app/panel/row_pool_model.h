// A list model whose rows are packs of one view filling the row, kept in a pool and handed out
// again as rows scroll in and out. Subclasses say how many rows there are, how big each is, and
// how a row paints and answers a tap.
//
// The model owns every pack it ever made; a list showing them must give them back (ReleaseRows)
// before the model goes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/toolkit/ui_list.h"

namespace Tavrik {

class Canvas;

class RowPoolModel : public uiListModel {
public:
    uiPack* AcquireRow(std::uint32_t index) override;
    void ReleaseRow(std::uint32_t index, uiPack* pack) override;

    // Packs made so far: the most rows that were on screen at once.
    std::size_t PackCount() const noexcept { return rows_.size(); }

protected:
    virtual void PaintRow(std::uint32_t index, uiView& cell, Canvas& canvas) = 0;
    virtual void TapRow(std::uint32_t index) = 0;

private:
    struct Row {
        uiPack pack;
        std::uint32_t index = 0;
    };

    std::vector<std::unique_ptr<Row>> rows_;
    std::vector<Row*> free_;
};

}  // namespace Tavrik

// A list model of any number of equal rows that counts the packs it hands out, so tests can see
// that a list holds packs for the rows on screen only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/canvas/canvas.h"
#include "ui/toolkit/ui_list.h"

namespace Tavrik::testing {

// Hands out row packs from a pool, building a new one when no released pack is waiting, and
// records which row each pack currently stands for. The click and paint handlers are attached
// once, when a pack is built, and look up indexOf when they run, so a reused pack shows and
// reports its new row. The model owns the packs throughout; a list borrows them between AcquireRow
// and ReleaseRow, so the model must outlive that use.
class CountingModel : public uiListModel {
public:
    CountingModel(std::int32_t rows, float rowHeight) : rows_(rows), rowHeight_(rowHeight) {}

    std::int32_t RowCount() override { return rows_; }

    uiPack* AcquireRow(std::uint32_t index) override
    {
        // Relies on a row count that is not negative: -1 would convert to the largest unsigned
        // value and let nearly any index through.
        if (index >= static_cast<std::uint32_t>(rows_)) {
            return nullptr;
        }
        uiPack* pack = nullptr;
        if (!pool_.empty()) {
            pack = pool_.back();
            pool_.pop_back();
        } else {
            // Holding packs by pointer keeps their addresses fixed as the vector grows; the
            // handlers, the pool and indexOf all refer to those addresses.
            owned_.push_back(std::make_unique<uiPack>());
            pack = owned_.back().get();
            BuildRow(*pack);
        }
        indexOf[pack] = index;
        ++live;
        maxLive = std::max(maxLive, live);
        return pack;
    }

    void ReleaseRow(std::uint32_t index, uiPack* pack) override
    {
        // A pack must come back under the index it was acquired for and already detached from its
        // host and list, since it may be handed out again at once.
        EXPECT_EQ(indexOf[pack], index);
        EXPECT_EQ(pack->host, nullptr);
        EXPECT_EQ(pack->ownerList, nullptr);
        indexOf.erase(pack);
        pool_.push_back(pack);
        --live;
    }

    // The width is left unwritten, so callers must not expect one from this model.
    void RowSize(std::uint32_t, float*, float* height) override
    {
        ++rowSizeCalls;
        *height = rowHeight_;
    }

    // Counts packs built, not packs in use: acquire, release, acquire leaves it at 1.
    std::size_t Created() const noexcept { return owned_.size(); }

    std::int32_t live = 0;
    std::int32_t maxLive = 0;
    std::int64_t rowSizeCalls = 0;
    std::unordered_map<const uiPack*, std::uint32_t> indexOf;
    std::vector<std::uint32_t> clicked;

private:
    // One clickable view filling the row, painted in a shade that shows the row's index.
    void BuildRow(uiPack& pack)
    {
        auto cell = std::make_unique<uiView>();
        cell->id = 1;
        cell->SetX(uiRule::Relative(0, 0, 0)).SetWidth(uiRule::Relative(1, 1, 0));
        cell->SetY(uiRule::Relative(0, 0, 0)).SetHeight(uiRule::Relative(1, 1, 0));
        cell->OnClick = [this, &pack](uiView&, float, float) { clicked.push_back(indexOf[&pack]); };
        cell->OnPaint = [this, &pack](uiView& view, Canvas* canvas) {
            const std::uint32_t index = indexOf[&pack];
            const std::uint8_t shade = index % 2 == 0 ? 60 : 90;
            canvas->SetFillColor(shade, shade, static_cast<std::uint8_t>(shade + 40), 255);
            canvas->DrawRect(view.frame.left, view.frame.top, view.frame.right, view.frame.bottom, Canvas::kFill);
            canvas->SetTextColor(230, 230, 230, 255);
            canvas->SetFont(u"Consolas", view.frame.Height() * 0.6f, false, false);
            const std::string label = "Row " + std::to_string(index);
            canvas->DrawTextAligned(std::u16string(label.begin(), label.end()),
                                    RectF{view.frame.left + 8, view.frame.top, view.frame.right, view.frame.bottom}, 0, 2);
        };
        pack.root.Adopt(std::move(cell));
    }

    std::int32_t rows_;
    float rowHeight_;
    std::vector<std::unique_ptr<uiPack>> owned_;
    std::vector<uiPack*> pool_;
};

}  // namespace Tavrik::testing

// The row packs of the dialogs' lists: by default each row is one view filling its pack, painted
// and tapped for the row the pack shows at the moment; a list whose rows hold several views
// builds its packs itself. Packs the list hands back are kept for the next rows that scroll in,
// so a list of any length holds packs for the visible rows only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ui/canvas/canvas_types.h"
#include "ui/toolkit/ui_list.h"

namespace Tavrik {

class RowPackPool {
public:
    using Paint = std::function<void(std::uint32_t row, uiView& view, Canvas& canvas)>;
    using Tap = std::function<void(std::uint32_t row)>;

    // The row a pack shows at the moment.
    using RowOfPack = std::function<std::uint32_t()>;
    // Fills a new pack with the views of a row.
    using Build = std::function<void(uiPack& pack, const RowOfPack& row)>;

    RowPackPool(Paint paint, Tap tap);
    explicit RowPackPool(Build build) : build_(std::move(build)) {}

    uiPack* Acquire(std::uint32_t row);
    void Release(uiPack* pack);

private:
    Build build_;
    std::vector<std::unique_ptr<uiPack>> owned_;
    std::vector<uiPack*> pool_;
    std::unordered_map<const uiPack*, std::uint32_t> rowOf_;
};

// Hands a list's rows back to its model and detaches the model; the lists whose model is a
// member call it in their destructor, before the member goes.
void DetachModel(uiList& list);

// The look of the dialogs' lists: a white background framed by a thin grey line.
void SetFramedWhiteLook(uiList& list);

// The fills of a selected row and of a row under the pressed or hovering pointer, in every
// dialog's list.
inline constexpr Rgba kSelectedRowFill{51, 133, 255, 232};
inline constexpr Rgba kPointerRowFill{15, 134, 154, 232};

}  // namespace Tavrik

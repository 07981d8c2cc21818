// Row packs of the dialogs' lists; see row_pack_pool.h.
#include "app/dialogs/row_pack_pool.h"

#include "ui/canvas/canvas.h"

namespace Tavrik {

RowPackPool::RowPackPool(Paint paint, Tap tap)
    : build_([paint = std::move(paint), tap = std::move(tap)](uiPack& pack, const RowOfPack& row) {
          auto cell = std::make_unique<uiView>();
          cell->id = 1;
          cell->SetX(uiRule::Relative(0, 0, 0)).SetWidth(uiRule::Relative(1, 1, 0));
          cell->SetY(uiRule::Relative(0, 0, 0)).SetHeight(uiRule::Relative(1, 1, 0));
          // `row` is a function, not a number: it is asked at each paint and tap, so a pack reused
          // for another row needs no rebuilding.
          cell->OnPaint = [paint, row](uiView& view, Canvas* canvas) {
              if (canvas != nullptr) paint(row(), view, *canvas);
          };
          cell->OnClick = [tap, row](uiView&, float, float) { tap(row()); };
          pack.root.Adopt(std::move(cell));
      })
{
}

uiPack* RowPackPool::Acquire(std::uint32_t row)
{
    uiPack* pack = nullptr;
    // The pack released last is reused first; a new one is built only when none is free.
    if (!pool_.empty()) {
        pack = pool_.back();
        pool_.pop_back();
    } else {
        // Each pack is allocated on its own, so the raw pointers in pool_ and rowOf_ stay valid
        // while owned_ grows.
        owned_.push_back(std::make_unique<uiPack>());
        pack = owned_.back().get();
        // The row is recorded only after this call, so a builder should store the function and not
        // call it: during the build it would return 0.
        build_(*pack, [this, pack] { return rowOf_[pack]; });
    }
    rowOf_[pack] = row;
    return pack;
}

void RowPackPool::Release(uiPack* pack)
{
    // Release a pack once per Acquire; a second call would put it into the pool twice and later
    // hand it to two rows.
    rowOf_.erase(pack);
    pool_.push_back(pack);
}

void DetachModel(uiList& list)
{
    list.ReleaseRows();
    list.model = nullptr;
}

void SetFramedWhiteLook(uiList& list)
{
    list.background = [](uiView& self, Canvas* canvas) {
        canvas->SetFillColor(255, 255, 255, 255);
        canvas->DrawRect(self.frame.left, self.frame.top, self.frame.right, self.frame.bottom, Canvas::kFill);
    };
    list.overlay = [](uiView& self, Canvas* canvas) {
        canvas->SetStrokeColor(128, 128, 128, 255);
        canvas->SetStrokeWidth(1);
        canvas->DrawRect(self.frame.left, self.frame.top, self.frame.right, self.frame.bottom, Canvas::kStroke);
    };
}

}  // namespace Tavrik

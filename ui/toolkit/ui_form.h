// A view that carries a whole nested pack: a panel built once with its own small id space and
// shown inside any host as one view.
//
// The nested pack's `ownerList` is the form itself and its host is bound on the first paint,
// layout or tick after the form's outer pack has a host. The form paints, lays out, ticks and
// hit-tests its nested tree; the outer pack sees it as a leaf. The nested pack owns the views
// placed in it; the form's destructor removes and deletes them.
#pragma once

#include "ui/toolkit/ui_pack.h"

namespace Tavrik {

class uiForm : public uiView {
public:
    uiForm();
    ~uiForm() override;

    bool IsHitContainer() const override { return IsShown(); }
    uiView* HitTest(float x, float y, const uiPredicate& predicate) override;

    // Binds the nested pack to the host of the outer pack; false while that cannot be done.
    bool AttachToHost();

    uiPack nested;
    uiHandler<void(uiView&, Canvas*)> prePaint;
    uiHandler<void(uiView&, Canvas*)> postPaint;
};

}  // namespace Tavrik

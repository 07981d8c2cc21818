// Forms: a nested pack painted, laid out, ticked and hit-tested as one view.
#include "ui/toolkit/ui_form.h"

#include "ui/canvas/canvas.h"
#include "ui/toolkit/ui_host.h"

namespace Tavrik {

// Forwards paint, layout and tick from the form to its nested pack. Each handler first calls
// AttachToHost and does nothing until the outer pack has a host. Layout gives the nested pack its
// offset and size, which painting and hit tests then depend on.
uiForm::uiForm()
{
    nested.ownerList = this;
    OnPaint = [](uiView& view, Canvas* canvas) {
        auto& form = static_cast<uiForm&>(view);
        if (!form.AttachToHost()) {
            return;
        }
        if (form.prePaint) {
            form.prePaint(form, canvas);
        }
        canvas->Save();
        // nested.offset already includes the outer pack's offset, so that part is taken off: an
        // outer 100 and a form at 20 give 120, and 120 - 100 leaves 20.
        canvas->Translate(-form.pack->offset.x, -form.pack->offset.y);
        form.nested.Paint(canvas);
        canvas->Restore();
        if (form.postPaint) {
            form.postPaint(form, canvas);
        }
    };
    OnLayout = [](uiView& view) {
        auto& form = static_cast<uiForm&>(view);
        if (!form.AttachToHost()) {
            return;
        }
        form.nested.offset = PointF{form.frame.left + form.pack->offset.x, form.frame.top + form.pack->offset.y};
        form.nested.root.frame = RectF{0, 0, form.frame.Width(), form.frame.Height()};
        form.nested.Layout();
    };
    OnTick = [](uiView& view) {
        auto& form = static_cast<uiForm&>(view);
        if (form.AttachToHost()) {
            form.nested.TickViews(form.nested.root);
        }
    };
}

uiForm::~uiForm()
{
    // The callbacks and whatever they captured go while the nested views still exist.
    postPaint = nullptr;
    prePaint = nullptr;
    nested.RemoveView(0, true);
}

bool uiForm::AttachToHost()
{
    uiHost* outerHost = pack != nullptr ? pack->host : nullptr;
    if (outerHost == nullptr) {
        return false;
    }
    if (nested.host == outerHost) {
        return true;
    }
    // When the form has moved to another host, the old one must first end gestures inside the pack
    // and drop its armed views.
    if (nested.host != nullptr && !nested.host->DetachPack(nested)) {
        return false;
    }
    if (nested.host != nullptr) {
        return false;
    }
    nested.host = outerHost;
    return true;
}

uiView* uiForm::HitTest(float x, float y, const uiPredicate& predicate)
{
    if (!IsShown() || !ContainsInclusive(frame, x, y)) {
        return nullptr;
    }
    // The outer offset is added because nested.offset was built with it.
    if (uiView* found = nested.HitTest(x + pack->offset.x, y + pack->offset.y, predicate)) {
        return found;
    }
    return predicate(*this) ? this : nullptr;
}

}  // namespace Tavrik

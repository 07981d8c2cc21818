// Packs: the registry, removal, states, painting, ticking and hit tests of one view tree.
#include "ui/toolkit/ui_pack.h"

#include <algorithm>

#include "ui/canvas/canvas.h"
#include "ui/toolkit/ui_clock.h"
#include "ui/toolkit/ui_host.h"

namespace Tavrik {

namespace {

// The copy is taken before the caller runs handlers on the children, so a handler that adds or
// removes children changes the group's list and not the walk. The pointers do not own the views.
std::vector<uiView*> ChildSnapshot(const uiView& view)
{
    const std::uint32_t count = view.ChildCount();
    std::vector<uiView*> children;
    children.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        children.push_back(view.ChildAt(i));
    }
    return children;
}

}  // namespace

uiPack::uiPack()
{
    // Id 0 is the id that FindView answers with the root. Because the root never enters the
    // registry, the loops over the registry never release or delete it.
    root.id = 0;
    root.pack = this;
    root.frame = kDefaultRootFrame;
}

uiPack::~uiPack()
{
    // Detach handlers and host calls still run from here, so a host that is set has to outlive the
    // pack.
    RemoveView(0, true);
}

uiView* uiPack::FindView(std::uint32_t id)
{
    if (id == 0) {
        return &root;
    }
    const auto it = views.find(id);
    return it != views.end() ? it->second : nullptr;
}

// Expects views already taken out of the registry and the tree, as RemoveView does before calling
// it. Descendants are handled before the view above them, and a null view means the list is
// complete.
void uiPack::DeleteViews(const std::vector<uiView*>& descendants, uiView* view)
{
    std::vector<uiView*> doomed(descendants);
    if (view != nullptr) {
        doomed.push_back(view);
    }
    for (uiView* each : doomed) {
        if (host != nullptr && host->InDispatch()) {
            host->DeleteLater(each);
        } else {
            delete each;
        }
    }
}

void uiPack::ReleaseFromHost(uiView* view)
{
    if (host != nullptr) {
        host->EndGesture(view);
        host->Forget(view);
    }
}

bool uiPack::RemoveView(std::uint32_t id, bool deleteViews)
{
    if (id == 0) {
        // The copy lets the steps below run without iterating the registry while handlers may
        // change it. The registry is unordered, so detach handlers run in no fixed order here.
        std::vector<uiView*> all;
        all.reserve(views.size());
        for (const auto& [key, view] : views) {
            all.push_back(view);
        }
        // All detach handlers run before the first view is released, so each can still reach the
        // pack and look up other views.
        for (uiView* view : all) {
            if (view->OnDetach) {
                view->OnDetach(*view);
            }
        }
        for (uiView* view : all) {
            ReleaseFromHost(view);
            view->pack = nullptr;
        }
        for (uiView* child : root.children) {
            child->parent = nullptr;
        }
        root.children.clear();
        views.clear();
        // Without the delete flag the pack keeps no pointer to these views, and they become the
        // caller's to delete.
        if (deleteViews) {
            DeleteViews(all, nullptr);
        }
        return true;
    }
    uiView* view = FindView(id);
    if (view == nullptr) {
        return false;
    }
    // Collected once, before anything is unlinked, because the same list drives the handlers, the
    // unregistering and the deletion.
    std::vector<uiView*> descendants;
    view->CollectDescendants(descendants);
    if (view->OnDetach) {
        view->OnDetach(*view);
    }
    for (uiView* descendant : descendants) {
        if (descendant->OnDetach) {
            descendant->OnDetach(*descendant);
        }
    }
    ReleaseFromHost(view);
    if (uiGroup* parent = view->parent) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), view), siblings.end());
    }
    // Only the link to the parent outside the subtree is cut. Links inside it stay, so a view
    // removed without deletion keeps its children.
    view->parent = nullptr;
    view->pack = nullptr;
    for (uiView* descendant : descendants) {
        ReleaseFromHost(descendant);
        descendant->pack = nullptr;
        views.erase(descendant->id);
    }
    views.erase(id);
    if (deleteViews) {
        DeleteViews(descendants, view);
    }
    return true;
}

bool uiPack::SetViewState(std::uint32_t id, std::int32_t state)
{
    uiView* view = FindView(id);
    if (view == nullptr) {
        return false;
    }
    view->state = state;
    // The new state overwrites whatever the descendants had, so setting a view back does not bring
    // back their separate states. Id 0 reaches the whole tree.
    std::vector<uiView*> descendants;
    view->CollectDescendants(descendants);
    for (uiView* descendant : descendants) {
        descendant->state = state;
    }
    return true;
}

void uiPack::Paint(Canvas* canvas)
{
    canvas->Save();
    // With an offset of 40 down, a view whose frame starts at 10 is drawn at 50, and HitTest maps
    // a pointer at 50 back to 10.
    canvas->Translate(offset.x, offset.y);
    PaintView(root, canvas);
    canvas->Restore();
}

// Nothing is translated per level, so frames are in pack coordinates and not relative to the
// parent. The save and restore enclose the children, which are painted after their parent and thus
// over it.
void uiPack::PaintView(uiView& view, Canvas* canvas)
{
    canvas->Save();
    if (canvas->HasTarget()) {
        canvas->PushClip(view.frame);
    }
    // A state other than normal skips this view's own painter only. The children are still walked
    // and judged by their own state.
    if (view.state == kViewNormal && view.OnPaint) {
        view.OnPaint(view, canvas);
    }
    // A painter may remove views: walk a snapshot and skip those that have left the pack.
    for (uiView* child : ChildSnapshot(view)) {
        if (child != nullptr && child->pack == this) {
            PaintView(*child, canvas);
        }
    }
    canvas->Restore();
}

void uiPack::TickViews(uiView& view)
{
    if (view.HandlesTick()) {
        // An interval of zero or less ticks on every pass.
        if (view.tickInterval <= 0) {
            view.OnTick(view);
        } else if (UiSystemNowMs() - view.lastTick >= view.tickInterval) {
            view.OnTick(view);
            // The clock is read again after the handler, so its running time is added to the
            // interval. With an interval of 100 ms, a handler that starts at 0 and takes 30 ms
            // runs next at 130 or later, and missed intervals are not made up.
            view.lastTick = UiSystemNowMs();
        }
    }
    // Tick handlers remove views (rows handed back, forms closed): walk a snapshot and skip
    // the views that have left the pack on the way.
    for (uiView* child : ChildSnapshot(view)) {
        if (child != nullptr && child->pack == this) {
            TickViews(*child);
        }
    }
}

uiView* uiPack::HitTest(float x, float y, const uiPredicate& predicate)
{
    return root.HitTest(x - offset.x, y - offset.y, predicate);
}

float uiPack::LayoutScale() const noexcept
{
    // The result is millimetres per pixel: at 0.2, a length of 1.5 mm comes to 7.5 pixels.
    return host != nullptr ? host->scale : kDefaultUiPixelSizeMm;
}

}  // namespace Tavrik

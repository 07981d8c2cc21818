// Groups: children, hit tests, attaching subtrees to a pack.
#include "ui/toolkit/ui_group.h"

#include <cstdlib>
#include <unordered_set>

#include "ui/toolkit/ui_pack.h"

namespace Tavrik {

uiView* uiGroup::ChildAt(std::uint32_t index) const
{
    return index < children.size() ? children[index] : nullptr;
}

void uiGroup::CollectDescendants(std::vector<uiView*>& out) const
{
    for (uiView* child : children) {
        out.push_back(child);
        child->CollectDescendants(out);
    }
}

uiView* uiGroup::HitTest(float x, float y, const uiPredicate& predicate)
{
    if (!ContainsInclusive(frame, x, y)) {
        return nullptr;
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        uiView* child = *it;
        if (child->IsHitContainer()) {
            if (uiView* found = child->HitTest(x, y, predicate)) {
                return found;
            }
        } else if (predicate(*child) && ContainsInclusive(child->frame, x, y)) {
            return child;
        }
    }
    return predicate(*this) ? this : nullptr;
}

namespace {

// A free id in 1..65535 drawn from the standard library's generator, avoiding the ids of the
// pack and those already handed out for the subtree being added.
std::uint32_t FreeId(uiPack& pack, const std::unordered_set<std::uint32_t>& taken)
{
    for (;;) {
        // Two draws of 0..32767 (the standard generator's portable range) and 1: 1..65535.
        const auto draw = [] { return static_cast<std::uint32_t>(std::rand()) & 0x7FFFu; };
        const std::uint32_t id = (draw() + draw() + 1) & 0xFFFFu;
        if (id != 0 && pack.FindView(id) == nullptr && taken.count(id) == 0) {
            return id;
        }
    }
}

}  // namespace

bool uiGroup::AddChild(uiView* view)
{
    if (view == nullptr || pack == nullptr || view->parent != nullptr || view->pack != nullptr) {
        return false;
    }
    std::unordered_set<std::uint32_t> subtreeIds;
    if (view->id == kNoViewId) {
        view->id = FreeId(*pack, subtreeIds);
    } else if (pack->FindView(view->id) != nullptr) {
        return false;
    }
    subtreeIds.insert(view->id);
    std::vector<uiView*> descendants;
    view->CollectDescendants(descendants);
    // Every check precedes every change. Two views of the subtree under one id would leave one
    // of them unregistered, never laid out and never freed, so that is refused too.
    for (const uiView* descendant : descendants) {
        if (descendant->pack != nullptr) {
            return false;
        }
        if (descendant->id != kNoViewId) {
            if (pack->FindView(descendant->id) != nullptr || !subtreeIds.insert(descendant->id).second) {
                return false;
            }
        }
    }
    // Descendants without an id get free ones of their own, as the added view does.
    for (uiView* descendant : descendants) {
        if (descendant->id == kNoViewId) {
            descendant->id = FreeId(*pack, subtreeIds);
            subtreeIds.insert(descendant->id);
        }
    }
    children.push_back(view);
    view->parent = this;
    pack->views[view->id] = view;
    view->pack = pack;
    for (uiView* descendant : descendants) {
        pack->views[descendant->id] = descendant;
        descendant->pack = pack;
    }
    if (view->OnAttach) {
        view->OnAttach(*view);
    }
    for (uiView* descendant : descendants) {
        if (descendant->OnAttach) {
            descendant->OnAttach(*descendant);
        }
    }
    return true;
}

bool uiGroup::Adopt(std::unique_ptr<uiView> view)
{
    if (!AddChild(view.get())) {
        return false;
    }
    view.release();  // owned by the pack from now on
    return true;
}

void uiGroup::NotifyLayoutDone(uiView& view)
{
    if (view.OnLayout) {
        view.OnLayout(view);
    }
    for (std::uint32_t i = 0; i < view.ChildCount(); ++i) {
        uiView* child = view.ChildAt(i);
        if (child == nullptr) {
            continue;
        }
        if (child->Kind() == 1) {
            NotifyLayoutDone(*child);
        } else if (child->OnLayout) {
            child->OnLayout(*child);
        }
    }
}

}  // namespace Tavrik

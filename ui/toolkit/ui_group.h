// The container view: an ordered list of children that share its pack.
//
// The children vector is the paint order (first painted first, under the later ones) and the
// reverse of the hit-test order. A group does not own its children: the pack does. The root of
// every pack, every modal layer and the title bar of the generic forms are groups.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/toolkit/ui_view.h"

namespace Tavrik {

class uiGroup : public uiView {
public:
    // Arrangements: children placed by their own rules, or in equal columns or rows.
    enum Arrangement : std::int32_t { kByRules = 0, kColumns = 1, kRows = 2 };

    std::vector<uiView*> children;
    std::int32_t arrangement = kByRules;

    std::int32_t Kind() const override { return 1; }
    std::uint32_t ChildCount() const override { return static_cast<std::uint32_t>(children.size()); }
    uiView* ChildAt(std::uint32_t index) const override;
    void CollectDescendants(std::vector<uiView*>& out) const override;
    bool IsHitContainer() const override { return true; }
    uiView* HitTest(float x, float y, const uiPredicate& predicate) override;

    // Attaches `view` and everything below it to this group and to its pack, which owns them from
    // then on. Views without an id get a free one. False, changing nothing but a new id, when the
    // view is null, already attached or has a parent, this group has no pack, or an id is taken.
    bool AddChild(uiView* view);
    // AddChild for a view the caller owns: the pack takes it, or it is freed when refused.
    bool Adopt(std::unique_ptr<uiView> view);

    // Calls the `OnLayout` handlers of a subtree whose frames were moved by code other than the
    // layout pass. Lists are not entered: their rows live in packs of their own.
    static void NotifyLayoutDone(uiView& view);
};

}  // namespace Tavrik

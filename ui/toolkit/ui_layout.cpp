// The layout pass of a pack: rules resolved into frames in repeated passes.
//
// A rule can be resolved once the views it refers to are placed along its axis; a view is placed
// on an axis once both its rules for that axis are resolved, and placed completely once it is
// placed on both. Passes repeat until every view that is not hidden is placed or a pass changes
// nothing (a cycle, an anchor that is never placed, a measure handler that keeps refusing).
#include <cmath>
#include <utility>

#include "ui/toolkit/ui_pack.h"

namespace Tavrik {

namespace {

enum class Axis { kHorizontal, kVertical };

// Two self fractions closer than this place the same point and give no width.
constexpr float kFractionEpsilon = 1e-6f;

// The state of one layout run. done_ holds the ids of views placed on both axes, while the two
// axis sets hold those placed on one axis and still waiting for the other. Methods returning an id
// use 0 for "no failure" and otherwise name the view that cannot be laid out.
class LayoutRun {
public:
    // Id 0 counts as placed from the start, so rules anchored to it resolve in the first pass. It
    // also makes done_ one larger than the number of placed views: with 3 placeable views, Run is
    // finished at size 4.
    LayoutRun(uiPack& pack, float scale) : pack_(pack), scale_(scale) { done_.insert(0); }

    std::uint32_t Run(std::size_t placeable)
    {
        // The passes place only the children of a group, so the root's own handler is called here,
        // ahead of them.
        if (pack_.root.OnLayout) {
            pack_.root.OnLayout(pack_.root);
        }
        for (;;) {
            changed_ = false;
            if (const std::uint32_t failed = Pass(pack_.root)) {
                return failed;
            }
            if (done_.size() > placeable) {
                return 0;
            }
            // Without any change the next pass would meet the same state, so the loop would not
            // end.
            if (!changed_) {
                return FirstUnplaced();
            }
        }
    }

private:
    std::uint32_t FirstUnplaced() const
    {
        for (const auto& [id, view] : pack_.views) {
            if (view->state != kViewHidden && done_.count(id) == 0) {
                return id;
            }
        }
        return 0;
    }

    // scale_ is millimetres per pixel: 10 mm at 0.25 becomes 40 pixels. Lengths in other units
    // pass through unchanged.
    float Pixels(std::int32_t unit, float length) const { return unit == kUnitMm ? length / scale_ : length; }

    // Leaves out null children, so the callers use the pointers unchecked. The result is a copy,
    // which layout handlers running during the pass do not disturb.
    static std::vector<uiView*> Children(const uiView& view)
    {
        std::vector<uiView*> children;
        for (std::uint32_t i = 0; i < view.ChildCount(); ++i) {
            if (uiView* child = view.ChildAt(i)) {
                children.push_back(child);
            }
        }
        return children;
    }

    // The frame must be complete before this call, because the handler may read it. Both callers
    // pass by views already in done_, so the handler runs once per view and run.
    void Placed(uiView& view)
    {
        done_.insert(view.id);
        changed_ = true;
        if (view.OnLayout) {
            view.OnLayout(view);
        }
    }

    std::uint32_t Pass(uiView& group)
    {
        const auto* asGroup = dynamic_cast<const uiGroup*>(&group);
        const std::int32_t arrangement = asGroup != nullptr ? asGroup->arrangement : uiGroup::kByRules;
        const std::vector<uiView*> children = Children(group);
        if (arrangement == uiGroup::kColumns || arrangement == uiGroup::kRows) {
            Arrange(group, children, arrangement == uiGroup::kColumns);
        } else {
            for (uiView* child : children) {
                if (child->state == kViewHidden || done_.count(child->id) != 0) {
                    continue;
                }
                if (const std::uint32_t failed = PlaceByRules(*child)) {
                    return failed;
                }
            }
        }
        // Descends after the group's own children were tried, so the contents of a child placed
        // just now can follow in the same pass. Groups still waiting are entered too, since rules
        // inside them may already be resolvable.
        for (uiView* child : children) {
            if (child->ChildCount() > 0) {
                if (const std::uint32_t failed = Pass(*child)) {
                    return failed;
                }
            }
        }
        return 0;
    }

    // Equal columns (or rows) over the children that are not hidden.
    void Arrange(const uiView& group, const std::vector<uiView*>& children, bool columns)
    {
        // The columns are cut from the group's own frame, which is valid only once the group is
        // placed.
        if (done_.count(group.id) == 0) {
            return;
        }
        std::size_t shown = 0;
        for (const uiView* child : children) {
            shown += child->state != kViewHidden ? 1 : 0;
        }
        if (shown == 0) {
            return;
        }
        const RectF& area = group.frame;
        // Hidden children take no share: an area 300 wide with four children, one of them hidden,
        // gives a step of 100 and left edges at 0, 100 and 200 from the area's left.
        const float step = (columns ? area.Width() : area.Height()) / static_cast<float>(shown);
        float edge = columns ? area.left : area.top;
        for (uiView* child : children) {
            if (child->state == kViewHidden) {
                continue;
            }
            if (done_.count(child->id) != 0) {
                return;  // divided in an earlier pass
            }
            child->frame = columns ? RectF{edge, area.top, edge + step, area.bottom}
                                   : RectF{area.left, edge, area.right, edge + step};
            Placed(*child);
            edge += step;
        }
    }

    std::uint32_t PlaceByRules(uiView& child)
    {
        if (const std::uint32_t failed = ResolveAxis(child, Axis::kHorizontal)) {
            return failed;
        }
        if (const std::uint32_t failed = ResolveAxis(child, Axis::kVertical)) {
            return failed;
        }
        if (horizontalDone_.count(child.id) != 0 && verticalDone_.count(child.id) != 0) {
            // done_ covers both axes from here on, and AnchorPoint looks there first, so the marks
            // for the single axes are no longer needed.
            horizontalDone_.erase(child.id);
            verticalDone_.erase(child.id);
            Placed(child);
        }
        return 0;
    }

    // kWaiting leaves the rule for a later pass, whereas kMissing ends the whole layout with the
    // child's id.
    enum class Anchor { kWaiting, kReady, kMissing };

    // The anchor's point along the axis, once the anchor view is placed along it.
    Anchor AnchorPoint(const uiAnchor& anchor, Axis axis, float& point)
    {
        const uiIdSet& axisDone = axis == Axis::kHorizontal ? horizontalDone_ : verticalDone_;
        // Being placed along the asked axis is enough. Two views can therefore depend on each
        // other, one horizontally and the other vertically, without forming a cycle. An id that is
        // never placed stays kWaiting and surfaces when Run stalls.
        if (done_.count(anchor.id) == 0 && axisDone.count(anchor.id) == 0) {
            return Anchor::kWaiting;
        }
        const uiView* view = anchor.view != nullptr ? anchor.view : pack_.FindView(anchor.id);
        if (view == nullptr) {
            return Anchor::kMissing;
        }
        const float low = axis == Axis::kHorizontal ? view->frame.left : view->frame.top;
        const float high = axis == Axis::kHorizontal ? view->frame.right : view->frame.bottom;
        // The fraction runs from the low edge to the high one: 0.5 of a view from 100 to 300 is
        // 200.
        point = low + (high - low) * anchor.fraction;
        return Anchor::kReady;
    }

    // Tries to resolve `rule`; false with `failed` set when the rule can never be resolved.
    bool Evaluate(uiView& child, uiRule& rule, Axis axis)
    {
        float p1 = 0;
        float p2 = 0;
        Anchor a1 = Anchor::kReady;
        Anchor a2 = Anchor::kReady;
        switch (rule.kind) {
        case uiRule::kAnchored:
            a1 = AnchorPoint(rule.first, axis, p1);
            if (a1 == Anchor::kReady) {
                Resolve(rule, p1 + Pixels(rule.unit, rule.offset));
            }
            // A waiting anchor also returns true; the rule simply stays unresolved and is tried
            // again in the next pass.
            return a1 != Anchor::kMissing;
        case uiRule::kInterpolated:
        case uiRule::kSpan:
            a1 = AnchorPoint(rule.first, axis, p1);
            a2 = AnchorPoint(rule.second, axis, p2);
            if (a1 == Anchor::kMissing || a2 == Anchor::kMissing) {
                return false;
            }
            if (a1 == Anchor::kReady && a2 == Anchor::kReady) {
                // With anchors at 100 and 300 and a factor of 0.25, an interpolated rule with an
                // offset of 10 pixels gives 160, and a span gives a size of 50 before its limits.
                Resolve(rule, rule.kind == uiRule::kInterpolated
                                  ? p1 + (p2 - p1) * rule.factor + Pixels(rule.unit, rule.offset)
                                  : SpanSize(rule, (p2 - p1) * rule.factor));
            }
            return true;
        case uiRule::kFixed:
            Resolve(rule, Pixels(rule.unit, rule.size));
            return true;
        case uiRule::kMeasured: {
            const auto& measure = axis == Axis::kHorizontal ? child.OnMeasureWidth : child.OnMeasureHeight;
            // The handler writes its answer into rule.value and receives the placed ids, so it can
            // refuse until the views it depends on are ready. A refusal or an absent handler
            // leaves the rule unresolved.
            if (measure && measure(child, done_, horizontalDone_, verticalDone_, rule.value)) {
                Resolve(rule, rule.value);
            }
            return true;
        }
        default:
            return false;
        }
    }

    // A limit of 0 means no limit. The maximum is applied last and wins a conflict: size 50 with
    // minimum 80 and maximum 60 ends at 60.
    float SpanSize(const uiRule& rule, float size) const
    {
        if (rule.minimum != 0 && size < Pixels(rule.minimumUnit, rule.minimum)) {
            size = Pixels(rule.minimumUnit, rule.minimum);
        }
        if (rule.maximum != 0 && size > Pixels(rule.maximumUnit, rule.maximum)) {
            size = Pixels(rule.maximumUnit, rule.maximum);
        }
        return size;
    }

    void Resolve(uiRule& rule, float value)
    {
        rule.value = value;
        rule.resolved = 1;
        changed_ = true;
    }

    // Returns 0 both when the axis is placed and when it has to wait; a nonzero id means the rules
    // can never give a frame.
    std::uint32_t ResolveAxis(uiView& child, Axis axis)
    {
        const bool horizontal = axis == Axis::kHorizontal;
        uiRule* first = horizontal ? child.xRule.get() : child.yRule.get();
        uiRule* second = horizontal ? child.widthRule.get() : child.heightRule.get();
        // Both rules are used without a null check. uiPack::Layout has already turned down
        // registered views that are placed by rules and lack one.
        for (uiRule* rule : {first, second}) {
            if (rule->resolved == 0 && !Evaluate(child, *rule, axis)) {
                return child.id;
            }
        }
        uiIdSet& axisDone = horizontal ? horizontalDone_ : verticalDone_;
        // An axis already placed must not be placed again: it would set changed_ in every pass,
        // and a view stuck on its other axis would keep Run looping for ever.
        if (first->resolved == 0 || second->resolved == 0 || axisDone.count(child.id) != 0) {
            return 0;
        }
        // From here on, first is a position. Two sizes say nothing about where the view lies, so
        // they fail.
        if (!first->IsPosition()) {
            if (!second->IsPosition()) {
                return child.id;
            }
            std::swap(first, second);
        }
        float low = 0;
        float size = 0;
        if (second->IsPosition()) {
            const float fractions = second->selfFraction - first->selfFraction;
            if (std::fabs(fractions) <= kFractionEpsilon) {
                return child.id;
            }
            // Two points of the view fix its size. Fraction 0 at 100 and fraction 0.5 at 300 give
            // a size of 400 and a low edge of 100. Equal fractions would divide by zero, hence the
            // test above.
            size = (second->value - first->value) / fractions;
            low = first->value - size * first->selfFraction;
        } else {
            size = second->value;
            // The position may name any point of the view: fraction 0.5 at 200 with size 80 puts
            // the low edge at 160 and the high edge at 240.
            low = first->value - first->selfFraction * size;
        }
        // Only this axis is written. The other two sides may still hold values from an earlier
        // layout until their own axis is marked.
        if (horizontal) {
            child.frame.left = low;
            child.frame.right = low + size;
        } else {
            child.frame.top = low;
            child.frame.bottom = low + size;
        }
        axisDone.insert(child.id);
        changed_ = true;
        return 0;
    }

    uiPack& pack_;
    float scale_;
    uiIdSet done_;
    uiIdSet horizontalDone_;
    uiIdSet verticalDone_;
    // Set whenever a rule is resolved, an axis is placed or a view is placed; Run clears it before
    // each pass.
    bool changed_ = false;
};

}  // namespace

// Returns 0 on success, otherwise the id of a view that could not be laid out. All checks and
// resets are done for every registered view before the first pass starts.
std::uint32_t uiPack::Layout()
{
    // The next loop calls layout handlers, so it walks a copy: a handler that changes views would
    // otherwise disturb the iteration.
    std::vector<uiView*> registered;
    registered.reserve(views.size());
    for (const auto& [id, view] : views) {
        registered.push_back(view);
    }
    std::size_t placeable = 0;
    for (uiView* view : registered) {
        if (view->state == kViewHidden) {
            // The passes skip hidden views, so their empty frame and their handler call are dealt
            // with here. They are left out of placeable, or Run would wait for them.
            view->frame = RectF{};
            if (view->OnLayout) {
                view->OnLayout(*view);
            }
        } else {
            ++placeable;
        }
        const auto* parentGroup = view->parent;
        const std::int32_t arrangement = parentGroup != nullptr ? parentGroup->arrangement : uiGroup::kByRules;
        if (arrangement == uiGroup::kColumns || arrangement == uiGroup::kRows) {
            // Arrange gives these views their frames, so they need no rules.
            continue;
        }
        if (arrangement != uiGroup::kByRules || !view->xRule || !view->widthRule || !view->yRule ||
            !view->heightRule) {
            return view->id;
        }
        // Forgets the results of the previous layout; a rule still marked resolved would keep its
        // old value.
        view->xRule->resolved = 0;
        view->widthRule->resolved = 0;
        view->yRule->resolved = 0;
        view->heightRule->resolved = 0;
    }
    return LayoutRun(*this, LayoutScale()).Run(placeable);
}

}  // namespace Tavrik

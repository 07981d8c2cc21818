// Builders of layout rules.
#include "ui/toolkit/ui_rule.h"

namespace Tavrik {

uiRule& uiRule::MakeRelative(uiRule& rule, float selfFraction, const uiAnchor& anchor)
{
    return MakeRelativeTo(rule, selfFraction, anchor, kUnitPixels, 0);
}

uiRule& uiRule::MakeRelativeTo(uiRule& rule, float selfFraction, const uiAnchor& anchor, std::int32_t unit,
                               float offset)
{
    // The reset clears leftovers from earlier use of the storage, including the resolved flag. It
    // comes before the anchor is read, so the anchor must not be a field of this same rule.
    rule = uiRule{};
    rule.kind = kAnchored;
    rule.selfFraction = selfFraction;
    rule.first = anchor;
    rule.unit = unit;
    rule.offset = offset;
    return rule;
}

uiRule& uiRule::MakeFixed(uiRule& rule, std::int32_t unit, float size)
{
    rule = uiRule{};
    rule.kind = kFixed;
    rule.unit = unit;
    rule.size = size;
    return rule;
}

uiRule uiRule::Relative(float selfFraction, float anchorFraction, std::uint32_t anchorId, std::int32_t unit,
                        float offset)
{
    uiRule rule;
    // The anchor's view stays null, so its id is looked up at evaluation and the target need not
    // exist yet. Returning by value copies the local rule that the builder's reference points to.
    return MakeRelativeTo(rule, selfFraction, uiAnchor{anchorFraction, anchorId, nullptr}, unit, offset);
}

uiRule uiRule::Fixed(std::int32_t unit, float size)
{
    uiRule rule;
    return MakeFixed(rule, unit, size);
}

uiRule uiRule::Measured()
{
    uiRule rule;
    rule.kind = kMeasured;
    return rule;
}

}  // namespace Tavrik

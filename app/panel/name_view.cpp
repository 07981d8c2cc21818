// The layout of the caption cell; see name_view.h.
#include "app/panel/name_view.h"

namespace Tavrik {

namespace {

constexpr std::uint32_t kRowId = 0;  // the root of the row's pack

// A size: the given fraction of the row's extent along the axis.
uiRule ShareOfRow(float fraction)
{
    uiRule rule;
    rule.kind = uiRule::kSpan;
    rule.first = uiAnchor{0, kRowId, nullptr};
    rule.second = uiAnchor{1, kRowId, nullptr};
    rule.factor = fraction;
    return rule;
}

}  // namespace

NameView::NameView()
{
    id = kViewId;
    SetX(uiRule::Relative(0, 0, kRowId, kUnitMm, kInsetMm));
    SetWidth(ShareOfRow(kWidthFraction));
    SetY(uiRule::Relative(0, 0, kRowId, kUnitMm, kInsetMm));
    SetHeight(uiRule::Relative(1, 1, kRowId, kUnitMm, -kInsetMm));
}

}  // namespace Tavrik

/*
 * Turns a size in millimetres and a centre height into four rules on the form; no layout is run
 * here.
 */
#include "ui/toolkit/form_placement.h"

#include "ui/toolkit/ui_rule.h"

namespace Tavrik {

void PlaceFormCentred(uiView& form, float widthMm, float heightMm, float centreY)
{
    form.SetX(uiRule::Relative(0.5f, 0.5f, 0));
    form.SetFixedWidth(uiRule::Fixed(kUnitMm, widthMm));
    // The first share is a point of the form, the second a point of the host: with centreY 0.45
    // the form's middle lies at 45 % of the host's height.
    form.SetY(uiRule::Relative(0.5f, centreY, 0));
    form.SetFixedHeight(uiRule::Fixed(kUnitMm, heightMm));
}

}  // namespace Tavrik

#include "app/layers/location_lyr.h"

#include "core/view_transform.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/symbols/symbol_renderer.h"
#include "ui/canvas/canvas.h"
#include "ui/canvas/image.h"

namespace Tavrik {

void CLocationLyr::Draw(Canvas& canvas, Chart&, const ViewTransform& transform)
{
    if (g_symbolRenderer == nullptr) return;
    g_symbolRenderer->BeginDraw(&canvas);
    const Image* pin = images_.Get(kPinImageId, u"PNG");
    if (pin != nullptr && pin->Height() > 0) {
        const WorldPoint position = *position_.Take();
        const IntPoint tip = transform.WorldToScreen(position.x, position.y);
        const float width = static_cast<float>(pin->Width());
        const float height = static_cast<float>(pin->Height());
        const float markerHeight = static_cast<float>(kMarkerHeightMm) / g_pixelSizeMm;
        const float halfWidth = width * markerHeight / height * 0.5f;
        const float x = static_cast<float>(tip.x);
        const float y = static_cast<float>(tip.y);
        canvas.DrawImage(*pin, RectF{x - halfWidth, y - markerHeight, x + halfWidth, y}, RectF{0, 0, width, height}, 1.0f);
    }
    g_symbolRenderer->EndDraw();
}

}  // namespace Tavrik

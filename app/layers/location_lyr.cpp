/*
 * Maps the published position to the screen anew in each frame and stands the pin there; when the
 * image cannot be had, the pin is skipped but EndDraw still follows BeginDraw.
 */
#include "app/layers/location_lyr.h"

#include "app/layers/marker_image.h"
#include "core/view_transform.h"
#include "portrayal/view/pixel_size.h"
#include "portrayal/symbols/symbol_renderer.h"

namespace Tavrik {

void CLocationLyr::Draw(Canvas& canvas, Chart&, const ViewTransform& transform)
{
    if (g_symbolRenderer == nullptr) return;
    g_symbolRenderer->BeginDraw(&canvas);
    if (const Image* pin = images_.Get(kPinImageId, u"PNG")) {
        const WorldPoint position = *position_.Take();
        const IntPoint tip = transform.WorldToScreen(position.x, position.y);
        DrawMarkerImage(canvas, *pin, tip, kMarkerHeightMm / g_pixelSizeMm);
    }
    g_symbolRenderer->EndDraw();
}

}  // namespace Tavrik

#include "app/layers/zone_layer.h"

#include <algorithm>
#include <string>

#include "core/view_transform.h"
#include "ui/canvas/canvas.h"
#include "ui/toolkit/pixel_size.h"

namespace {

// Drawing values, sizes in millimetres on the screen.
constexpr float kOutlineWidthPixels = 2.0F;
constexpr float kFontMm = 4.0F;
constexpr float kBoxMarginXMm = 4.0F;
constexpr float kBoxMarginYMm = 2.0F;
// An eastern strip needs room for its label and this much more; the western ones do not.
constexpr float kFitMarginMm = 4.0F;

// One run of strips: how many, where the first starts (as an offset from the world's left edge),
// and the numbers shown for strip k.
struct StripRun {
    int count;
    double firstOffset;
    int firstZone;
    int firstMeridian;
    int meridianStep;
    bool eastern;
};

std::u16string Label(int zone, int meridian)
{
    const std::string digits = std::to_string(zone);
    const std::string degrees = std::to_string(meridian);
    std::u16string label(digits.begin(), digits.end());
    label += u"带\r\n";
    label.append(degrees.begin(), degrees.end());
    label += u"°";
    return label;
}

}  // namespace

void ZoneLyr::Draw(Tavrik::Canvas& canvas, Tavrik::Chart& chart, const ViewTransform& transform)
{
    (void)chart;
    if (mode != kZonesThreeDegrees && mode != kZonesSixDegrees) return;
    const ScreenRect world = transform.WorldRectToScreen(transform.world);
    const double left = world.left;
    const double right = world.right;
    const double width = right - left;
    const double bandTop = std::max<double>(transform.top, world.top);
    const double bandBottom = std::min<double>(transform.top + transform.height, world.bottom);
    const double bandMiddle = (bandTop + bandBottom) / 2;

    const bool three = mode == kZonesThreeDegrees;
    const double strip = width / (three ? 120 : 60);
    const int perRun = three ? 60 : 30;
    const int step = three ? 3 : 6;
    // The eastern run starts at the prime meridian (6-degree zones) or 1.5 degrees east of it.
    const auto easternOffset = static_cast<double>(static_cast<float>(three ? width / 2 + strip / 2 : width / 2));
    const double westernOffset = three ? strip / 2 : 0;
    const StripRun runs[] = {{perRun, easternOffset, 1, 3, step, true},
                             {perRun, westernOffset, perRun + 1, 183, step, false}};

    const float pixelMm = Tavrik::g_pixelSizeMm;
    canvas.SetStrokeColor(218, 70, 45, 255);
    canvas.SetStrokeWidth(kOutlineWidthPixels);
    canvas.SetFillColor(108, 159, 67, 210);
    canvas.SetTextColor(255, 255, 255, 200);
    canvas.SetFont(u"Consolas", kFontMm / pixelMm, false, false);
    const float marginX = kBoxMarginXMm / pixelMm;
    const float marginY = kBoxMarginYMm / pixelMm;
    const float fitMargin = kFitMarginMm / pixelMm;

    for (const StripRun& run : runs) {
        for (int k = 0; k < run.count; ++k) {
            const auto stripLeft = static_cast<float>(left + run.firstOffset + k * strip);
            const auto stripRight = static_cast<float>(std::min(static_cast<double>(stripLeft) + strip, right));
            const std::u16string label = Label(run.firstZone + k, run.firstMeridian + run.meridianStep * k);
            const Tavrik::RectF measured = canvas.MeasureText(0, 0, label);
            const float textWidth = measured.Width();
            const float textHeight = measured.Height();
            // Once the strips are narrower than their labels nothing more is drawn.
            if ((run.eastern ? textWidth + fitMargin : textWidth) > strip) return;

            canvas.DrawRect(stripLeft, static_cast<float>(world.top), stripRight, static_cast<float>(world.bottom), 1);
            const float centreX = (stripLeft + stripRight) / 2;
            const auto centreY = static_cast<float>(bandMiddle);
            const Tavrik::RectF box{centreX - textWidth / 2 - marginX, centreY - textHeight / 2 - marginY,
                                    centreX + textWidth / 2 + marginX, centreY + textHeight / 2 + marginY};
            canvas.DrawRect(box.left, box.top, box.right, box.bottom, 0);
            const Tavrik::RectF text = canvas.MeasureText(0, 0, label);
            canvas.DrawText(box.left + (box.Width() - text.Width()) / 2 - text.left,
                            box.top + (box.Height() - text.Height()) / 2 - text.top, label);
        }
    }
}

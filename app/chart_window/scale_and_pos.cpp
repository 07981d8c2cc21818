/*
 * Paints the cursor position and the scale as three text rows and opens the locate dialog on a
 * double click. The constructor hangs both reactions on the view's callbacks, and each paint reads
 * the cursor, the position format and the transform afresh from the chart window, so no text is
 * stored here.
 */
#include "app/chart_window/scale_and_pos.h"

#include <cmath>

#include "app/chart_window/chart_view.h"
#include "app/dialogs/dlg_scale_and_pos.h"
#include "app/panel/panel_style.h"
#include "core/code_page.h"
#include "core/position_text.h"
#include "ui/canvas/canvas.h"

namespace Tavrik {

namespace {

constexpr float kFontMm = 3.51f;
// The texts end this far left of the right edge.
constexpr float kRightMarginMm = 2.0f;
// The ANSI code page the degree-minute texts are written in.
constexpr int kAnsiCodePage = 936;

}  // namespace

std::u16string ScaleReadout(double pixelsPerMetre, float pixelSizeMm)
{
    // 1000 / pixelSizeMm is the number of pixels in a metre of screen; dividing by the pixels per
    // metre of ground gives the scale. With 0.25 mm and 0.08 pixels per metre, 4000 / 0.08 gives
    // "1 : 50000".
    const double denominator = 1000.0 / pixelSizeMm / pixelsPerMetre;
    return Utf16("1 : " + std::to_string(std::llround(denominator)));
}

CScaleAndPos::CScaleAndPos(CChartView& owner) : chartView(owner)
{
    OnPaint = [this](uiView&, Canvas* canvas) {
        if (canvas != nullptr && frame.Width() > 0 && frame.Height() > 0) Paint(*canvas);
    };
    OnDoubleClick = [this](uiView&, float, float) { ShowLocateDialog(); };
}

void CScaleAndPos::ShowLocateDialog()
{
    if (locateDialog == nullptr) {
        locateDialog = new CDlgScaleAndPos(&chartView);
        locateDialog->Create(&chartView);
    }
    locateDialog->show();
}

void CScaleAndPos::Paint(Canvas& canvas)
{
    SetFill(canvas, kPanelGrey);
    canvas.DrawRect(frame.left, frame.top, frame.right, frame.bottom, Canvas::kFill);
    SetTextColour(canvas, kPanelWhite);
    canvas.SetFont(u"", MmToPixels(*this, kFontMm), false, false);

    RenderBarrier(nullptr);
    const ViewTransform transform = chartView.chart.transform;
    double longitude = 0;
    double latitude = 0;
    chartView.CursorPosition(longitude, latitude);
    std::u16string texts[3];
    // Format 1 selects degrees, minutes and seconds, and any other value the degree-minute texts.
    // Those are byte strings and need converting from their code page before they can be drawn.
    if (chartView.locationFormat == 1) {
        texts[0] = FormatDms(longitude);
        texts[1] = FormatDms(latitude);
    } else {
        texts[0] = Utf8ToWide(FormatLonDm(longitude), kAnsiCodePage);
        texts[1] = Utf8ToWide(FormatLatDm(latitude), kAnsiCodePage);
    }
    texts[2] = ScaleReadout(transform.resolution, PixelSizeMm());

    // Three equal rows fill the frame: at a height of 60, the second one runs from 20 to 40 below
    // the top.
    const float rowHeight = frame.Height() / 3;
    const float right = frame.right - MmToPixels(*this, kRightMarginMm);
    for (int row = 0; row < 3; ++row) {
        const float top = frame.top + rowHeight * static_cast<float>(row);
        canvas.DrawTextAligned(texts[row], RectF{frame.left, top, right, top + rowHeight}, 2, 2);
    }
}

}  // namespace Tavrik

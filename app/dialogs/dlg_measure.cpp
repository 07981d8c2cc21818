/*
 * Switches the chart window's measuring on and off and shows the length it reports. Showing the
 * dialog sets the window's flags and attaches the measuring layer; closing it goes through Reset,
 * which undoes both. The points and the flags live in g_chartWindow and the snapping index in
 * g_geometryEditState, so the dialog itself holds little more than the text, the snap tick and its
 * share of the layer. The handlers check g_chartWindow first, since the dialog can exist without a
 * chart window.
 */
#include "app/dialogs/dlg_measure.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/layers/measure_lyr.h"
#include "app/layers/tool_layers.h"
#include "app/layers/window_state.h"
#include "core/code_page.h"
#include "platform/widgets/data_exchange.h"
#include "portrayal/view/pixel_size.h"

namespace Tavrik {

namespace {

constexpr char16_t kNoLength[] = u"总长：0米";
constexpr float kCornerRightMm = 5.0f;
constexpr float kCornerBottomMm = 21.0f;

}  // namespace

void MoveToolWindowToCorner(QWidget& dialog)
{
    const QWidget* owner = dialog.parentWidget();
    if (owner == nullptr) return;
    const QWidget* main = owner->window();
    // Millimetres divided by the size of a pixel give pixels, with the fraction cut off. At 0.25
    // mm a pixel, 5 mm is 20 pixels and 21 mm is 84.
    const int right = static_cast<int>(kCornerRightMm / g_pixelSizeMm);
    const int bottom = static_cast<int>(kCornerBottomMm / g_pixelSizeMm);
    dialog.move(main->mapToGlobal(
        QPoint(main->width() - dialog.frameGeometry().width() - right, main->height() - dialog.frameGeometry().height() - bottom)));
}

CDlgMeasure::CDlgMeasure(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("距离量算"));
    auto* column = new QVBoxLayout(this);
    auto* length = new QLabel(this);
    length->setMinimumWidth(220);
    auto* row = new QHBoxLayout;
    auto* snapCheck = new QCheckBox(QStringLiteral("开启捕捉"), this);
    auto* clear = new QPushButton(QStringLiteral("清除"), this);
    column->addWidget(length);
    column->addLayout(row);
    row->addWidget(snapCheck);
    row->addStretch();
    row->addWidget(clear);
    AddControl(kLengthText, length);
    AddControl(kClearButton, clear);
    AddControl(kSnapCheck, snapCheck);
    MapCommand(kClearButton, [this] { OnClear(); });
    MapCommand(kSnapCheck, [this] { OnSnap(); });
}

void CDlgMeasure::DoDataExchange(DataExchange& exchange)
{
    exchange.Text(kLengthText, lengthText);
    exchange.Check(kSnapCheck, snap);
}

bool CDlgMeasure::OnInitDialog()
{
    // Set before the base call, so that the label already shows zero when the dialog first
    // appears.
    lengthText = kNoLength;
    return DialogBase::OnInitDialog();
}

void CDlgMeasure::OnShowWindow(bool show)
{
    if (!show || g_chartWindow == nullptr) return;
    g_chartWindow->measuring = true;
    g_chartWindow->restartMeasurement = false;
    // The check box keeps its tick while the dialog is hidden, as Reset does not touch it. It is
    // read back here so that the window's snapTracking agrees with what the user sees.
    UpdateData(true);
    g_chartWindow->snapTracking = snap != 0;
    AttachLayer();
    MoveToolWindowToCorner(*this);
}

void CDlgMeasure::AttachLayer()
{
    if (g_chartWindow == nullptr) return;
    // Created on the first show and again after a Reset, which gives the layer up.
    if (!layer) layer = std::make_shared<CMeasureLyr>();
    AddToolLayer(g_chartWindow->chart, g_chartWindow->chart.paintOverlays, layer);
}

void CDlgMeasure::Reset()
{
    if (g_chartWindow != nullptr) {
        // The overlay is found by the layer's address, so it has to leave the overlays before
        // layer.reset() below. A second Reset finds no layer and skips this step.
        if (layer) RemoveToolLayer(g_chartWindow->chart, g_chartWindow->chart.paintOverlays, layer.get());
        g_chartWindow->measuring = false;
        g_chartWindow->restartMeasurement = true;
        g_chartWindow->measuredPoints = {};
        g_chartWindow->measuredLengthText.clear();
        g_chartWindow->Widget()->update();
    }
    layer.reset();
    lengthText = kNoLength;
    g_geometryEditState.ClearSnapIndex();
    UpdateData(false);
}

void CDlgMeasure::ShowLength(const std::string& text)
{
    lengthText = FromUtf8(text);
    UpdateData(false);
}

void CDlgMeasure::OnCancel()
{
    // The measurement ends before the base class closes the dialog.
    Reset();
    DialogBase::OnCancel();
}

void CDlgMeasure::OnSnap()
{
    UpdateData(true);
    if (g_chartWindow != nullptr) g_chartWindow->snapTracking = snap != 0;
    // With snapping off the index has no use here, so it is emptied at once.
    if (snap == 0) g_geometryEditState.ClearSnapIndex();
}

// Unlike Reset, this leaves measuring on and the layer in place: the next tap starts a new line.
void CDlgMeasure::OnClear()
{
    if (g_chartWindow != nullptr) {
        g_chartWindow->restartMeasurement = true;
        g_chartWindow->measuredPoints.clear();
        g_chartWindow->Widget()->update();
    }
    lengthText = kNoLength;
    UpdateData(false);
}

void CloseMeasureDialog()
{
    // Goes through the chart window, so callers need no pointer to the dialog; without a window it
    // does nothing.
    if (g_chartWindow != nullptr) g_chartWindow->CloseMeasuring();
}

}  // namespace Tavrik

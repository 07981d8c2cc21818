/*
 * Centres the chart on a typed position and sets a typed scale, with a pin layer marking the
 * place. Opening fills the fields from the cursor position and the current scale; both commands
 * then read the fields back, and ParsedPosition turns the two texts into world coordinates. The
 * pin is shared between this dialog and the chart's render layers, so AttachLayer and DetachLayer
 * have to be paired: showing attaches it, cancelling or destroying the dialog detaches it.
 */
#include "app/dialogs/dlg_scale_and_pos.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>


#include "app/dialogs/dlg_measure.h"
#include "app/dialogs/dlg_scale_range.h"
#include "app/layers/location_lyr.h"
#include "app/layers/tool_layers.h"
#include "app/layers/window_state.h"
#include "core/code_page.h"
#include "core/position_text.h"
#include "platform/widgets/data_exchange.h"
#include "platform/widgets/message_box.h"
#include "store/chart_library.h"

namespace Tavrik {

namespace {

// The code page of the degree-minute texts.
constexpr int kAnsiCodePage = 936;

}  // namespace

CDlgScaleAndPos::CDlgScaleAndPos(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("坐标定位与比例尺"));
    auto* grid = new QGridLayout(this);
    auto* longitude = new QLineEdit(this);
    auto* latitude = new QLineEdit(this);
    auto* scaleEdit = new QLineEdit(this);
    auto* locate = new QPushButton(QStringLiteral("定位"), this);
    auto* setScale = new QPushButton(QStringLiteral("设置比例尺"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    grid->addWidget(new QLabel(QStringLiteral("经度"), this), 0, 0);
    grid->addWidget(longitude, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("纬度"), this), 1, 0);
    grid->addWidget(latitude, 1, 1);
    grid->addWidget(locate, 0, 2, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("比例尺 1："), this), 2, 0);
    grid->addWidget(scaleEdit, 2, 1);
    grid->addWidget(setScale, 2, 2);
    grid->addWidget(close, 3, 2);
    AddControl(kLongitudeEdit, longitude);
    AddControl(kLatitudeEdit, latitude);
    AddControl(kScaleEdit, scaleEdit);
    AddControl(kLocateButton, locate);
    AddControl(kSetScaleButton, setScale);
    AddControl(kCloseButton, close);
    MapCommand(kLocateButton, [this] { OnLocate(); });
    MapCommand(kSetScaleButton, [this] { OnSetScale(); });
    // "关闭" closes as the close box does.
    MapCommand(kCloseButton, [this] { OnCancel(); });
}

CDlgScaleAndPos::~CDlgScaleAndPos() { DetachLayer(); }

void CDlgScaleAndPos::DoDataExchange(DataExchange& exchange)
{
    exchange.Text(kLongitudeEdit, longitudeText);
    exchange.Text(kLatitudeEdit, latitudeText);
    exchange.Unsigned(kScaleEdit, scale);
}

bool CDlgScaleAndPos::OnInitDialog()
{
    // Without a chart window the texts and the scale keep the values they had.
    if (g_chartWindow != nullptr) {
        RenderBarrier(nullptr);
        double longitude = 0, latitude = 0;
        g_chartWindow->CursorPosition(longitude, latitude);
        longitudeText = Utf8ToWide(FormatLonDm(longitude), kAnsiCodePage);
        latitudeText = Utf8ToWide(FormatLatDm(latitude), kAnsiCodePage);
        scale = CurrentScaleDenominator();
    }
    AttachLayer();
    return DialogBase::OnInitDialog();
}

void CDlgScaleAndPos::AttachLayer()
{
    if (g_chartWindow == nullptr) return;
    // A pin already held is used again, so attaching both when the dialog is initialised and when
    // it is shown does not create a second one. After DetachLayer the pointer is empty and a new
    // pin is made.
    if (!layer) layer = std::make_shared<CLocationLyr>();
    AddToolLayer(g_chartWindow->chart, g_chartWindow->chart.renderLayers, layer);
}

void CDlgScaleAndPos::DetachLayer()
{
    // The render layers must let go of the pin first, as dropping only this pointer would leave it
    // in the chart. The pointer is released even when the chart window is already gone.
    if (layer && g_chartWindow != nullptr) RemoveToolLayer(g_chartWindow->chart, g_chartWindow->chart.renderLayers, layer.get());
    layer.reset();
}

void CDlgScaleAndPos::OnShowWindow(bool show)
{
    if (!show) return;
    AttachLayer();
    MoveToolWindowToCorner(*this);
}

void CDlgScaleAndPos::OnCancel()
{
    DetachLayer();
    DialogBase::OnCancel();
}

bool CDlgScaleAndPos::ParsedPosition(double& x, double& y)
{
    // A longitude past the date line names no place, and the chart's Mercator has no picture of
    // a pole: such a text is refused like one that does not parse.
    double longitude = 0, latitude = 0;
    // The limits differ: a longitude of exactly 180 is accepted, but a latitude of exactly 90 is
    // refused, since Mercator's northing grows without bound towards the pole. Longitude is
    // checked first, so two bad texts give one message.
    if (!ParseLatLon(longitudeText, &longitude) || std::fabs(longitude) > 180) {
        ShowMessage(this, "输入的经度格式有误！");
        if (QWidget* edit = GetDlgItem(kLongitudeEdit)) edit->setFocus();
        return false;
    }
    if (!ParseLatLon(latitudeText, &latitude) || std::fabs(latitude) >= 90) {
        ShowMessage(this, "输入的纬度格式有误！");
        if (QWidget* edit = GetDlgItem(kLatitudeEdit)) edit->setFocus();
        return false;
    }
    // x and y are written only here, so a refused text leaves the caller's values alone.
    GetChartLibrary().Projection().Forward(longitude, latitude, x, y);
    return true;
}

void CDlgScaleAndPos::OnLocate()
{
    if (!UpdateData(true) || g_chartWindow == nullptr) return;
    double x = 0, y = 0;
    if (!ParsedPosition(x, y)) return;
    // The pin moves first: centring wakes the render thread, whose frame must already show it.
    if (layer) layer->MoveTo({x, y});
    g_chartWindow->chart.CenterOn(x, y, false);
}

void CDlgScaleAndPos::OnSetScale()
{
    if (!UpdateData(true) || g_chartWindow == nullptr) return;
    // The scale is applied before the position is parsed, so it stays in force even when a text is
    // then refused. Unlike OnLocate, this command leaves the pin where it is.
    g_chartWindow->chart.SetScaleAt(scale, 0, 0, false);
    double x = 0, y = 0;
    if (!ParsedPosition(x, y)) return;
    g_chartWindow->chart.CenterOn(x, y, false);
}

}  // namespace Tavrik

/*
 * Builds a small window that edits one scale denominator and hands it to the owner. The number
 * lives in `minScale`; `scaleText_` is its text form, which DoDataExchange moves to and from the
 * edit. OK turns the text back into a number, then asks `onApply`; a bad number or a refusal
 * leaves the window open.
 */
#include "app/dialogs/dlg_scale_setting.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>
#include <string>

#include "app/layers/window_state.h"
#include "editing/object_scale_edit.h"
#include "platform/widgets/data_exchange.h"
#include "platform/widgets/message_box.h"
#include "portrayal/view/pixel_size.h"

namespace Tavrik {

CDlgScaleSetting::CDlgScaleSetting(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("最小显示比例尺设置"));
    auto* grid = new QGridLayout(this);
    auto* edit = new QLineEdit(this);
    auto* hint = new QLabel(this);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    auto* useCurrent = new QPushButton(QStringLiteral("使用当前比例"), this);
    ok->setDefault(true);
    grid->addWidget(new QLabel(QStringLiteral("比例尺 1："), this), 0, 0);
    grid->addWidget(edit, 0, 1);
    grid->addWidget(useCurrent, 0, 2);
    grid->addWidget(hint, 1, 0, 1, 3);
    grid->addWidget(ok, 2, 1);
    grid->addWidget(cancel, 2, 2);
    AddControl(kScaleEdit, edit);
    AddControl(kHintText, hint);
    AddControl(kUseCurrentScale, useCurrent);
    AddControl(IDOK, ok);
    AddControl(IDCANCEL, cancel);
    // Fills the edit from the chart on screen but applies nothing; without a chart window the
    // button does nothing.
    MapCommand(kUseCurrentScale, [this] {
        if (g_chartWindow == nullptr) return;
        RenderBarrier(&g_chartWindow->chart);
        minScale = CurrentScaleDenominator(g_pixelSizeMm, g_chartWindow->chart.transform.resolution);
        UpdateData(false);
    });
}

void CDlgScaleSetting::DoDataExchange(DataExchange& exchange)
{
    // Loading rebuilds the text from `minScale`, but a save leaves it unparsed: OnOK parses it and
    // so can refuse with its own message.
    if (!exchange.SaveAndValidate()) scaleText_ = std::to_string(minScale);
    exchange.Text(kScaleEdit, scaleText_);
}

void CDlgScaleSetting::OnOK()
{
    if (!UpdateData(true)) return;
    // The denominator is stored as an int32: anything else is refused, never wrapped.
    const std::optional<std::int32_t> parsed = ParseScaleDenominator(scaleText_);
    if (!parsed) {
        ShowMessage(this, kScaleNotANumber);
        if (QWidget* edit = GetDlgItem(kScaleEdit)) edit->setFocus();
        return;
    }
    minScale = *parsed;
    // `minScale` already holds the new value when the owner refuses it; the next OK parses the
    // edit afresh.
    if (onApply && !onApply(minScale)) return;
    EndDialog(IDOK);
}

}  // namespace Tavrik

/*
 * Lets the user enter the smallest and largest display scale as denominators and hands the pair to
 * onApply, which may refuse it. It also provides CurrentScaleDenominator, which the buttons, the
 * read-out and the locate dialog use to get the chart's present scale. The shown flag is set when
 * the window appears and cleared on both ways of closing, OK and cancel.
 */
#include "app/dialogs/dlg_scale_range.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

#include "app/layers/window_state.h"
#include "cloud/scale_range_edits.h"
#include "core/code_page.h"
#include "platform/widgets/data_exchange.h"
#include "platform/widgets/message_box.h"
#include "ui/toolkit/pixel_size.h"

namespace Tavrik {

std::uint32_t CurrentScaleDenominator()
{
    if (g_chartWindow == nullptr) return 0;
    RenderBarrier(nullptr);
    const double resolution = g_chartWindow->chart.transform.resolution;
    // Written as a negated comparison so that NaN is caught as well as zero and negative values;
    // "<= 0" would let NaN through to the division and lround.
    if (!(resolution > 0) || !(g_pixelSizeMm > 0)) return 0;
    return static_cast<std::uint32_t>(std::lround(1000.0 / g_pixelSizeMm / resolution));
}

CDlgScaleRange::CDlgScaleRange(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("显示比例尺范围设置"));
    auto* grid = new QGridLayout(this);
    auto* minimumEdit = new QLineEdit(this);
    auto* maximumEdit = new QLineEdit(this);
    auto* current = new QLabel(this);
    auto* useMin = new QPushButton(QStringLiteral("使用当前比例"), this);
    auto* useMax = new QPushButton(QStringLiteral("使用当前比例"), this);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    grid->addWidget(new QLabel(QStringLiteral("最小比例尺 1:"), this), 0, 0);
    grid->addWidget(minimumEdit, 0, 1);
    grid->addWidget(useMin, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("最大比例尺 1:"), this), 1, 0);
    grid->addWidget(maximumEdit, 1, 1);
    grid->addWidget(useMax, 1, 2);
    grid->addWidget(current, 2, 0, 1, 3);
    grid->addWidget(ok, 3, 1);
    grid->addWidget(cancel, 3, 2);
    AddControl(kMinimumEdit, minimumEdit);
    AddControl(kMaximumEdit, maximumEdit);
    AddControl(kCurrentScaleText, current);
    AddControl(kUseCurrentMin, useMin);
    AddControl(kUseCurrentMax, useMax);
    AddControl(IDOK, ok);
    AddControl(IDCANCEL, cancel);
    MapCommand(kUseCurrentMin, [this] {
        minimum = CurrentScaleDenominator();
        UpdateData(false);
    });
    MapCommand(kUseCurrentMax, [this] {
        maximum = CurrentScaleDenominator();
        UpdateData(false);
    });
}

void CDlgScaleRange::DoDataExchange(DataExchange& exchange)
{
    exchange.Unsigned(kMinimumEdit, minimum);
    exchange.Unsigned(kMaximumEdit, maximum);
    exchange.Text(kCurrentScaleText, currentScaleText);
}

bool CDlgScaleRange::OnInitDialog()
{
    // Worked out once per opening; the text does not follow later zooming.
    currentScaleText = FromUtf8("当前比例尺： 1:" + std::to_string(CurrentScaleDenominator()));
    return DialogBase::OnInitDialog();
}

void CDlgScaleRange::OnOK()
{
    if (!UpdateData(true)) return;
    // The values are denominators, so the minimum scale has the larger number: 500000 as minimum
    // with 10000 as maximum is the right way round.
    if (!IsScaleRangeValid(minimum, maximum)) {
        ShowMessage(this, "最小比例尺的值不能小于最大比例尺，\r值越大表示的比例尺越小！");
        return;
    }
    // A callback that returns false keeps the dialog open with shown still set; with no callback
    // the range is simply accepted.
    if (onApply && !onApply(minimum, maximum)) return;
    shown = false;
    EndDialog(IDOK);
}

void CDlgScaleRange::OnCancel()
{
    shown = false;
    DialogBase::OnCancel();
}

void CDlgScaleRange::OnShowWindow(bool show)
{
    // Hiding does not clear shown here; OnOK and OnCancel do that themselves.
    if (!show) return;
    shown = true;
    if (QWidget* owner = parentWidget())
        move(owner->mapToGlobal(QPoint((owner->width() - width()) / 2, (owner->height() - height()) / 2)));
}

}  // namespace Tavrik

/*
 * Shows a message with skip and abort buttons and a box to stop further prompts. Both buttons and
 * OnCancel end in Close, which keeps the answer in `outcome`; until then it is kNone.
 */
#include "app/dialogs/dlg_warning.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/widgets/data_exchange.h"

namespace Tavrik {

CDlgWarning::CDlgWarning(const std::string& text, QWidget* parent) : DialogBase(parent), message(text)
{
    setWindowTitle(QStringLiteral("错误"));
    auto* grid = new QGridLayout(this);
    auto* label = new QLabel(this);
    auto* dontAsk = new QCheckBox(QStringLiteral("不再提示"), this);
    auto* skip = new QPushButton(QStringLiteral("跳过"), this);
    auto* abort = new QPushButton(QStringLiteral("中断"), this);
    grid->addWidget(label, 0, 0, 1, 3);
    grid->addWidget(dontAsk, 1, 0);
    grid->addWidget(skip, 1, 1);
    grid->addWidget(abort, 1, 2);
    AddControl(kMessage, label);
    AddControl(kDontAsk, dontAsk);
    AddControl(kSkip, skip);
    AddControl(kAbort, abort);
    MapCommand(kSkip, [this] { Close(kSkipped); });
    MapCommand(kAbort, [this] { Close(kAborted); });
}

void CDlgWarning::DoDataExchange(DataExchange& exchange)
{
    exchange.Text(kMessage, message);
    exchange.Check(kDontAsk, dontAskAgain);
}

// Esc and the close box stop, as "中断" does.
void CDlgWarning::OnCancel() { Close(kAborted); }

// Reads the box into `dontAskAgain` before the dialog ends. The result code is IDOK for either
// answer, so the caller must tell them apart by `outcome`.
void CDlgWarning::Close(int chosen)
{
    outcome = chosen;
    UpdateData(true);
    EndDialog(IDOK);
}

}  // namespace Tavrik

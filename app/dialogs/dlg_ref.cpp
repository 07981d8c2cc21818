/*
 * Asks for one of two projections and leaves the answer in result. The combo box index is
 * exchanged with result directly, so no table translates between them; cancelling overwrites it
 * with a value that is no item's index.
 */
#include "app/dialogs/dlg_ref.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/widgets/data_exchange.h"

namespace Tavrik {

CDlgRef::CDlgRef(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("指定空间坐标系"));
    auto* column = new QVBoxLayout(this);
    auto* projection = new QComboBox(this);
    // The order of the items is their meaning: index 0 must stay kEllipsoid and index 1 kSphere.
    projection->addItem(QStringLiteral("常规墨卡托投影"));
    projection->addItem(QStringLiteral("Web墨卡托投影"));
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("投影方式"), projection);
    column->addLayout(form);
    column->addLayout(buttons);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    AddControl(kProjectionCombo, projection);
    AddControl(IDOK, ok);
    AddControl(IDCANCEL, cancel);
}

void CDlgRef::DoDataExchange(DataExchange& exchange) { exchange.Index(kProjectionCombo, result); }

bool CDlgRef::OnInitDialog()
{
    // Set on every opening, so an earlier answer or kCancelled never carries over into a reused
    // dialog.
    result = kEllipsoid;
    return DialogBase::OnInitDialog();
}

void CDlgRef::OnOK()
{
    if (!UpdateData(true)) return;
    EndDialog(IDOK);
}

void CDlgRef::OnCancel()
{
    result = kCancelled;
    DialogBase::OnCancel();
}

}  // namespace Tavrik

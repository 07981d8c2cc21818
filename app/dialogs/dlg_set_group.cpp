/*
 * Shows one edit bound to `groupName`, with a hint that blank means ungrouped. OnOK is not
 * overridden, so the name travels through DoDataExchange alone: the caller sets it before showing
 * the dialog and reads it afterwards, and an empty name gets no message here.
 */
#include "app/dialogs/dlg_set_group.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/widgets/data_exchange.h"

namespace Tavrik {

CDlgSetGroup::CDlgSetGroup(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("设置分组"));
    auto* grid = new QGridLayout(this);
    auto* edit = new QLineEdit(this);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    grid->addWidget(new QLabel(QStringLiteral("分组名称"), this), 0, 0);
    grid->addWidget(edit, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("设为空表示未分组"), this), 1, 0, 1, 3);
    grid->addWidget(ok, 2, 1);
    grid->addWidget(cancel, 2, 2);
    AddControl(kGroupEdit, edit);
    AddControl(IDOK, ok);
    AddControl(IDCANCEL, cancel);
}

void CDlgSetGroup::DoDataExchange(DataExchange& exchange) { exchange.Text(kGroupEdit, groupName); }

}  // namespace Tavrik

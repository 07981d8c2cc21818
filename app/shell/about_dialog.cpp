// The About box.
#include "app/shell/about_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/widgets/modal_state.h"

namespace Tavrik {
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("AboutDlg");
    setWindowTitle(QStringLiteral("关于 Vostrafel"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Vostrafel，v2017112803.1.60"), this), 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("电子海图编辑器"), this), 1, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(buttons, 2, 0, 1, 2, Qt::AlignRight);
}

int CAboutDlg::exec()
{
    ModalScope modal;
    return QDialog::exec();
}

}  // namespace Tavrik

// The About box.
#include "app/shell/about_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/widgets/modal_state.h"
#include "platform/widgets/resource_images.h"

namespace Tavrik {
namespace {

// The icon's size in the box: an icon of the dialog font's height and a half.
constexpr int kIconPixels = 32;

}  // namespace
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("AboutDlg");
    setWindowTitle(QStringLiteral("关于 Vostrafel"));
    auto* layout = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(ResourceIcon(kProgramIconId).pixmap(kIconPixels, kIconPixels));
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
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

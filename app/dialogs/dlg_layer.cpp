/*
 * Asks for one layer name: the constructor takes the proposed name, DoDataExchange carries it to
 * the edit and back, and the caller reads it from the public member.
 */
#include "app/dialogs/dlg_layer.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/widgets/data_exchange.h"

namespace Tavrik {

CDlgLayer::CDlgLayer(const std::string& initialName, QWidget* parent) : DialogBase(parent), name(initialName)
{
    setWindowTitle(QStringLiteral("合并辅助图层"));
    auto* grid = new QGridLayout(this);
    auto* edit = new QLineEdit(this);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    grid->addWidget(new QLabel(QStringLiteral("辅助图层名称"), this), 0, 0);
    grid->addWidget(edit, 0, 1, 1, 2);
    grid->addWidget(ok, 1, 1);
    grid->addWidget(cancel, 1, 2);
    AddControl(kNameEdit, edit);
    AddControl(IDOK, ok);
    AddControl(IDCANCEL, cancel);
}

void CDlgLayer::DoDataExchange(DataExchange& exchange) { exchange.Text(kNameEdit, name); }

bool CDlgLayer::OnInitDialog()
{
    if (!DialogBase::OnInitDialog()) return false;
    // Runs after the base call, when the edit already holds the name. Selecting it all lets the
    // first key typed replace the proposal; with an empty name there is nothing to select and the
    // focus stays where the base put it.
    if (!name.empty()) {
        auto* edit = Item<QLineEdit>(kNameEdit);
        edit->setFocus();
        edit->selectAll();
    }
    return true;
}

}  // namespace Tavrik

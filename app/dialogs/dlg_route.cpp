/*
 * Asks for one name and accepts it only when it is not blank. The caller sets name and kindWord
 * first, since the titles are built from them when the dialog opens; after IDOK the typed text is
 * in name.
 */
#include "app/dialogs/dlg_route.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/dialog_text.h"
#include "platform/widgets/data_exchange.h"
#include "platform/widgets/message_box.h"

namespace Tavrik {

CDlgRoute::CDlgRoute(QWidget* parent, std::string word) : DialogBase(parent), kindWord(word.empty() ? "航线" : word)
{
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(this);
    frame->setObjectName("nameFrame");
    auto* frameLayout = new QVBoxLayout(frame);
    auto* edit = new QLineEdit(frame);
    frameLayout->addWidget(edit);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    layout->addWidget(frame);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    AddControl(kNameEdit, edit);
    AddControl(IDOK, ok);
    AddControl(IDCANCEL, cancel);
}

void CDlgRoute::DoDataExchange(DataExchange& exchange) { exchange.Text(kNameEdit, name); }

bool CDlgRoute::OnInitDialog()
{
    // Whether name is empty at this moment selects the wording: with kindWord "航线", an empty name
    // gives "添加航线" and a filled one "重命名航线".
    setWindowTitle(QString::fromStdString((name.empty() ? "添加" : "重命名") + kindWord));
    if (auto* frame = findChild<QGroupBox*>("nameFrame")) frame->setTitle(QString::fromStdString(kindWord + "名称"));
    return DialogBase::OnInitDialog();
}

void CDlgRoute::OnOK()
{
    if (!UpdateData(true)) return;
    // Returning without EndDialog keeps the dialog open for another try.
    if (IsBlank(name)) {
        ShowMessage(this, "请输入名称！");
        return;
    }
    EndDialog(IDOK);
}

}  // namespace Tavrik

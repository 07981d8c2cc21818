/*
 * Asks for a user name and password and tries to start editing with them. OK copies the fields
 * into the members, hands them to SignIn with the shared workspace session, and ends the dialog
 * only if the result says editing has begun. Otherwise the dialog stays open for another try, and
 * the result's message, if there is one, is shown.
 */
#include "app/dialogs/dlg_begin_edit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "cloud/sign_in.h"
#include "cloud/workspace_session.h"
#include "core/code_page.h"
#include "platform/widgets/data_exchange.h"
#include "platform/widgets/message_box.h"

namespace Tavrik {

CDlgBeginEdit::CDlgBeginEdit(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("开始编辑"));
    auto* user = new QLineEdit(this);
    auto* password = new QLineEdit(this);
    password->setEchoMode(QLineEdit::Password);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("管理员"), this), 0, 0);
    grid->addWidget(user, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("密码"), this), 1, 0);
    grid->addWidget(password, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    AddControl(kUserEdit, user);
    AddControl(kPasswordEdit, password);
    AddControl(IDOK, ok);
    AddControl(IDCANCEL, cancel);
}

void CDlgBeginEdit::DoDataExchange(DataExchange& exchange)
{
    exchange.Text(kUserEdit, userText);
    exchange.Text(kPasswordEdit, passwordText);
}

void CDlgBeginEdit::OnOK()
{
    if (!UpdateData(true)) return;
    // The fields are UTF-16 and are converted with code page 65001, which is UTF-8. The callback
    // lets SignIn put a yes/no question to the user in the middle of the call, with this dialog as
    // its parent.
    const SignInResult result =
        SignIn(WorkspaceSession::Instance(), WideToUtf8(userText, 65001), WideToUtf8(passwordText, 65001),
               [this](const std::string& question) { return AskYesNo(this, question); });
    if (result.editing) {
        EndDialog(IDOK);
        return;
    }
    // An empty message shows no box; the dialog just stays open.
    if (!result.message.empty()) ShowMessage(this, result.message);
}

}  // namespace Tavrik

/*
 * Puts a question on screen with three answers and an apply-to-all box. Each answer button goes
 * through Choose, which records the answer in `choice` and closes the dialog, so the caller reads
 * `choice` and `applyToAll` once it has closed.
 */
#include "app/dialogs/dlg_skip_or_replace.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/widgets/data_exchange.h"

CDlgSkipOrReplace::CDlgSkipOrReplace(const std::string& message, QWidget* parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("134"));
    setWindowTitle(QStringLiteral("跳过或替换海图"));
    auto* text = new QLabel(QString::fromStdString(message), this);
    auto* applyToAllBox = new QCheckBox(QStringLiteral("全部应用"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(applyToAllBox);
    buttons->addStretch();
    AddControl(kMessage, text);
    AddControl(kApplyToAll, applyToAllBox);
    const std::pair<int, QString> answers[] = {
        {kSkip, QStringLiteral("跳过")}, {kStop, QStringLiteral("停止")}, {kReplace, QStringLiteral("替换")}};
    for (const auto& [id, caption] : answers) {
        auto* button = new QPushButton(caption, this);
        buttons->addWidget(button);
        AddControl(id, button);
    }
    MapCommand(kSkip, [this] { Choose(Tavrik::SkipOrReplace::Skip); });
    MapCommand(kStop, [this] { Choose(Tavrik::SkipOrReplace::Stop); });
    MapCommand(kReplace, [this] { Choose(Tavrik::SkipOrReplace::Replace); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(buttons);
}

void CDlgSkipOrReplace::DoDataExchange(Tavrik::DataExchange& exchange) { exchange.Check(kApplyToAll, applyToAll); }

void CDlgSkipOrReplace::Choose(Tavrik::SkipOrReplace answer)
{
    // The box is read before the dialog ends, so `applyToAll` goes with the answer. The result
    // code is IDOK even for Stop: the answers differ in `choice` alone.
    UpdateData(true);
    choice = answer;
    EndDialog(Tavrik::IDOK);
}

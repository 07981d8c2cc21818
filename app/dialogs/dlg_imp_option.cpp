/*
 * Asks what to do with an imported route whose name is already taken and carries the answer on to
 * later questions. The three buttons end in Choose, which writes the choice both to the dialog and
 * to the shared DuplicateAnswers; AskDuplicate consults those answers first and opens the dialog
 * only when none stands.
 */
#include "app/dialogs/dlg_imp_option.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/widgets/data_exchange.h"

namespace Tavrik {

CDlgImpOption::CDlgImpOption(QWidget* parent, DuplicateAnswers& answers) : DialogBase(parent), answers_(answers)
{
    setWindowTitle(QStringLiteral("重复处置"));
    auto* grid = new QGridLayout(this);
    auto* text = new QLabel(this);
    auto* all = new QCheckBox(QStringLiteral("全部应用"), this);
    auto* overwrite = new QPushButton(QStringLiteral("覆盖"), this);
    auto* skip = new QPushButton(QStringLiteral("跳过"), this);
    auto* stop = new QPushButton(QStringLiteral("终止"), this);
    stop->setDefault(true);
    grid->addWidget(text, 0, 0, 1, 4);
    grid->addWidget(all, 1, 0);
    grid->addWidget(overwrite, 1, 1);
    grid->addWidget(skip, 1, 2);
    grid->addWidget(stop, 1, 3);
    AddControl(kQuestion, text);
    AddControl(kApplyToAll, all);
    AddControl(kOverwrite, overwrite);
    AddControl(kSkip, skip);
    AddControl(kStop, stop);
    MapCommand(kApplyToAll, [this] {
        UpdateData(true);
        answers_.applyToAll = applyToAll_;
    });
    MapCommand(kOverwrite, [this] { Choose(DuplicateAction::kOverwrite); });
    MapCommand(kSkip, [this] { Choose(DuplicateAction::kSkip); });
    MapCommand(kStop, [this] { Choose(DuplicateAction::kStop); });
}

void CDlgImpOption::DoDataExchange(DataExchange& exchange)
{
    exchange.Text(kQuestion, question);
    exchange.Check(kApplyToAll, applyToAll_);
}

bool CDlgImpOption::OnInitDialog()
{
    // Copied before the base class call, so that the field already holds the last question's tick
    // when the dialog is set up.
    applyToAll_ = answers_.applyToAll;
    return DialogBase::OnInitDialog();
}

void CDlgImpOption::Choose(DuplicateAction action)
{
    UpdateData(true);
    choice = action;
    answers_.choice = action;
    answers_.applyToAll = applyToAll_;
    // All three buttons close with IDOK, so the result of DoModal does not tell them apart;
    // AskDuplicate reads choice instead.
    EndDialog(IDOK);
}

void CDlgImpOption::OnCancel()
{
    UpdateData(true);
    answers_.choice = choice;
    DialogBase::OnCancel();
}

// The dialog must have been built on the same answers object, because it stores its result there
// while the test below reads the parameter.
DuplicateAction AskDuplicate(CDlgImpOption& dialog, DuplicateAnswers& answers, const std::string& name)
{
    if (answers.applyToAll)
        return answers.choice == DuplicateAction::kSkip ? DuplicateAction::kSkip : DuplicateAction::kOverwrite;
    dialog.question = "[" + name + "]重复,请选择处理方式！";
    dialog.DoModal();
    return dialog.choice;
}

}  // namespace Tavrik

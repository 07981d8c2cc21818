/*
 * Asks a yes / no / cancel question through a modal Qt message box, or through a replaceable
 * function kept in one static when that is set.
 */
#include "platform/widgets/question_box.h"

#include <QMessageBox>
#include <QString>
#include <utility>

#include "platform/widgets/modal_state.h"

namespace Tavrik {
namespace {

QuestionAnswerer& InstalledAnswerer()
{
    static QuestionAnswerer answerer;
    return answerer;
}

}  // namespace

Answer AskYesNoCancel(QWidget* parent, const std::string& text)
{
    // Opened before the answerer is looked up, so a scripted answer runs under the same modal
    // scope as a real box.
    ModalScope modal;
    if (const QuestionAnswerer& answerer = InstalledAnswerer()) return answerer(text);
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Vostrafel"));
    box.setText(QString::fromStdString(text));
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

QuestionAnswerer SetQuestionAnswerer(QuestionAnswerer answerer)
{
    return std::exchange(InstalledAnswerer(), std::move(answerer));
}

}  // namespace Tavrik

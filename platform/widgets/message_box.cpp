// Message boxes over QMessageBox, with the answerer seam that tests use.
#include "platform/widgets/message_box.h"

#include <QMessageBox>
#include <QString>
#include <utility>

#include "platform/widgets/modal_state.h"

namespace Tavrik {
namespace {

// The public functions all go through Run, which holds the modal flag and takes the answer either
// from the installed answerer or from a QMessageBox built for the kind. The answerer lives in a
// function-local static, handed out by reference so that SetMessageAnswerer can swap it and return
// the old one for later restoring. While it is empty, real boxes are shown.
MessageAnswerer& InstalledAnswerer() {
    static MessageAnswerer answerer;
    return answerer;
}

bool Run(QWidget* parent, MessageKind kind, const std::string& text) {
    ModalScope modal;
    if (const MessageAnswerer& answerer = InstalledAnswerer()) return answerer(kind, text);

    // The boxes carry the program's name as their title, as the framework's boxes did.
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Vostrafel"));
    box.setText(QString::fromStdString(text));
    switch (kind) {
    case MessageKind::Plain:
        box.setIcon(QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageKind::YesNo:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    }
    // Any result other than Yes gives false: No, a question dismissed with Esc, and the Ok of the
    // other two kinds, whose callers drop the value.
    return box.exec() == QMessageBox::Yes;
}

}  // namespace

void ShowMessage(QWidget* parent, const std::string& text) { Run(parent, MessageKind::Plain, text); }

void ShowError(QWidget* parent, const std::string& text) { Run(parent, MessageKind::Error, text); }

bool AskYesNo(QWidget* parent, const std::string& text) { return Run(parent, MessageKind::YesNo, text); }

MessageAnswerer SetMessageAnswerer(MessageAnswerer answerer) {
    return std::exchange(InstalledAnswerer(), std::move(answerer));
}

}  // namespace Tavrik

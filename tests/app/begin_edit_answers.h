// Types into the begin-edit dialog that a tap on 开始编辑 opens, as a user does: each pair of user
// name and password in turn, OK after each (the dialog stays open after a refused one), cancel
// once the pairs are used up. Made before the tap; it must live until the dialog has closed.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QObject>
#include <QTimer>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "app/dialogs/dlg_begin_edit.h"

namespace Tavrik::test {

class BeginEditAnswers {
public:
    explicit BeginEditAnswers(std::vector<std::pair<std::string, std::string>> attempts) : attempts_(std::move(attempts))
    {
        QTimer::singleShot(0, &context_, [this] { Type(); });
    }

private:
    void Type()
    {
        auto* dialog = dynamic_cast<CDlgBeginEdit*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        auto* box = static_cast<QDialog*>(dialog);  // the framework's own OK and cancel
        if (next_ >= attempts_.size()) {
            box->reject();
            return;
        }
        dialog->Item<QLineEdit>(CDlgBeginEdit::kUserEdit)->setText(QString::fromStdString(attempts_[next_].first));
        dialog->Item<QLineEdit>(CDlgBeginEdit::kPasswordEdit)->setText(QString::fromStdString(attempts_[next_].second));
        ++next_;
        box->accept();
        if (box->isVisible()) QTimer::singleShot(0, &context_, [this] { Type(); });
    }

    std::vector<std::pair<std::string, std::string>> attempts_;
    std::size_t next_ = 0;
    // Drops a typing still waiting when the answers go (no dialog was opened).
    QObject context_;
};

}  // namespace Tavrik::test

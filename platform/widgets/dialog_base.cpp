// The dialog base over QDialog: Qt's accept, reject, key and show events are routed to the
// framework steps the dialogs override.
#include "platform/widgets/dialog_base.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>
#include <utility>

#include "platform/widgets/data_exchange.h"
#include "platform/widgets/modal_state.h"

namespace Tavrik {

DialogBase::DialogBase(QWidget* parent) : QDialog(parent) { installEventFilter(this); }

DialogBase::~DialogBase() = default;

int DialogBase::DoModal()
{
    // Each run starts from the members, as a dialog made afresh for the run would.
    if (!OnInitDialog()) return -1;
    initialised_ = true;
    ModalScope modal;
    return exec();
}

bool DialogBase::Create(QWidget* parent)
{
    modeless_ = true;
    setParent(parent, windowFlags() | Qt::Dialog);
    setModal(false);
    initialised_ = OnInitDialog();
    return initialised_;
}

void DialogBase::EndDialog(int result)
{
    if (modeless_) {
        hide();
        return;
    }
    done(result);
}

bool DialogBase::UpdateData(bool saveAndValidate)
{
    DataExchange exchange(*this, saveAndValidate);
    DoDataExchange(exchange);
    return !exchange.Failed();
}

QWidget* DialogBase::GetDlgItem(int id) const
{
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

void DialogBase::AddControl(int id, QWidget* control, bool startsGroup)
{
    if (control == nullptr) return;
    // Named by its id unless it has a name, so that lookups by name find it too.
    if (control->objectName().isEmpty()) control->setObjectName(QString::number(id));
    if (controls_.emplace(id, control).second) order_.push_back(id);
    if (startsGroup) groupStarts_.push_back(id);
    control->installEventFilter(this);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnButton(id); });
    }
}

bool DialogBase::StartsGroup(int id) const
{
    return std::find(groupStarts_.begin(), groupStarts_.end(), id) != groupStarts_.end();
}

void DialogBase::MapCommand(int id, std::function<void()> handler) { commands_[id] = std::move(handler); }

void DialogBase::DoDataExchange(DataExchange&) {}

bool DialogBase::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void DialogBase::OnOK()
{
    if (!UpdateData(true)) return;
    EndDialog(IDOK);
}

void DialogBase::OnCancel() { EndDialog(IDCANCEL); }

void DialogBase::OnShowWindow(bool) {}

bool DialogBase::PreTranslateMessage(QObject*, QEvent*) { return false; }

void DialogBase::reject() { OnCancel(); }

void DialogBase::accept() { OnOK(); }

void DialogBase::OnButton(int id)
{
    if (const auto it = commands_.find(id); it != commands_.end()) {
        it->second();
    } else if (id == IDOK) {
        OnOK();
    } else if (id == IDCANCEL) {
        OnCancel();
    }
}

// The button Enter presses: a push button that has the focus, else the dialog's default push
// button; without either, Enter is OK. A disabled button takes Enter and does nothing.
void DialogBase::PressDefault()
{
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    QPushButton* target = focused != nullptr && focused->autoDefault() ? focused : nullptr;
    if (target == nullptr) {
        for (QPushButton* button : findChildren<QPushButton*>()) {
            if (button->isDefault()) {
                target = button;
                break;
            }
        }
    }
    if (target == nullptr) {
        OnOK();
    } else if (target->isEnabled() && target->isVisible()) {
        target->click();
    }
}

void DialogBase::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier) {
        PressDefault();
        return;
    }
    QDialog::keyPressEvent(event);  // Esc runs reject, that is OnCancel
}

void DialogBase::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) OnShowWindow(true);
}

void DialogBase::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous()) OnShowWindow(false);
}

bool DialogBase::eventFilter(QObject* target, QEvent* event)
{
    if (PreTranslateMessage(target, event)) return true;
    return QDialog::eventFilter(target, event);
}

}  // namespace Tavrik

// The exchange functions over the Qt controls the dialogs use. Texts cross as UTF-8 or UTF-16;
// numbers through the locale-free texts of number_text.h.
#include "platform/widgets/data_exchange.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

#include <optional>
#include <type_traits>

#include "platform/widgets/dialog_base.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/number_text.h"

namespace Tavrik {
namespace {

// The control's text by its kind, tried in turn. No value means a kind without text here, which
// callers must tell from an empty text: they then leave their variable as it is.
std::optional<QString> ControlText(const QWidget* control)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
    if (const auto* label = qobject_cast<const QLabel*>(control)) return label->text();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(control)) return plain->toPlainText();
    if (const auto* rich = qobject_cast<const QTextEdit*>(control)) return rich->toPlainText();
    if (const auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentText();
    // The base class covers push buttons, check boxes and radio buttons alike.
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
    return std::nullopt;
}

// Handles the same kinds as ControlText, so that what is shown can be read back; other kinds are
// left alone. A combo box that is not editable only selects an entry with this text, and keeps its
// selection when there is none.
void SetControlText(QWidget* control, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control)) label->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) plain->setPlainText(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(control)) rich->setPlainText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(control)) combo->setCurrentText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control)) group->setTitle(text);
}

// The unnamed pointer is never read: its type picks the overload, since overloads cannot differ by
// return type alone.
std::optional<int> ParseText(std::string_view text, int*) { return ParseIntText(text); }
std::optional<unsigned> ParseText(std::string_view text, unsigned*) { return ParseUnsignedText(text); }
std::optional<float> ParseText(std::string_view text, float*) { return ParseFloatText(text); }
std::optional<double> ParseText(std::string_view text, double*) { return ParseDoubleText(text); }

// Float and double get separate digit counts, so a float is not written with the digits of a
// double.
template <class Value>
std::string FormatValue(Value value)
{
    if constexpr (std::is_same_v<Value, float>) return FormatNumberText(value, kFloatDigits);
    else if constexpr (std::is_same_v<Value, double>) return FormatNumberText(value, kDoubleDigits);
    else return std::to_string(value);
}

// Whatever is neither int nor unsigned, here float and double, gets the general number message.
template <class Value>
const char* ParseMessage()
{
    if constexpr (std::is_same_v<Value, int>) return kNotIntegerMessage;
    else if constexpr (std::is_same_v<Value, unsigned>) return kNotUnsignedMessage;
    else return kNotNumberMessage;
}

// The limits go through FormatValue, so the message writes them the way the control shows its
// values.
template <class Value>
std::string RangeMessage(Value min, Value max)
{
    if constexpr (std::is_floating_point_v<Value>) return NumberRangeMessage(FormatValue(min), FormatValue(max));
    else return IntegerRangeMessage(FormatValue(min), FormatValue(max));
}

// The radio buttons of the group starting at `firstId`, in registration order.
std::vector<QRadioButton*> RadioButtons(const DialogBase& dialog, int firstId)
{
    std::vector<QRadioButton*> buttons;
    const std::vector<int>& ids = dialog.ControlIds();
    // Ids before firstId are skipped. With ids 10, 11, 12, 20 and firstId 11, where 20 starts a
    // group, the result is the buttons 11 and 12.
    bool inGroup = false;
    for (const int id : ids) {
        if (id == firstId) {
            inGroup = true;
        } else if (inGroup && dialog.StartsGroup(id)) {
            break;
        }
        if (!inGroup) continue;
        auto* radio = qobject_cast<QRadioButton*>(dialog.GetDlgItem(id));
        // A control that is missing or is no radio button also ends the group, even without a
        // group mark.
        if (radio == nullptr) break;
        buttons.push_back(radio);
    }
    return buttons;
}

}  // namespace

// After a failure this gives null, which makes the later exchanges return early: the user sees one
// message, and the variables after the bad field keep their values.
QWidget* DataExchange::Control(int id) const { return failed_ ? nullptr : dialog_.GetDlgItem(id); }

// Called while saving, with the control whose text was refused. Focus is set after the message has
// been shown, so the user is taken to that field.
void DataExchange::Fail(QWidget* control, const std::string& message)
{
    failed_ = true;
    ShowMessage(&dialog_, message);
    control->setFocus(Qt::OtherFocusReason);
    // Selected text is replaced by the next key typed.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
}

// The direction hangs on saving_: when it is false the variable goes to the control, otherwise the
// control's text goes to the variable.
void DataExchange::Text(int id, std::string& value)
{
    QWidget* control = Control(id);
    if (control == nullptr) return;
    if (!saving_) {
        SetControlText(control, QString::fromStdString(value));
    } else if (const std::optional<QString> text = ControlText(control)) {
        value = text->toStdString();
    }
}

void DataExchange::Text(int id, std::u16string& value)
{
    QWidget* control = Control(id);
    if (control == nullptr) return;
    if (!saving_) {
        SetControlText(control, QString::fromStdU16String(value));
    } else if (const std::optional<QString> text = ControlText(control)) {
        value = text->toStdU16String();
    }
}

// The common body of the numeric exchanges. min and max must be both null or both set, as only min
// is tested before both are read. While saving, value is written last, so a text that does not
// parse or is out of range leaves it unchanged.
template <class Value>
void DataExchange::ExchangeNumber(int id, Value& value, const Value* min, const Value* max)
{
    QWidget* control = Control(id);
    if (control == nullptr) return;
    if (!saving_) {
        SetControlText(control, QString::fromStdString(FormatValue(value)));
        return;
    }
    const std::optional<QString> text = ControlText(control);
    if (!text) return;
    // The typed null pointer selects the ParseText overload for Value.
    const std::optional<Value> parsed = ParseText(text->toStdString(), static_cast<Value*>(nullptr));
    if (!parsed) {
        Fail(control, ParseMessage<Value>());
        return;
    }
    // Both limits are allowed values: with 1 and 10, a 10 is stored and an 11 fails.
    if (min != nullptr && (*parsed < *min || *parsed > *max)) {
        Fail(control, RangeMessage(*min, *max));
        return;
    }
    value = *parsed;
}

// The forms without limits name the type explicitly, because Value cannot be deduced from a
// nullptr argument.
void DataExchange::Number(int id, float& value) { ExchangeNumber<float>(id, value, nullptr, nullptr); }
// The limits are this call's own parameters, so their addresses hold for as long as ExchangeNumber
// needs them.
void DataExchange::Number(int id, float& value, float min, float max) { ExchangeNumber(id, value, &min, &max); }
void DataExchange::Number(int id, double& value) { ExchangeNumber<double>(id, value, nullptr, nullptr); }
void DataExchange::Number(int id, double& value, double min, double max) { ExchangeNumber(id, value, &min, &max); }
void DataExchange::Integer(int id, int& value) { ExchangeNumber<int>(id, value, nullptr, nullptr); }
void DataExchange::Integer(int id, int& value, int min, int max) { ExchangeNumber(id, value, &min, &max); }
void DataExchange::Unsigned(int id, unsigned& value) { ExchangeNumber<unsigned>(id, value, nullptr, nullptr); }
void DataExchange::Unsigned(int id, unsigned& value, unsigned min, unsigned max)
{
    ExchangeNumber(id, value, &min, &max);
}

// The variable holds 0 for unchecked, 1 for checked and 2 for partially checked. Other buttons
// than check boxes have just the first two states.
void DataExchange::Check(int id, int& value)
{
    auto* box = qobject_cast<QAbstractButton*>(Control(id));
    if (box == nullptr) return;
    auto* tristate = qobject_cast<QCheckBox*>(box);
    if (saving_) {
        const Qt::CheckState state = tristate != nullptr ? tristate->checkState()
                                     : box->isChecked()  ? Qt::Checked
                                                         : Qt::Unchecked;
        value = state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
        return;
    }
    if (tristate != nullptr) {
        // Only a 2 turns the third state on; loading 0 or 1 later does not turn it off again.
        if (value == 2) tristate->setTristate(true);
        tristate->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
    } else {
        // A 2 shows as unchecked here, since this button has no third state.
        box->setChecked(value == 1);
    }
}

void DataExchange::Check(int id, bool& value)
{
    // Starts from value, so a control that is no button gives the same value back.
    int state = value ? 1 : 0;
    Check(id, state);
    // A partially checked box comes back as 2 and is stored as true.
    if (saving_ && !failed_ && dialog_.GetDlgItem(id) != nullptr) value = state != 0;
}

// index counts the group's buttons from 0 in registration order, so registering them in another
// order changes what a stored index means.
void DataExchange::RadioGroup(int firstId, int& index)
{
    if (Control(firstId) == nullptr) return;
    const std::vector<QRadioButton*> buttons = RadioButtons(dialog_, firstId);
    if (saving_) {
        // Stays -1 when no button is checked.
        index = -1;
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (buttons[i]->isChecked()) {
                index = static_cast<int>(i);
                break;
            }
        }
        return;
    }
    // Exclusive buttons cannot all be cleared; the group is cleared with exclusivity off.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // Remembered for each button and put back right after its state is set.
        const bool exclusive = buttons[i]->autoExclusive();
        buttons[i]->setAutoExclusive(false);
        // An index that matches no button, such as -1, clears the whole group.
        buttons[i]->setChecked(static_cast<int>(i) == index);
        buttons[i]->setAutoExclusive(exclusive);
    }
}

// Serves combo boxes and list widgets; other controls, and the null that Control gives after a
// failure, match neither cast and leave index alone.
void DataExchange::Index(int id, int& index)
{
    QWidget* control = Control(id);
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // -1 stands for no selection in both directions. On loading, an index outside the entries,
        // such as 5 with three of them, clears the selection.
        if (saving_) index = combo->currentIndex();
        else combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    } else if (auto* list = qobject_cast<QListWidget*>(control)) {
        if (saving_) index = list->currentRow();
        else list->setCurrentRow(index >= 0 && index < list->count() ? index : -1);
    }
}

}  // namespace Tavrik

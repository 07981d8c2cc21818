// One pass of a dialog's data exchange: DoDataExchange calls one function per member, naming the
// control by id. In the saving direction each reads and checks its control; the first failure
// shows the framework's message, puts the focus on the control, leaves its member unchanged and
// ends the pass (every later call does nothing). In the loading direction each writes its member
// into the control.
//
// A member whose control is missing or of a kind the function does not know is left alone in
// both directions.
#pragma once

#include <string>

class QWidget;

namespace Tavrik {

class DialogBase;

class DataExchange {
public:
    DataExchange(DialogBase& dialog, bool saveAndValidate) noexcept
        : dialog_(dialog), saving_(saveAndValidate) {}

    bool SaveAndValidate() const noexcept { return saving_; }
    bool Failed() const noexcept { return failed_; }

    // The text of an edit, a label, a combo box or a button; UTF-8 or UTF-16.
    void Text(int id, std::string& value);
    void Text(int id, std::u16string& value);
    // Numbers in the text of an edit. Floats are shown with 6 significant digits, doubles with
    // 15; integers in decimal. The ranges include both ends.
    void Number(int id, float& value);
    void Number(int id, float& value, float min, float max);
    void Number(int id, double& value);
    void Number(int id, double& value, double min, double max);
    void Integer(int id, int& value);
    void Integer(int id, int& value, int min, int max);
    void Unsigned(int id, unsigned& value);
    void Unsigned(int id, unsigned& value, unsigned min, unsigned max);
    // A check box's state: 0 clear, 1 checked, 2 the third state of a three-state box.
    void Check(int id, int& value);
    void Check(int id, bool& value);
    // The index of the checked radio button in the group that starts at `firstId` (the radio
    // buttons registered from it on, up to the next group), -1 when none is checked.
    void RadioGroup(int firstId, int& index);
    // The selected row of a combo box or list, -1 when none.
    void Index(int id, int& index);

private:
    QWidget* Control(int id) const;
    // Shows `message`, focuses the control and ends the pass.
    void Fail(QWidget* control, const std::string& message);
    // Reads the control's text and checks a parse and a range; the shared body of the number
    // functions.
    template <class Value>
    void ExchangeNumber(int id, Value& value, const Value* min, const Value* max);

    DialogBase& dialog_;
    bool saving_;
    bool failed_ = false;
};

}  // namespace Tavrik

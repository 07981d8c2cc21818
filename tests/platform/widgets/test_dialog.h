// A dialog with one control of every kind the data exchange knows, used by the dialog tests.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "platform/widgets/data_exchange.h"
#include "platform/widgets/dialog_base.h"

namespace Tavrik::testing {

// The numbers play no part in the order of a radio group: 1091 is the third of the group that
// starts at 1110. What counts is the order in which the controls are added.
enum TestControl {
    kScreenSize = 1014,  // float, 7 to 100
    kScale = 1082,       // unsigned
    kOffset = 1068,      // double
    kFontOffset = 1030,  // int, -128 to 127
    kName = 1026,        // text
    kSnap = 1084,        // check box
    kFirstRadio = 1110,  // radio group of three
    kSecondRadio = 1111,
    kThirdRadio = 1091,
    kOtherGroup = 1092,  // a radio of the next group
    kChoice = 1008,      // combo box
    kApply = 1065,       // a command button
};

class TestDialog : public DialogBase {
public:
    explicit TestDialog(QWidget* parent = nullptr) : DialogBase(parent)
    {
        auto* layout = new QVBoxLayout(this);
        // Each control goes into the layout and is also registered under its id, which is how the
        // exchange and Item find it. A radio group runs from the control marked as its start to
        // the next one so marked.
        const auto add = [&](int id, QWidget* control, bool startsGroup = false) {
            layout->addWidget(control);
            AddControl(id, control, startsGroup);
        };
        add(kScreenSize, new QLineEdit(this));
        add(kScale, new QLineEdit(this));
        add(kOffset, new QLineEdit(this));
        add(kFontOffset, new QLineEdit(this));
        add(kName, new QLineEdit(this));
        add(kSnap, new QCheckBox(QStringLiteral("捕捉节点"), this));
        add(kFirstRadio, new QRadioButton(QStringLiteral("A"), this), true);
        add(kSecondRadio, new QRadioButton(QStringLiteral("B"), this));
        add(kThirdRadio, new QRadioButton(QStringLiteral("C"), this));
        add(kOtherGroup, new QRadioButton(QStringLiteral("D"), this), true);
        auto* combo = new QComboBox(this);
        combo->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
        add(kChoice, combo);
        add(kApply, new QPushButton(QStringLiteral("应用"), this));
        auto* ok = new QPushButton(QStringLiteral("确定"), this);
        // Makes OK the button that Return presses from a line edit.
        ok->setDefault(true);
        add(IDOK, ok);
        add(IDCANCEL, new QPushButton(QStringLiteral("取消"), this));
        MapCommand(kApply, [this] { ++applied; });
    }

    QLineEdit* Edit(int id) const { return Item<QLineEdit>(id); }

    float screenSize = 20.0f;
    unsigned scale = 0;
    double offset = 0.0;
    int fontOffset = 0;
    std::string name;
    bool snap = false;
    // The position in the group counted from 0; -1 means that none is checked.
    int radio = -1;
    int choice = 0;

    int applied = 0;
    int initCalls = 0;
    std::vector<bool> shows;
    std::vector<int> keysSeen;
    bool eatKeyA = false;

protected:
    // One list serves both directions, reading and writing. Its order matters: a failed read stops
    // the pass, so members further down keep their values, and the tests rely on the scale coming
    // before the name.
    void DoDataExchange(DataExchange& dx) override
    {
        dx.Number(kScreenSize, screenSize, 7.0f, 100.0f);
        dx.Unsigned(kScale, scale);
        dx.Number(kOffset, offset);
        dx.Integer(kFontOffset, fontOffset, -128, 127);
        dx.Text(kName, name);
        dx.Check(kSnap, snap);
        dx.RadioGroup(kFirstRadio, radio);
        dx.Index(kChoice, choice);
    }
    bool OnInitDialog() override
    {
        // Counted here and then passed on, so the base's own initialisation still takes place.
        ++initCalls;
        return DialogBase::OnInitDialog();
    }
    void OnShowWindow(bool show) override { shows.push_back(show); }
    bool PreTranslateMessage(QObject* target, QEvent* event) override
    {
        // Qt hands a key its control ignores on to the parent, so leaving out the dialog itself
        // keeps such a key from being counted twice.
        if (event->type() == QEvent::KeyPress && target != this) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            keysSeen.push_back(key);
            // Returning true eats the key before the control gets it; the key has been recorded by
            // then either way.
            return eatKeyA && key == Qt::Key_A;
        }
        return false;
    }
};

}  // namespace Tavrik::testing

// The modifier query answers with the keys held when it is asked, as a tap handler asks it.
#include "platform/widgets/keyboard_modifiers.h"

#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace Tavrik::testing {
namespace {

// Records what the query says while the widget handles a click.
class TapProbe : public QWidget {
public:
    bool ctrl = false;
    bool shift = false;

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        ctrl = IsCtrlDown();
        shift = IsShiftDown();
    }
};

TEST(KeyboardModifiers, TapSeesTheHeldKeys)
{
    struct Case {
        Qt::KeyboardModifiers held;
        bool ctrl;
        bool shift;
    };
    const Case cases[] = {
        {Qt::NoModifier, false, false},
        {Qt::ControlModifier, true, false},
        {Qt::ShiftModifier, false, true},
        {Qt::ControlModifier | Qt::ShiftModifier, true, true},
    };
    TapProbe probe;
    probe.resize(50, 50);
    probe.show();
    for (const Case& c : cases) {
        QTest::mouseClick(&probe, Qt::LeftButton, c.held, QPoint(10, 10));
        EXPECT_EQ(probe.ctrl, c.ctrl);
        EXPECT_EQ(probe.shift, c.shift);
    }
}

}  // namespace
}  // namespace Tavrik::testing

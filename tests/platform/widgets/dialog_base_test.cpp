// The dialog base driven as a person drives it: typed texts read through the data exchange with
// the framework's checks and messages, Enter, Esc and the close box, modal and modeless runs, the
// show hooks and the event hook.
#include "platform/widgets/dialog_base.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/widgets/modal_state.h"
#include "tests/platform/widgets/answered_boxes.h"
#include "tests/platform/widgets/test_dialog.h"

namespace Tavrik::testing {
namespace {

// Runs the dialog modally and plays `script` once its run has started. A dialog the script left
// open is ended with kLeftOpen, so a failing test never hangs.
constexpr int kLeftOpen = 99;
int RunModal(TestDialog& dialog, const std::function<void()>& script, int* modalDuringRun = nullptr)
{
    // The timer must be queued before DoModal, which does not return until the dialog has ended.
    // With a zero delay it fires from the event loop that the modal run spins, so the script finds
    // the dialog running. Capturing by reference holds because the locals stay alive as long as
    // that call does.
    QTimer::singleShot(0, &dialog, [&] {
        if (modalDuringRun != nullptr) *modalDuringRun = g_modalOpen;
        script();
        // A script that ended the dialog has already hidden it, so its own result stands. A dialog
        // that refused OK is still visible and returns 99, which is how the tests tell a refusal
        // from IDOK or IDCANCEL.
        if (dialog.isVisible()) dialog.done(kLeftOpen);
    });
    return dialog.DoModal();
}

void Type(TestDialog& dialog, int id, const char* text)
{
    QLineEdit* edit = dialog.Edit(id);
    edit->setFocus();
    // Keys go in at the cursor, so text left in the edit would join the typed one: 5 typed after
    // 20 would be read as 205.
    edit->clear();
    QTest::keyClicks(edit, QString::fromUtf8(text));
}

// One text typed into one control. The message is compared in full, and the limits it quotes are
// those TestDialog passes in DoDataExchange.
struct ExchangeCase {
    int control;
    const char* typed;
    const char* message;  // empty when the text is taken
};

// Every failure leaves the dialog open with its message shown once and the member unchanged.
TEST(DataExchange, TypedTextsAreCheckedWithTheFrameworksMessages)
{
    // The cases sit on the edges. 100 is taken and 100.01 refused, so the limits belong to the
    // range; 4294967296 is one more than 32 unsigned bits hold; 1e40 is beyond a float and gets
    // the message for a text that is no number, not the one for the range. Blanks around a number
    // are accepted, and 0 passes as unsigned although the message asks for a positive integer.
    const ExchangeCase cases[] = {
        {kScreenSize, "15.6", ""},
        {kScreenSize, " 7 ", ""},
        {kScreenSize, "100", ""},
        {kScreenSize, "5", "请输入一个介于 7 和 100 之间的数字。"},
        {kScreenSize, "100.01", "请输入一个介于 7 和 100 之间的数字。"},
        {kScreenSize, "abc", "请输入一个数字。"},
        {kScreenSize, "", "请输入一个数字。"},
        {kScreenSize, "1e40", "请输入一个数字。"},
        {kScreenSize, "nan", "请输入一个数字。"},
        {kScale, "50000", ""},
        {kScale, "0", ""},
        {kScale, "-5", "请输入一个正整数。"},
        {kScale, "12abc", "请输入一个正整数。"},
        {kScale, "4294967296", "请输入一个正整数。"},
        {kScale, "1.5", "请输入一个正整数。"},
        {kOffset, "-12.25", ""},
        {kOffset, "+3e2", ""},
        {kOffset, "1,5", "请输入一个数字。"},
        {kFontOffset, "-128", ""},
        {kFontOffset, "127", ""},
        {kFontOffset, "128", "请输入一个介于 -128 和 127 之间的整数。"},
        {kFontOffset, "-129", "请输入一个介于 -128 和 127 之间的整数。"},
        {kFontOffset, "x", "请输入一个整数。"},
    };
    for (const ExchangeCase& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " into " + std::to_string(c.control));
        // Boxes and dialog are new for each case, so the count of one message and the starting
        // values never carry over from the case before.
        AnsweredBoxes boxes;
        TestDialog dialog;
        const float screenBefore = dialog.screenSize;
        const int result = RunModal(dialog, [&] {
            Type(dialog, c.control, c.typed);
            // Return in an edit presses the default button, OK, and that makes the dialog read its
            // controls.
            QTest::keyClick(dialog.Edit(c.control), Qt::Key_Return);
        });
        if (*c.message == '\0') {
            EXPECT_EQ(result, IDOK);
            EXPECT_TRUE(boxes.seen.empty());
        } else {
            EXPECT_EQ(result, kLeftOpen);
            // This has to be an ASSERT, because the next lines index the first box and would read
            // past an empty list.
            ASSERT_EQ(boxes.seen.size(), 1u);
            EXPECT_EQ(boxes.seen[0].kind, MessageKind::Plain);
            EXPECT_EQ(boxes.seen[0].text, c.message);
            // The box stands over a modal dialog, yet the value is 1 and not 2: it is a flag, not
            // a depth.
            EXPECT_EQ(boxes.seen[0].modalOpen, 1);
            if (c.control == kScreenSize) {
                EXPECT_EQ(dialog.screenSize, screenBefore);
            }
        }
    }
}

TEST(DataExchange, TakenValuesReachTheMembers)
{
    TestDialog dialog;
    const int result = RunModal(dialog, [&] {
        Type(dialog, kScreenSize, "15.6");
        Type(dialog, kScale, "50000");
        Type(dialog, kOffset, "-12.25");
        Type(dialog, kFontOffset, "-7");
        dialog.Edit(kName)->setText(QStringLiteral("航线 1"));  // typed through an input method
        QTest::keyClick(dialog.Item<QCheckBox>(kSnap), Qt::Key_Space);
        // The member receives the radio's place in its group, counted from 0 in the order the
        // controls were added. The third radio gives 2 although its id, 1091, is lower than the
        // first one's 1110.
        QTest::keyClick(dialog.Item<QRadioButton>(kThirdRadio), Qt::Key_Space);
        dialog.Item<QComboBox>(kChoice)->setCurrentIndex(2);
        QTest::mouseClick(dialog.Item<QPushButton>(IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(result, IDOK);
    // 15.6 has no exact binary form, so the comparison allows for float rounding.
    EXPECT_FLOAT_EQ(dialog.screenSize, 15.6f);
    EXPECT_EQ(dialog.scale, 50000u);
    EXPECT_DOUBLE_EQ(dialog.offset, -12.25);
    EXPECT_EQ(dialog.fontOffset, -7);
    EXPECT_EQ(dialog.name, "航线 1");
    EXPECT_TRUE(dialog.snap);
    EXPECT_EQ(dialog.radio, 2);
    EXPECT_EQ(dialog.choice, 2);
}

// The first failure ends the pass: the members after it keep their values, and the focus goes to
// the control that failed.
TEST(DataExchange, FirstFailureStopsThePassAndTakesTheFocus)
{
    AnsweredBoxes boxes;
    TestDialog dialog;
    dialog.show();
    // Fills the edits from the members, so the screen size, which is read before the scale, holds
    // 20 and passes. Left empty it would fail first, with another message and another control in
    // focus.
    dialog.UpdateData(false);
    dialog.Edit(kScale)->setText(QStringLiteral("-1"));
    dialog.Edit(kName)->setText(QStringLiteral("changed"));
    // The focus starts on a different control, so the last check can only pass if the failure
    // moved it.
    dialog.Edit(kName)->setFocus();
    EXPECT_FALSE(dialog.UpdateData(true));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"请输入一个正整数。"});
    // DoDataExchange reads the name after the scale, so the pass ends before "changed" reaches the
    // member.
    EXPECT_EQ(dialog.name, "");
    EXPECT_EQ(dialog.focusWidget(), dialog.Edit(kScale));
}

TEST(DataExchange, MembersAreWrittenIntoTheControls)
{
    TestDialog dialog;
    // The nearest float to 7.85 is slightly off it; the edit must show the short form, not the
    // digits of that float widened to double.
    dialog.screenSize = 7.85f;
    // The largest 32-bit unsigned value, which would appear as -1 if it were written as a signed
    // number.
    dialog.scale = 4294967295u;
    dialog.offset = 0.1;
    dialog.fontOffset = -5;
    dialog.name = "海图";
    dialog.snap = true;
    dialog.radio = 1;
    dialog.choice = 7;  // no such row: nothing selected
    dialog.UpdateData(false);
    EXPECT_EQ(dialog.Edit(kScreenSize)->text(), QStringLiteral("7.85"));
    EXPECT_EQ(dialog.Edit(kScale)->text(), QStringLiteral("4294967295"));
    EXPECT_EQ(dialog.Edit(kOffset)->text(), QStringLiteral("0.1"));
    EXPECT_EQ(dialog.Edit(kFontOffset)->text(), QStringLiteral("-5"));
    EXPECT_EQ(dialog.Edit(kName)->text(), QStringLiteral("海图"));
    EXPECT_TRUE(dialog.Item<QCheckBox>(kSnap)->isChecked());
    EXPECT_TRUE(dialog.Item<QRadioButton>(kSecondRadio)->isChecked());
    EXPECT_EQ(dialog.Item<QComboBox>(kChoice)->currentIndex(), -1);

    // -1 clears the whole group, and the group ends where the next one starts.
    dialog.Item<QRadioButton>(kOtherGroup)->setChecked(true);
    dialog.radio = -1;
    dialog.UpdateData(false);
    for (const int id : {kFirstRadio, kSecondRadio, kThirdRadio}) EXPECT_FALSE(dialog.Item<QRadioButton>(id)->isChecked());
    // Reading back gives -1 although the next group's radio is checked, since that one lies
    // outside this group. The pass succeeds only because the edits still hold the valid texts
    // written above.
    EXPECT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.radio, -1);
}

TEST(DialogBase, EnterPressesTheDefaultButtonOrTheFocusedOne)
{
    {
        TestDialog dialog;
        // The keypad's Enter is a different key code from Return, so it is tried separately.
        EXPECT_EQ(RunModal(dialog, [&] { QTest::keyClick(dialog.Edit(kName), Qt::Key_Enter, Qt::KeypadModifier); }),
                  IDOK);
    }
    {
        TestDialog dialog;
        const int result = RunModal(dialog, [&] {
            QPushButton* apply = dialog.Item<QPushButton>(kApply);
            apply->setFocus();
            // The focused button takes Return in place of the default one: its command runs once,
            // OK is not pressed, and the dialog stays open until RunModal ends it.
            QTest::keyClick(apply, Qt::Key_Return);
        });
        EXPECT_EQ(result, kLeftOpen);
        EXPECT_EQ(dialog.applied, 1);
    }
}

TEST(DialogBase, EscAndTheCloseBoxCancelWithoutReadingTheControls)
{
    AnsweredBoxes boxes;
    {
        TestDialog dialog;
        const int result = RunModal(dialog, [&] {
            // A text the exchange would refuse with a message. That no box appears by the end of
            // the test shows that Esc never read the controls.
            Type(dialog, kScale, "bad");
            QTest::keyClick(dialog.Edit(kScale), Qt::Key_Escape);
        });
        EXPECT_EQ(result, IDCANCEL);
    }
    {
        TestDialog dialog;
        EXPECT_EQ(RunModal(dialog, [&] { dialog.close(); }), IDCANCEL);
        EXPECT_EQ(dialog.scale, 0u);
    }
    EXPECT_TRUE(boxes.seen.empty());
}

TEST(DialogBase, ModalRunSetsTheModalFlagAndEachRunInitialises)
{
    TestDialog dialog;
    // Neither 0 nor 1, so a script that never ran cannot pass for a flag value.
    int modalDuringRun = -1;
    RunModal(dialog, [&] { QTest::keyClick(dialog.Edit(kName), Qt::Key_Escape); }, &modalDuringRun);
    EXPECT_EQ(modalDuringRun, 1);
    EXPECT_EQ(g_modalOpen, 0);
    RunModal(dialog, [&] { QTest::keyClick(dialog.Edit(kName), Qt::Key_Escape); });
    // The same object is run twice, and OnInitDialog is called for each run, not once per object.
    EXPECT_EQ(dialog.initCalls, 2);
    EXPECT_EQ(dialog.shows, (std::vector<bool>{true, false, true, false}));
}

TEST(DialogBase, ModelessToolWindowHidesOnCancelAndOk)
{
    QWidget owner;
    owner.show();
    // Allocated with new because Create makes the owner its parent, and a Qt parent deletes its
    // children.
    auto* dialog = new TestDialog;
    ASSERT_TRUE(dialog->Create(&owner));
    EXPECT_EQ(dialog->parentWidget(), &owner);
    EXPECT_EQ(dialog->initCalls, 1);
    dialog->show();
    EXPECT_EQ(g_modalOpen, 0);
    QTest::keyClick(dialog->Edit(kName), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    dialog->show();
    // Closing only hides the window, so the pointer stays valid and the dialog can be shown again
    // below.
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    dialog->show();
    dialog->Edit(kName)->setText(QStringLiteral("kept"));
    QTest::keyClick(dialog->Edit(kName), Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->name, "kept");
    EXPECT_EQ(dialog->shows, (std::vector<bool>{true, false, true, false, true, false}));
    // Only Create initialises a modeless dialog; three rounds of showing and hiding add no further
    // call.
    EXPECT_EQ(dialog->initCalls, 1);
    // Still alive and owned: the owner deletes it.
    EXPECT_EQ(owner.findChildren<TestDialog*>().size(), 1);
}

TEST(DialogBase, EventHookSeesTheControlsKeysFirst)
{
    TestDialog dialog;
    dialog.show();
    dialog.eatKeyA = true;
    // The capital arrives as Key_A with Shift, so the hook eats both the first and the last key
    // and only "b" reaches the edit. All three are recorded, because the hook notes a key before
    // it decides.
    QTest::keyClicks(dialog.Edit(kName), QStringLiteral("abA"));
    EXPECT_EQ(dialog.Edit(kName)->text(), QStringLiteral("b"));
    EXPECT_EQ(dialog.keysSeen, (std::vector<int>{Qt::Key_A, Qt::Key_B, Qt::Key_A}));
}

TEST(DialogBase, ControlsAreFoundByIdAndKind)
{
    TestDialog dialog;
    EXPECT_NE(dialog.Item<QLineEdit>(kName), nullptr);
    // The id exists but belongs to a line edit; asking for it as another kind gives null, not a
    // wrongly cast pointer.
    EXPECT_EQ(dialog.Item<QCheckBox>(kName), nullptr);
    EXPECT_EQ(dialog.GetDlgItem(4242), nullptr);
}

}  // namespace
}  // namespace Tavrik::testing

// The yes / no / cancel question: only the No button says no; Esc and the close box cancel.
#include "platform/widgets/question_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/widgets/modal_state.h"
#include "tests/support/widgets_application.h"

namespace Tavrik::testing {
namespace {

// Initialised before main runs, so the environment is registered before the tests start. Nothing
// reads the pointer.
[[maybe_unused]] const ::testing::Environment* const kWidgetsEnvironment = RegisterWidgetsEnvironment();

// Runs a real question and acts on the box once it is up.
Answer AnswerRealQuestion(const std::function<void(QMessageBox&)>& act)
{
    int modalWhileUp = -1;
    // Queued before the question, which blocks until answered. If no message box is up, `act` is
    // not called.
    QTimer::singleShot(0, [&] {
        modalWhileUp = g_modalOpen;
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) act(*box);
    });
    const Answer answer = AskYesNoCancel(nullptr, "要添加吗？");
    EXPECT_EQ(modalWhileUp, 1);
    return answer;
}

// Return takes Yes as the default button. Closing the box must give Cancel, not No, so No is
// reached here only by its own button.
TEST(QuestionBox, EachButtonEscapeAndCloseGiveTheirAnswer)
{
    EXPECT_EQ(AnswerRealQuestion([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }), Answer::Yes);
    EXPECT_EQ(AnswerRealQuestion([](QMessageBox& box) { box.button(QMessageBox::No)->click(); }), Answer::No);
    EXPECT_EQ(AnswerRealQuestion([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }), Answer::Cancel);
    EXPECT_EQ(AnswerRealQuestion([](QMessageBox& box) { box.close(); }), Answer::Cancel);
    EXPECT_EQ(g_modalOpen, 0);
}

TEST(QuestionBox, TheAnswererTakesThePersonsPlace)
{
    int modal = -1;
    // The callback writes to a local by reference, so it has to be taken out again before this
    // test returns.
    SetQuestionAnswerer([&](const std::string& text) {
        modal = g_modalOpen;
        return text == "no?" ? Answer::No : Answer::Cancel;
    });
    EXPECT_EQ(AskYesNoCancel(nullptr, "no?"), Answer::No);
    EXPECT_EQ(AskYesNoCancel(nullptr, "other"), Answer::Cancel);
    EXPECT_EQ(modal, 1);
    // An empty function removes the answerer, and later questions show the real box again.
    SetQuestionAnswerer({});
}

}  // namespace
}  // namespace Tavrik::testing

// The message boxes: the answerer seam, the modal flag around every box (nested in a modal
// dialog too), and real boxes answered by keys on the offscreen platform.
#include "platform/widgets/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/widgets/modal_state.h"
#include "tests/platform/widgets/answered_boxes.h"

namespace Tavrik::testing {
namespace {

TEST(MessageBox, AnswererSeesEachKindAndTextWithTheModalFlagSet)
{
    AnsweredBoxes boxes(true);
    ShowMessage(nullptr, "保存坐标失败！");
    ShowError(nullptr, "error");
    EXPECT_TRUE(AskYesNo(nullptr, "确定删除吗？"));
    ASSERT_EQ(boxes.seen.size(), 3u);
    EXPECT_EQ(boxes.seen[0].kind, MessageKind::Plain);
    EXPECT_EQ(boxes.seen[0].text, "保存坐标失败！");
    EXPECT_EQ(boxes.seen[1].kind, MessageKind::Error);
    EXPECT_EQ(boxes.seen[2].kind, MessageKind::YesNo);
    for (const SeenBox& box : boxes.seen) EXPECT_EQ(box.modalOpen, 1);
    EXPECT_EQ(g_modalOpen, 0);
}

TEST(MessageBox, NoAnswerIsFalse)
{
    AnsweredBoxes boxes(false);
    EXPECT_FALSE(AskYesNo(nullptr, "?"));
}

TEST(MessageBox, BoxInsideAModalRunLeavesTheFlagSet)
{
    AnsweredBoxes boxes(true);
    {
        ModalScope dialog;
        ShowMessage(nullptr, "inner");
        EXPECT_EQ(g_modalOpen, 1);
    }
    EXPECT_EQ(g_modalOpen, 0);
}

// A real box, answered by a key press once it is up: Enter takes the default (yes), Escape no.
bool AnswerRealQuestionWithKey(Qt::Key key)
{
    int modalWhileUp = -1;
    QTimer::singleShot(0, [&] {
        modalWhileUp = g_modalOpen;
        QWidget* box = QApplication::activeModalWidget();
        if (box != nullptr) QTest::keyClick(box, key);
    });
    const bool yes = AskYesNo(nullptr, "继续吗？");
    EXPECT_EQ(modalWhileUp, 1);
    return yes;
}

TEST(MessageBox, RealQuestionAnsweredByKeys)
{
    const MessageAnswerer guard = SetMessageAnswerer({});
    EXPECT_TRUE(AnswerRealQuestionWithKey(Qt::Key_Return));
    EXPECT_FALSE(AnswerRealQuestionWithKey(Qt::Key_Escape));
    EXPECT_EQ(g_modalOpen, 0);
    SetMessageAnswerer(guard);
}

}  // namespace
}  // namespace Tavrik::testing

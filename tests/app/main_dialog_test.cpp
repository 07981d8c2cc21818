// The main window's own behaviour: the About box on F1 with the chart window's timer idle, the
// title, and the chart window filling the client area through a resize.
#include <QTimer>

#include "app/shell/main_dialog.h"
#include "platform/widgets/modal_state.h"
#include "tests/app/main_window_fixture.h"

namespace Tavrik::test {
namespace {

TEST_F(MainWindowTest, F1OpensTheAboutBoxWithTheChartTimerIdle)
{
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QString title;
    int modalWhileOpen = 0;
    QTimer::singleShot(200, [&] {
        if (auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            title = about->windowTitle();
            modalWhileOpen = g_modalOpen;
            about->accept();
        }
    });
    QTest::keyClick(dialog.get(), Qt::Key_F1);
    EXPECT_EQ(title, QStringLiteral("关于 Vostrafel"));
    EXPECT_EQ(modalWhileOpen, 1);
    EXPECT_EQ(g_modalOpen, 0);
}

TEST_F(MainWindowTest, TitleShowsTheWorkspaceNameAndTheChartWindowFollowsResizes)
{
    EXPECT_EQ(MainWindowTitle("海图库"), QStringLiteral("Vostrafel - 海图库"));
    EXPECT_EQ(MainWindowTitle(""), QStringLiteral("Vostrafel - "));
    dialog->showNormal();
    dialog->resize(640, 480);
    QTest::qWait(50);
    EXPECT_EQ(View().geometry(), QRect(0, 0, dialog->width(), dialog->height()));
    Settle();
    EXPECT_EQ(View().chart.transform.width, View().width());
    EXPECT_EQ(View().chart.transform.height, View().height());
}

}  // namespace
}  // namespace Tavrik::test

// The S-57 import seen in the main window: the NOAA cell imported through the chart module's
// import command into the running engine is in the chart list while the import dialog is still
// open, and is drawn by the chart window at its place (probe pixels of the grabbed window).
#include "app/dialogs/dlg_import.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "app/modules/mu_chart.h"
#include "app/panel/cell_list.h"
#include "cloud/workspace_session.h"
#include "net/connection_pool.h"
#include "platform/widgets/message_box.h"
#include "portrayal/view/update_and_redraw.h"
#include "s57/chart_rule_request.h"
#include "store/chart_library.h"
#include "tests/app/changed_pixels.h"
#include "tests/app/main_window_fixture.h"

namespace Tavrik::test {
namespace {

const std::string kNoaaFolder = std::string(TAVRIK_SHARED_DATA) + "/s57/noaa_US4MD81M";

// A suite of its own, so the engine it starts and stops comes after the other import tests.
class ImportsInTheWindow : public MainWindowTest {};

// Runs `act` on the modal dialog `id` once it is the one the user works in.
void WhenModal(const char* id, const std::function<void(QDialog&)>& act)
{
    QTimer::singleShot(10, [id, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog->objectName() != QLatin1String(id)) return WhenModal(id, act);
        act(*dialog);
    });
}

TEST_F(ImportsInTheWindow, AnImportedCellIsListedBeforeTheDialogClosesAndDrawnWhereItLies)
{
    if (!std::filesystem::exists(kNoaaFolder)) GTEST_SKIP() << "shared S-57 data missing: " << kNoaaFolder;
    // The stand-in that serves the tiles answers the chart service too.
    g_chartServiceHost = "127.0.0.1";
    g_chartServicePort = g_tileServiceHosts.port;
    WorkspaceSession& session = WorkspaceSession::Instance();
    session.name = "demo";
    session.user = "editor";
    session.editMode = true;
    CMuChart& module = View().topModule.chartModule;
    ASSERT_NE(module.CellModel(), nullptr);
    ASSERT_TRUE(module.CellModel()->rows.empty());
    std::vector<std::string> seen;
    // What the chart list holds while the end of the import is told, the dialog still open.
    std::vector<std::string> listedAtTheEnd;
    SetMessageAnswerer([&](MessageKind, const std::string& text) {
        seen.push_back(text);
        if (text.rfind("转换完成", 0) == 0) {
            for (const ChartListRow& row : module.CellModel()->rows) listedAtTheEnd.push_back(row.name);
            // Then the user closes the import dialog.
            WhenModal("131", [](QDialog& import) {
                QTest::mouseClick(import.findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
            });
        }
        return true;
    });

    ShowCoast();
    const QImage before = Grab("import_before");
    // 导入, 导入ENC海图, the folder, 转换.
    WhenModal("116", [](QDialog& chooser) {
        QTest::mouseClick(chooser.findChild<QPushButton*>(QStringLiteral("3")), Qt::LeftButton);
    });
    WhenModal("131", [](QDialog& import) {
        QTest::keyClicks(import.findChild<QLineEdit*>(QStringLiteral("1003")), QString::fromStdString(kNoaaFolder));
        QTest::mouseClick(import.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    });
    module.OnToolClick(CMuChart::kImport);
    EXPECT_EQ(listedAtTheEnd, std::vector<std::string>{"US4MD81M"});
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "转换完成！");
    EXPECT_TRUE(GetChartLibrary().HasCell("US4MD81M"));
    Settle();
    const QImage after = Grab("import_after");
    ASSERT_EQ(before.size(), after.size());
    // The cell covers the middle of the window: a good part of it is now drawn from the chart.
    EXPECT_GT(ChangedPixels(before, after), before.width() * before.height() / 10);

    SetMessageAnswerer({});
    UpdateAndRedrawAll([] {
        ChartLibrary& library = GetChartLibrary();
        library.RemoveCell("US4MD81M");
        library.RebuildIndex();
        library.SaveCatalog();
    });
    session.Reset();
    g_chartServicePort = kDefaultChartServicePort;
    // The stand-in goes with this suite: no later request may take one of its pooled
    // connections for one to a stand-in that got the same port.
    ConnectionPool::Instance().SweepAt(std::numeric_limits<std::int32_t>::max());
}

}  // namespace
}  // namespace Tavrik::test

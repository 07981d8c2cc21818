// The S-57 import seen in the main window: the NOAA cell imported through the dialog into the
// running engine is drawn by the chart window at its place (probe pixels of the grabbed window).
#include "app/dialogs/dlg_import.h"

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <limits>
#include <string>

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

TEST_F(ImportsInTheWindow, AnImportedCellIsDrawnWhereItLies)
{
    if (!std::filesystem::exists(kNoaaFolder)) GTEST_SKIP() << "shared S-57 data missing: " << kNoaaFolder;
    // The stand-in that serves the tiles answers the chart service too.
    g_chartServiceHost = "127.0.0.1";
    g_chartServicePort = g_tileServiceHosts.port;
    WorkspaceSession& session = WorkspaceSession::Instance();
    session.name = "demo";
    session.user = "editor";
    session.editMode = true;
    std::vector<std::string> seen;
    SetMessageAnswerer([&seen](MessageKind, const std::string& text) {
        seen.push_back(text);
        return true;
    });

    ShowCoast();
    const QImage before = Grab("import_before");
    {
        CDlgImport import;
        import.show();
        QTest::keyClicks(import.findChild<QLineEdit*>(QStringLiteral("1003")), QString::fromStdString(kNoaaFolder));
        QTest::mouseClick(import.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    }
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

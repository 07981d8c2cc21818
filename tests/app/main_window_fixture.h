// The real main window over a running engine, for widget tests: the stand-in serves the road
// map's tiles on a free port, the engine runs from a temporary folder, and each test gets a fresh
// main window whose chart window has drawn its first complete frame.
#pragma once

#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/chart_window/chart_view.h"
#include "app/panel/panel_view_ids.h"
#include "app/panel/text_list.h"
#include "app/shell/engine_runtime.h"
#include "app/shell/main_dialog.h"
#include "core/task_manager.h"
#include "net/online_map_sources.h"
#include "net/service_call.h"
#include "net/web_map.h"
#include "portrayal/view/chart_projection.h"
#include "store/config_db.h"
#include "tests/net/standin_process.h"
#include "tests/support/temp_folder.h"

namespace Tavrik::test {

class MainWindowTest : public ::testing::Test {
protected:
    // The longest a frame with its tiles may take under the sanitizers on a loaded machine.
    static constexpr std::chrono::seconds kSettleTimeout{60};

    static void SetUpTestSuite()
    {
        standin_ = new Testing::StandinProcess();
        folder_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                            ("tavrik-app-window-" + std::to_string(getpid())));
        std::filesystem::remove_all(*folder_);
        std::filesystem::create_directories(*folder_);
        savedHosts_ = g_tileServiceHosts;
        if (standin_->Started()) {
            g_tileServiceHosts.port = standin_->Port();
            // The window checks for an update at start; this stand-in offers none.
            g_updateServicePort = standin_->Port();
        }
        RuntimeEnvironment environment;
        environment.executableFolder = folder_->string() + "/";
        environment.deviceId = [] { return std::string("0123456789ABCDEF"); };
        started_ = InitRuntime("Tavrik.Editor", folder_->string(), environment);
    }

    static void TearDownTestSuite()
    {
        ShutdownRuntime();
        g_tileServiceHosts = savedHosts_;
        g_updateServicePort = kDefaultCloudServicePort;
        delete standin_;
        std::error_code ignored;
        std::filesystem::remove_all(*folder_, ignored);
        delete folder_;
    }

    void SetUp() override
    {
        ASSERT_TRUE(started_) << "the engine did not start";
        ASSERT_TRUE(standin_->Started()) << "the stand-in did not start";
        OpenWindow();
    }

    void TearDown() override { CloseWindow(); }

    // With `firstStart` the saved view is forgotten first, so the window opens on the first-start
    // view.
    void OpenWindow(bool firstStart = true)
    {
        if (firstStart) {
            g_configDb.Exec("DELETE FROM config WHERE key IN ('ChartCenterX', 'ChartCenterY', 'ChartScale')");
        }
        g_firstPaint = true;
        dialog = std::make_unique<CVostrafelDlg>();
        dialog->OnInitDialog();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        Settle();
    }

    void CloseWindow()
    {
        if (dialog) {
            dialog->close();
            dialog.reset();
        }
    }

    CChartView& View() { return dialog->ChartView(); }

    // Centres the chart on a place of land and water, where a move shows in the pixels:
    // Chesapeake Bay at Annapolis.
    void ShowCoast()
    {
        double x = 0;
        double y = 0;
        GetProjection().Forward(-76.46, 38.97, x, y);
        View().chart.CenterOn(x, y, false);
        View().chart.SetScale(200000);
        Settle();
    }

    // Pumps events until the chart window shows a complete frame with every tile it asked for.
    void Settle()
    {
        const auto deadline = std::chrono::steady_clock::now() + kSettleTimeout;
        int quiet = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            QTest::qWait(20);
            const bool busy = View().chart.dirty.load() || View().chart.frameReady.load() ||
                              TaskManager::Instance().HasTask(kWebMapTaskType, 0);
            quiet = busy ? 0 : quiet + 1;
            // A few quiet ticks in a row: no tile arrived late to start another frame.
            if (quiet >= 5) {
                return;
            }
        }
        ADD_FAILURE() << "the chart window did not settle";
    }

    // Runs the window until `done` holds.
    static bool WaitFor(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + kSettleTimeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            QTest::qWait(20);
        }
        return true;
    }

    // A tap on item `index` of the command bar (开始编辑, 同步, 设置), as the user taps it.
    void TapCommand(std::int32_t index)
    {
        auto* bar = dynamic_cast<CTextList*>(View().host.FindView(kCommandBarId));
        ASSERT_NE(bar, nullptr);
        float left = bar->frame.left;
        for (std::int32_t i = 0; i < index; ++i)
            left += bar->rowOffsets[static_cast<std::size_t>(i + 1)] - bar->rowOffsets[static_cast<std::size_t>(i)];
        const QPoint at(static_cast<int>(left + 3), static_cast<int>((bar->frame.top + bar->frame.bottom) / 2));
        QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, at);
        // The toolkit waits out the double-tap time before it reports a tap.
        QTest::qWait(700);
    }

    // The window as the user sees it, also written to the build folder for a look.
    QImage Grab(const std::string& name)
    {
        QImage image = View().grab().toImage().convertToFormat(QImage::Format_RGB32);
        const std::filesystem::path out = std::filesystem::path(TAVRIK_BINARY_DIR) / "tests" / "app" / (name + ".png");
        std::filesystem::create_directories(out.parent_path());
        image.save(QString::fromStdString(out.string()));
        return image;
    }

    std::unique_ptr<CVostrafelDlg> dialog;

private:
    static inline Testing::StandinProcess* standin_ = nullptr;
    static inline std::filesystem::path* folder_ = nullptr;
    static inline TileServiceHosts savedHosts_;
    static inline bool started_ = false;
};

}  // namespace Tavrik::test

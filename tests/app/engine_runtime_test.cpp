// The engine runtime: where the start finds its data, how it fails and undoes itself, how often
// the pump does its housekeeping, and that the shut-down waits for background work.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <QTest>

#include "app/shell/engine_runtime.h"
#include "cloud/interrupted_import.h"
#include "core/async_task.h"
#include "core/steady_clock.h"
#include "core/task_manager.h"
#include "platform/resources.h"
#include "portrayal/view/render_thread.h"
#include "store/config_db.h"
#include "tests/app/message_recorder.h"
#include "tests/support/temp_folder.h"

namespace Tavrik {
namespace {

constexpr char kDeviceId[] = "0123456789ABCDEF";

void WriteBytes(const std::filesystem::path& file, std::span<const std::uint8_t> bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class EngineRuntimeTest : public ::testing::Test {
protected:
    void TearDown() override { ShutdownRuntime(); }

    // An environment whose executable sits `depth` folders below the folder holding the
    // presentation library and dictionary files, with nothing embedded.
    RuntimeEnvironment FilesAbove(int depth)
    {
        std::filesystem::path data = folder.Path() / "install";
        WriteBytes(data / "tavrik.pslb", FindResource("IDR_TAVRIK_PSLB"));
        WriteBytes(data / "tavrik.dict", FindResource("IDR_TAVRIK_DICT"));
        std::filesystem::path executable = data;
        for (int level = 0; level < depth; ++level) executable /= "level" + std::to_string(level);
        std::filesystem::create_directories(executable);
        RuntimeEnvironment environment;
        environment.executableFolder = executable.string() + "/";
        environment.deviceId = [] { return std::string(kDeviceId); };
        environment.findResource = [](std::string_view) { return std::span<const std::uint8_t>{}; };
        return environment;
    }

    RuntimeEnvironment Embedded()
    {
        RuntimeEnvironment environment;
        environment.executableFolder = folder.Dir();
        environment.deviceId = [] { return std::string(kDeviceId); };
        return environment;
    }

    test::TempFolder folder;
};

TEST_F(EngineRuntimeTest, DataFilesAreFoundUpToFourFoldersAboveTheExecutable)
{
    ASSERT_FALSE(FindResource("IDR_TAVRIK_PSLB").empty()) << "the test program embeds no presentation library";
    struct Case {
        int depth;
        bool starts;
    };
    for (const Case& c : {Case{3, true}, Case{4, true}, Case{5, false}}) {
        test::TempFolder root;
        EXPECT_EQ(InitRuntime("Tavrik.Editor", root.Dir(), FilesAbove(c.depth)), c.starts) << c.depth;
        EXPECT_EQ(g_engineReady, c.starts);
        // A failed start leaves no engine and no open settings database behind.
        EXPECT_EQ(g_configDb.IsOpen(), c.starts);
        EXPECT_EQ(RenderThread::IsRunning(), c.starts);
        ShutdownRuntime();
        EXPECT_FALSE(g_configDb.IsOpen());
        EXPECT_FALSE(RenderThread::IsRunning());
    }
}

TEST_F(EngineRuntimeTest, NoDeviceIdFailsBeforeAnyFolderIsMade)
{
    RuntimeEnvironment environment = Embedded();
    environment.deviceId = [] { return std::string(); };
    const std::string root = folder.File("root");
    EXPECT_FALSE(InitRuntime("Tavrik.Editor", root, environment));
    EXPECT_FALSE(std::filesystem::exists(root));
    EXPECT_FALSE(g_configDb.IsOpen());
    EXPECT_FALSE(InitRuntime("", folder.Dir(), Embedded()));
}

TEST_F(EngineRuntimeTest, RootThatIsAFileFails)
{
    const std::string root = folder.Write("root", "not a folder");
    EXPECT_FALSE(InitRuntime("Tavrik.Editor", root, Embedded()));
    EXPECT_FALSE(g_configDb.IsOpen());
}

TEST_F(EngineRuntimeTest, SecondStartChangesNothingAndShutdownRunsTwice)
{
    ASSERT_TRUE(InitRuntime("Tavrik.Editor", folder.Dir(), Embedded()));
    EXPECT_EQ(g_appFolder, folder.Dir() + "Tavrik.Editor/");
    EXPECT_EQ(g_deviceId, kDeviceId);
    EXPECT_TRUE(std::filesystem::is_directory(folder.File("Tavrik.Editor/data")));
    EXPECT_TRUE(std::filesystem::exists(folder.File("Tavrik.Editor/.tavrik.cfg")));
    EXPECT_TRUE(InitRuntime("Other", folder.File("elsewhere"), Embedded()));
    EXPECT_EQ(g_appFolder, folder.Dir() + "Tavrik.Editor/");
    EXPECT_FALSE(std::filesystem::exists(folder.File("elsewhere")));
    ShutdownRuntime();
    ShutdownRuntime();
    EXPECT_FALSE(g_engineReady);
    EXPECT_TRUE(g_appFolder.empty());
    EXPECT_TRUE(g_deviceId.empty());
}

// A folder import killed part-way: the next start removes the cell it left unfinished and, once
// the window runs, says which import did not finish.
TEST_F(EngineRuntimeTest, AStartClearsWhatAKilledImportLeftAndSaysSo)
{
    const std::string unfinished = folder.File("Tavrik.Editor/data/US4MD81M.oec.tmp");
    WriteBytes(unfinished, std::vector<std::uint8_t>(64, 1));
    {
        SqliteBase settings;
        ASSERT_TRUE(settings.OpenConfig(folder.File("Tavrik.Editor/.tavrik.cfg")));
        ASSERT_TRUE(settings.SetConfigText(kRunningImportKey, "/charts/noaa"));
    }
    test::MessageRecorder recorder;
    ASSERT_TRUE(InitRuntime("Tavrik.Editor", folder.Dir(), Embedded()));
    EXPECT_FALSE(std::filesystem::exists(unfinished));
    EXPECT_TRUE(recorder.messages.empty()) << "not before the window runs";
    QTest::qWait(20);
    ASSERT_EQ(recorder.messages.size(), 1U);
    EXPECT_NE(recorder.messages[0].find("/charts/noaa"), std::string::npos) << recorder.messages[0];
}

// Charts whose names begin as an older build named a drawing's store while it came down (a
// shapefile "~converting~harbour.shp" imported, a chart fetched under such a name) are the user's:
// a start keeps them and names only the drawing whose import a kill cut off.
TEST_F(EngineRuntimeTest, AStartKeepsChartsWhateverTheirNamesAndNamesOnlyTheCutOffDrawing)
{
    const std::string charts[] = {folder.File("Tavrik.Editor/data/~converting~harbour.ode"),
                                  folder.File("Tavrik.Editor/data/~converting~pier.ode")};
    for (const std::string& chart : charts) WriteBytes(chart, std::vector<std::uint8_t>(64, 2));
    const std::string cutOff = folder.File("Tavrik.Editor/data/" + std::string(kConversionStorePrefix) + "pier.ode");
    WriteBytes(cutOff, std::vector<std::uint8_t>(64, 3));
    test::MessageRecorder recorder;
    ASSERT_TRUE(InitRuntime("Tavrik.Editor", folder.Dir(), Embedded()));
    for (const std::string& chart : charts) EXPECT_TRUE(std::filesystem::exists(chart)) << chart;
    EXPECT_FALSE(std::filesystem::exists(cutOff));
    QTest::qWait(20);
    ASSERT_EQ(recorder.messages.size(), 1U);
    EXPECT_EQ(recorder.messages[0], "上次导入AutoCAD图纸“pier”时程序被中断，导入没有完成，请重新导入。");
}

// A settings file cut short, as a full disk or a copy cut off leaves it: the start used to fail
// ("database disk image is malformed" on the first statement). It sets the file aside, starts on
// fresh settings and, once the window runs, says so.
TEST_F(EngineRuntimeTest, ACutSettingsFileIsSetAsideAndTheStartGoesOn)
{
    const std::string settingsPath = folder.File("Tavrik.Editor/.tavrik.cfg");
    std::filesystem::create_directories(folder.File("Tavrik.Editor"));
    {
        SqliteBase settings;
        ASSERT_TRUE(settings.OpenConfig(settingsPath));
        for (int i = 0; i < 200; ++i) ASSERT_TRUE(settings.SetConfigText("Key" + std::to_string(i), std::string(100, 'v')));
    }
    std::filesystem::resize_file(settingsPath, std::filesystem::file_size(settingsPath) / 2);
    test::MessageRecorder recorder;
    ASSERT_TRUE(InitRuntime("Tavrik.Editor", folder.Dir(), Embedded()));
    EXPECT_TRUE(std::filesystem::exists(settingsPath + ".damaged"));
    EXPECT_TRUE(g_configDb.SetConfigText("ChartScale", "20000.000000")) << "the fresh settings take changes";
    QTest::qWait(20);
    ASSERT_EQ(recorder.messages.size(), 1U);
    EXPECT_EQ(recorder.messages[0].rfind("设置文件.tavrik.cfg已损坏，已另存为.tavrik.cfg.damaged", 0), 0U) << recorder.messages[0];
}

TEST_F(EngineRuntimeTest, HousekeepingRunsAtMostOnceInItsPeriod)
{
    ASSERT_TRUE(InitRuntime("Tavrik.Editor", folder.Dir(), Embedded()));
    // A chart-set change old enough to be redrawn by the first housekeeping pass, which clears it.
    const auto markChanged = [] {
        g_chartSetChanged = true;
        g_chartSetChangedAt = SteadyNowNs() - 10 * kHousekeepingPeriodNs;
    };
    PumpRuntime();  // the first pump only starts the period
    const auto start = std::chrono::steady_clock::now();
    markChanged();
    PumpRuntime();
    EXPECT_TRUE(g_chartSetChanged);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    PumpRuntime();
    EXPECT_TRUE(g_chartSetChanged);
    std::this_thread::sleep_until(start + std::chrono::milliseconds(1050));
    PumpRuntime();
    EXPECT_FALSE(g_chartSetChanged);
    // The next pass is again a full period away.
    markChanged();
    PumpRuntime();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    PumpRuntime();
    EXPECT_TRUE(g_chartSetChanged);
    g_chartSetChanged = false;
}

// A background task that ignores cancellation and takes its time.
class StubbornTask : public AsyncTask {
public:
    explicit StubbornTask(std::atomic<bool>& ended) : ended_(ended) {}
    void Run() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ended_ = true;
    }
    void Cancel() override {}

private:
    std::atomic<bool>& ended_;
};

TEST_F(EngineRuntimeTest, ShutdownWaitsForATaskThatIgnoresCancellation)
{
    ASSERT_TRUE(InitRuntime("Tavrik.Editor", folder.Dir(), Embedded()));
    std::atomic<bool> ended{false};
    TaskManager::Instance().Submit(new StubbornTask(ended));
    ShutdownRuntime();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(TaskManager::Instance().IsIdle());
}

}  // namespace
}  // namespace Tavrik

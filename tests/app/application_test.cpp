// The application's start: a second instance gives up with the exit message and leaves the first
// one alone, a failed engine start says so, and a good start runs the engine.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/application.h"
#include "app/shell/program_files.h"
#include "platform/widgets/message_box.h"
#include "tests/support/temp_folder.h"

namespace Tavrik {
namespace {

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = SetMessageAnswerer([this](MessageKind kind, const std::string& text) {
            EXPECT_EQ(kind, MessageKind::Plain);
            messages.push_back(text);
            return true;
        });
    }
    void TearDown() override
    {
        SetMessageAnswerer(previous_);
        ShutdownRuntime();
    }

    CVostrafelApp::Options Options(bool withDeviceId = true)
    {
        CVostrafelApp::Options options;
        options.executableFolder = folder.Dir();
        options.lockPath = folder.File("instance.lock");
        options.runtime.deviceId = [withDeviceId] { return withDeviceId ? std::string("0123456789ABCDEF") : std::string(); };
        return options;
    }

    test::TempFolder folder;
    std::vector<std::string> messages;

private:
    MessageAnswerer previous_;
};

TEST_F(ApplicationTest, SecondInstanceShowsTheExitMessageAfterAboutASecond)
{
    SingleInstanceLock first;
    ASSERT_TRUE(first.TryAcquire(folder.File("instance.lock"), 0));
    CVostrafelApp second(Options());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(second.StartUp());
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(1050));
    EXPECT_LT(waited, std::chrono::milliseconds(3000));
    EXPECT_EQ(messages, (std::vector<std::string>{"已有程序正在退出,请稍后再试！"}));
    EXPECT_TRUE(first.IsHeld());
    EXPECT_FALSE(second.instanceLock.IsHeld());
    EXPECT_FALSE(g_engineReady);
}

TEST_F(ApplicationTest, FailedEngineStartIsShown)
{
    CVostrafelApp app(Options(false));
    EXPECT_FALSE(app.StartUp());
    EXPECT_EQ(messages, (std::vector<std::string>{"Zorvid初始化失败！"}));
    EXPECT_EQ(app.ExitInstance(), 0);
}

TEST_F(ApplicationTest, StartRunsTheEngineAndExitRemovesTheLeftOverExecutable)
{
    folder.Write(kHandOffFileName, "#!/bin/sh\nmv VostrafelBK vostrafel\n");
    folder.Write(kOldVostrafelFileName, "old");
    CVostrafelApp app(Options());
    ASSERT_TRUE(app.StartUp());
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(g_engineReady);
    EXPECT_TRUE(app.instanceLock.IsHeld());
    EXPECT_FALSE(std::filesystem::exists(folder.File(kHandOffFileName)));
    EXPECT_TRUE(std::filesystem::is_directory(folder.File("Tavrik.Editor/data")));
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_FALSE(g_engineReady);
    EXPECT_FALSE(std::filesystem::exists(folder.File(kOldVostrafelFileName)));
}

}  // namespace
}  // namespace Tavrik

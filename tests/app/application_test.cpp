// The application's start: a second instance gives up with the exit message and leaves the first
// one alone, a failed engine start says so, and a good start runs the engine.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/application.h"
#include "app/shell/program_files.h"
#include "platform/widgets/message_box.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/temp_folder.h"

namespace Tavrik {
namespace {

// Runs the application object against a temporary folder, so a start can be judged by its return
// value, the messages it raised, the files it left and the global engine flag. Options puts the
// executable folder and the lock file into that folder, so a lock taken by hand there is the one
// StartUp competes for. SetUp replaces the message boxes with an answerer that records the text.
// That answerer captures the fixture, so TearDown puts the earlier one back before it shuts the
// runtime down.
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
        // An empty device id is how a test makes the engine start fail; FailedEngineStartIsShown
        // asks for it with false.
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
    // The lower bound shows that StartUp waits for the lock before it gives up; the upper one
    // leaves room for a slow machine.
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
    // ExitInstance must also work after a start that failed halfway.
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
    // Checked after ExitInstance, whereas the hand-off file has to be gone as soon as StartUp
    // returns.
    EXPECT_FALSE(std::filesystem::exists(folder.File(kOldVostrafelFileName)));
}

// A read-only application folder beside the program holds the user's settings and unsynchronised
// work: the start says so and stops, instead of starting afresh in the user's data folder.
TEST_F(ApplicationTest, AReadOnlyApplicationFolderIsToldAndNothingStartsElsewhere)
{
    const std::filesystem::path application = folder.File("Tavrik.Editor");
    std::filesystem::create_directories(application / "data");
    // A privileged user could write here in spite of the missing bit, hence the ordinary user
    // below.
    std::filesystem::permissions(application / "data", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    const std::string outcome = test::RunAsOrdinaryUser([&] {
        ::setenv("XDG_DATA_HOME", folder.File("home").c_str(), 1);
        CVostrafelApp app(Options());
        const bool started = app.StartUp();
        return std::string(started ? "started" : "stopped") + "|" + (messages.empty() ? "" : messages.back());
    });
    // rfind from position 0 is a prefix test, so the message may go on after these words.
    EXPECT_EQ(outcome.rfind("stopped|程序的文件夹 " + application.string() + " 不可写", 0), 0U) << outcome;
    EXPECT_FALSE(std::filesystem::exists(folder.File("home/Tavrik.Editor")));
    std::filesystem::permissions(application / "data", std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace Tavrik

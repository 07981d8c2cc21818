// The update script run for real on a small built program in the editor's place: it waits for
// the old instance, replaces the executable with the staged update, cleans up, and starts the
// new executable, which finishes the hand-off. Whatever fails, the old program starts as before.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "cloud/update_staging.h"
#include "platform/detached_process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The sanitizer build of the probe starts slowly on a loaded machine.
constexpr auto kStartTimeout = std::chrono::seconds(60);
constexpr char kMarker[] = "-- the update's own bytes --";

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class UpdateScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("tavrik-update-script-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "Tavrik.Editor" / "update");
        fs::copy_file(TAVRIK_UPDATE_PROBE, folder_ / "vostrafel");
        original_ = Read(folder_ / "vostrafel");
        plan_.script = (folder_ / "udpvostrafel.sh").string();
        plan_.handOffFile = plan_.script;
        plan_.executable = (folder_ / "vostrafel").string();
        plan_.backup = (folder_ / "VostrafelBK").string();
        plan_.updateFolder = (folder_ / "Tavrik.Editor" / "update").string() + "/";
        plan_.workingFolder = folder_.string() + "/";
    }
    void TearDown() override { fs::remove_all(folder_); }

    void StageNewBuild() { ASSERT_TRUE(Tavrik::StageUpdate(plan_.updateFolder, original_ + kMarker, "2.0.0.0")); }

    // The old instance: the program in its place, staying `ms` milliseconds. It is reaped as soon
    // as it ends (a child left a zombie would look alive to the script); `oldStatus_` gives its
    // wait status.
    pid_t StartOldInstance(int ms)
    {
        const pid_t pid = StartUnreaped({plan_.executable, "stay", std::to_string(ms)});
        oldStatus_ = std::async(std::launch::async, [pid] {
            int status = -1;
            waitpid(pid, &status, 0);
            return status;
        });
        return pid;
    }

    static pid_t StartUnreaped(std::vector<std::string> words)
    {
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        return pid;
    }

    // Writes and runs the script for the old instance, and waits until the new one has started;
    // `scriptTime_` is how long the script itself ran. With `largestFile` (bytes), the script
    // can write no file larger than that, as on a nearly full disk.
    std::string RunScript(pid_t old, std::uintmax_t largestFile = 0)
    {
        plan_.oldProcess = old;
        EXPECT_TRUE(Tavrik::WriteUpdateScript(plan_));
        const auto started = Clock::now();
        const std::string limit = largestFile == 0 ? "unlimited" : std::to_string(largestFile / 512);
        const pid_t script = Tavrik::StartDetached(
            "/bin/sh", {"-c", "ulimit -f " + limit + " && exec /bin/sh \"$0\"", plan_.script}, plan_.workingFolder);
        EXPECT_GT(script, 0);
        int status = -1;
        EXPECT_EQ(waitpid(script, &status, 0), script);
        scriptTime_ = Clock::now() - started;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // The new instance's line is whole once its line break is there.
        const auto deadline = Clock::now() + kStartTimeout;
        while (Clock::now() < deadline && !EndsWith(Read(folder_ / "probe.log"), "\n"))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return Read(folder_ / "probe.log");
    }

    void ExpectNoLeftOvers()
    {
        EXPECT_FALSE(fs::exists(plan_.backup));
        EXPECT_FALSE(fs::exists(plan_.updateFolder + Tavrik::kStagedUpdateFileName));
        EXPECT_FALSE(fs::exists(plan_.updateFolder + Tavrik::kStagedVersionFileName));
        EXPECT_FALSE(fs::exists(plan_.executable + ".new"));
        EXPECT_FALSE(fs::exists(plan_.script)) << "the script and the hand-off file are gone";
    }

    fs::path folder_;
    std::string original_;
    Tavrik::UpdateScriptPlan plan_;
    std::future<int> oldStatus_;
    Clock::duration scriptTime_{};
};

// The process state letter of /proc/ID/stat ('Z' for a zombie), or 0 when there is none.
char ProcessState(pid_t pid)
{
    const std::string stat = Read("/proc/" + std::to_string(pid) + "/stat");
    const auto end = stat.rfind(") ");
    return end == std::string::npos || end + 2 >= stat.size() ? 0 : stat[end + 2];
}

TEST_F(UpdateScriptTest, ReplacesTheExecutableOnceTheOldInstanceHasEndedAndStartsIt)
{
    StageNewBuild();
    const pid_t old = StartOldInstance(700);
    const std::string log = RunScript(old);
    EXPECT_EQ(log.rfind("started ", 0), 0u) << log;
    EXPECT_EQ(log.find("ended"), std::string::npos) << "the old instance had ended by itself";
    EXPECT_TRUE(EndsWith(Read(plan_.executable), kMarker)) << "the update is in place";
    EXPECT_TRUE(fs::status(plan_.executable).permissions() != fs::perms::none);
    ASSERT_EQ(oldStatus_.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "the old instance is gone";
    const int status = oldStatus_.get();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ExpectNoLeftOvers();
}

TEST_F(UpdateScriptTest, WithoutAStagedUpdateTheOldProgramStartsAsBefore)
{
    // A truncated download and an unwritable update folder both leave no staged file.
    const pid_t old = StartOldInstance(200);
    const std::string log = RunScript(old);
    EXPECT_EQ(log.rfind("started ", 0), 0u) << log;
    EXPECT_EQ(Read(plan_.executable), original_);
    EXPECT_TRUE(WIFEXITED(oldStatus_.get()));
    ExpectNoLeftOvers();
}

TEST_F(UpdateScriptTest, AnOldInstanceThatOutstaysTheWaitIsEndedByTheNewOne)
{
    StageNewBuild();
    plan_.waitTenths = 5;
    const pid_t old = StartOldInstance(60000);
    const std::string log = RunScript(old);
    EXPECT_NE(log.find("ended"), std::string::npos) << log;
    EXPECT_TRUE(EndsWith(Read(plan_.executable), kMarker));
    const int status = oldStatus_.get();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    ExpectNoLeftOvers();
}

}  // namespace

// The id given to the script no longer names the old instance: it has ended but whoever started
// it has not reaped it yet, or another program runs under it. The script installs at once
// instead of waiting out its time, and hands nothing over for the new instance to end.
TEST_F(UpdateScriptTest, AnIdThatNoLongerNamesTheOldInstanceIsNotWaitedFor)
{
    // Far longer than the script needs once it goes on at once, even on a loaded machine.
    plan_.waitTenths = 300;
    const auto quick = std::chrono::seconds(15);
    for (const bool zombie : {true, false}) {
        SCOPED_TRACE(zombie ? "an ended instance not yet reaped" : "another program under the id");
        fs::remove(folder_ / "probe.log");
        // The program in place again; the new instance of the case before may still be running.
        fs::remove(plan_.executable);
        fs::copy_file(TAVRIK_UPDATE_PROBE, plan_.executable);
        StageNewBuild();
        const pid_t old = StartUnreaped(zombie ? std::vector<std::string>{plan_.executable, "stay", "0"}
                                                  : std::vector<std::string>{"/bin/sleep", "60"});
        if (zombie) {
            const auto deadline = Clock::now() + kStartTimeout;
            while (Clock::now() < deadline && ProcessState(old) != 'Z')
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_EQ(ProcessState(old), 'Z');
        }
        const std::string log = RunScript(old);
        EXPECT_LT(scriptTime_, quick) << "the script waited for a process that is not the old instance";
        EXPECT_EQ(log.rfind("started ", 0), 0u) << log;
        EXPECT_EQ(log.find("ended"), std::string::npos) << log;
        EXPECT_TRUE(EndsWith(Read(plan_.executable), kMarker)) << "the update is in place";
        if (!zombie) {
            EXPECT_EQ(kill(old, 0), 0) << "the other program is left alone";
        }
        kill(old, SIGKILL);
        waitpid(old, nullptr, 0);
        ExpectNoLeftOvers();
    }
}

// Replacing the executable writes no copy of it: the backup is a second name of the old file
// and the staged file is moved into place, so an update still goes in where there is no room
// for another copy of the program.
TEST_F(UpdateScriptTest, ReplacesTheExecutableWithoutRoomForACopyOfIt)
{
    StageNewBuild();
    const pid_t old = StartOldInstance(200);
    const std::string log = RunScript(old, fs::file_size(plan_.executable) / 2);
    EXPECT_EQ(log.rfind("started ", 0), 0u) << log;
    EXPECT_TRUE(EndsWith(Read(plan_.executable), kMarker)) << "the update is in place";
    EXPECT_TRUE(WIFEXITED(oldStatus_.get()));
    ExpectNoLeftOvers();
}

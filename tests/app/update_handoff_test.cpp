// The update hand-off: what the hand-off file's content makes the start-up do, and that only a
// process of this program is ever signalled.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/shell/program_files.h"
#include "app/shell/update_handoff.h"
#include "tests/support/temp_folder.h"

namespace Tavrik {
namespace {

TEST(UpdateHandOff, PidReadFromTheFileWhichIsDeletedInEveryCase)
{
    struct Case {
        std::string content;
        int pid;
    };
    const Case cases[] = {
        {"1234\r\n", 1234},
        {"  +77 rest", 77},
        {"@echo off\r\nchoice /t 3\r\n", 0},
        {"", 0},
        {"-1\n", -1},
        {"99999999999999999999", 0},
        // Only the first 256 bytes are read: digits that start beyond them are never seen.
        {std::string(256, ' ') + "4321", 0},
        {std::string(250, ' ') + "432109876", 432109},
    };
    for (const Case& c : cases) {
        test::TempFolder folder;
        folder.Write(kHandOffFileName, c.content);
        EXPECT_EQ(ReadUpdaterPid(folder.Dir()), c.pid) << c.content;
        EXPECT_FALSE(std::filesystem::exists(folder.File(kHandOffFileName)));
    }
    test::TempFolder empty;
    EXPECT_EQ(ReadUpdaterPid(empty.Dir()), 0);
}

// A child that only waits to be ended; it runs this test program's executable, so it counts as a
// process of "this program".
pid_t StartSleepingChild()
{
    const pid_t pid = fork();
    if (pid == 0) {
        for (;;) pause();
    }
    return pid;
}

TEST(UpdateHandOff, OnlyProcessesOfThisProgramAreEnded)
{
    test::TempFolder folder;
    EXPECT_FALSE(IsProgramProcess(0, folder.Dir()));
    EXPECT_FALSE(IsProgramProcess(-1, folder.Dir()));
    EXPECT_FALSE(IsProgramProcess(1, folder.Dir()));
    EXPECT_FALSE(IsProgramProcess(-getpid(), folder.Dir()));

    // Another program's process is left alone, and the wait still happens.
    const pid_t other = fork();
    if (other == 0) {
        execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(other, 0);
    // Until the child has executed sleep it still runs this program.
    const auto execDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (IsProgramProcess(other, folder.Dir()) && std::chrono::steady_clock::now() < execDeadline) usleep(1000);
    folder.Write(kOldQuendralFileName, "old");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(EndUpdaterProcess(other, folder.Dir(), 200));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(190));
    EXPECT_EQ(kill(other, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.File(kOldQuendralFileName)));
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);

    // This program's process is terminated.
    const pid_t same = StartSleepingChild();
    ASSERT_GT(same, 0);
    EXPECT_TRUE(IsProgramProcess(same, folder.Dir()));
    EXPECT_TRUE(EndUpdaterProcess(same, folder.Dir(), 1000));
    int status = 0;
    ASSERT_EQ(waitpid(same, &status, 0), same);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(UpdateHandOff, ProcessThatIgnoresTerminationIsKilledAfterTheWait)
{
    test::TempFolder folder;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t stubborn = fork();
    if (stubborn == 0) {
        signal(SIGTERM, SIG_IGN);
        (void)!write(ready[1], "x", 1);
        for (;;) pause();
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);
    EXPECT_TRUE(EndUpdaterProcess(stubborn, folder.Dir(), 200));
    int status = 0;
    ASSERT_EQ(waitpid(stubborn, &status, 0), stubborn);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

}  // namespace
}  // namespace Tavrik

// Two clients (each its own settings database, data folder and device id) against one stand-in
// storage service: lock, edit, synchronise, refresh, download, and the lock held against others.
#include "cloud/storage_client.h"
#include "cloud/workspace_tasks.h"
#include "tests/cloud/workspace_client.h"

#include <gtest/gtest.h>

namespace {

using Tavrik::test::Client;
using Tavrik::test::kDeviceA;
using Tavrik::test::kDeviceB;
using Tavrik::test::DrainTasks;
using Tavrik::test::NoiseBytes;
using Tavrik::test::StandinWorkspace;
namespace tt = Tavrik::test;

class TwoClients : public ::testing::Test {
protected:
    StandinWorkspace service;
    Client a{kDeviceA};
    Client b{kDeviceB};
};

TEST_F(TwoClients, EditsOfOneReachTheOtherByteForByte)
{
    ASSERT_EQ(a.session.BeginEdit(tt::kUser, tt::kPassword, 0), kStorageOk);
    EXPECT_TRUE(DrainTasks());
    EXPECT_TRUE(a.session.editMode);
    EXPECT_GT(a.session.lockUid, 0);
    const std::string big = NoiseBytes(1536 * 1024, 7);
    a.Edit("correct.lst", "corrections");
    a.Edit("Big.oec", big);
    service.SetFaults(nlohmann::json::array());
    ASSERT_EQ(a.session.UploadChanges(), kStorageOk);
    EXPECT_EQ(a.State("correct.lst"), InSync);
    EXPECT_EQ(a.State("big.oec"), InSync);
    WorkspaceFileEntry entry;
    ASSERT_TRUE(a.session.LookupFile("big.oec", entry));
    EXPECT_EQ(entry.size, static_cast<std::int32_t>(big.size()));
    EXPECT_EQ(entry.uploaderId, kDeviceA);
    EXPECT_EQ(a.StoredFiles(), a.session.files);

    // Incompressible chunks fill a request of just over 1 MiB with eleven of them.
    const std::vector<std::pair<std::int64_t, std::int64_t>> expected{{0, 1}, {0, 11}, {11, 5}};
    auto uploads = service.Uploads();
    std::sort(uploads.begin(), uploads.end());
    EXPECT_EQ(uploads, expected);

    int arrivals = 0;
    b.session.filesChangedCallbacks.Add([&](const std::set<std::string>&, bool downloaded) { arrivals += downloaded; });
    b.Refresh();
    EXPECT_EQ(b.State("Big.oec"), NotDownloaded);
    EXPECT_TRUE(b.session.StartDownload("big.OEC", 0));
    EXPECT_FALSE(b.session.StartDownload("Big.oec", 0));
    EXPECT_TRUE(b.session.StartDownload("correct.lst", 0));
    EXPECT_TRUE(DrainTasks());
    EXPECT_EQ(arrivals, 2);
    EXPECT_EQ(b.ReadDataFile("Big.oec"), big);
    EXPECT_EQ(b.ReadDataFile("correct.lst"), "corrections");
    EXPECT_EQ(b.State("Big.oec"), InSync);
    EXPECT_EQ(b.StoredFiles(), b.session.files);
    EXPECT_FALSE(b.session.StartDownload("Big.oec", 0));

    // A changes and removes; B's next refresh deletes its stale copies.
    a.Edit("correct.lst", "corrections, second edition");
    ASSERT_TRUE(a.session.RemoveFile("big.oec"));
    ASSERT_EQ(a.session.UploadChanges(), kStorageOk);
    EXPECT_EQ(a.State("big.oec"), -1);
    std::set<std::string> staleSeen;
    b.session.filesChangedCallbacks.Add([&](const std::set<std::string>& names, bool downloaded) {
        if (!downloaded) staleSeen = names;
    });
    b.Refresh();
    EXPECT_EQ(staleSeen, (std::set<std::string>{"Big.oec", "correct.lst"}));
    EXPECT_FALSE(b.HasDataFile("Big.oec"));
    EXPECT_FALSE(b.HasDataFile("correct.lst"));
    EXPECT_EQ(b.State("correct.lst"), NotDownloaded);
    EXPECT_TRUE(b.session.StartDownload("correct.lst", 0));
    EXPECT_TRUE(DrainTasks());
    EXPECT_EQ(b.ReadDataFile("correct.lst"), "corrections, second edition");
}

TEST_F(TwoClients, TheLockHoldsAgainstOthersUnlessForced)
{
    ASSERT_EQ(a.session.BeginEdit(tt::kUser, tt::kPassword, 0), kStorageOk);
    EXPECT_EQ(a.session.BeginEdit(tt::kUser, "anything", 0), kStorageOk);  // already editing: nothing sent
    EXPECT_EQ(b.session.BeginEdit(tt::kUser, tt::kPassword, 0), kStorageLocked);
    EXPECT_EQ(b.session.BeginEdit(tt::kSecondUser, tt::kSecondPassword, 0), kStorageLocked);
    EXPECT_EQ(b.session.BeginEdit("nobody", tt::kPassword, 0), kStorageWrongUser);
    EXPECT_EQ(b.session.BeginEdit(tt::kUser, "wrong", 0), kStorageBadArgument);
    EXPECT_FALSE(b.session.editMode);
    ASSERT_EQ(b.session.BeginEdit(tt::kSecondUser, tt::kSecondPassword, 1), kStorageOk);
    EXPECT_TRUE(DrainTasks());

    // A's lock was broken: its synchronisation is refused and its local change stays.
    a.Edit("route.lst", "routes");
    EXPECT_EQ(a.session.UploadChanges(), kStorageLockedByOther);
    EXPECT_EQ(a.State("route.lst"), Added);
    EXPECT_EQ(a.ReadDataFile("route.lst"), "routes");

    EXPECT_TRUE(a.session.lockLost);

    // Ending the edit after the lock was lost keeps A's unsynchronised change, which nobody else
    // has; the next edit takes the lock back from the service and synchronises it.
    ASSERT_TRUE(a.session.EndEdit());
    EXPECT_FALSE(a.session.editMode);
    EXPECT_EQ(a.session.lockUid, 0);
    EXPECT_EQ(a.State("route.lst"), Added);
    EXPECT_EQ(a.ReadDataFile("route.lst"), "routes");
    WorkspaceEditData stored;
    a.StoredFiles(&stored);
    EXPECT_FALSE(stored.editMode);
    EXPECT_EQ(a.session.BeginEdit(tt::kUser, tt::kPassword, 0), kStorageLocked) << "B holds the lock now";
    ASSERT_EQ(a.session.BeginEdit(tt::kUser, tt::kPassword, 1), kStorageOk);
    EXPECT_TRUE(DrainTasks());
    ASSERT_EQ(a.session.UploadChanges(), kStorageOk);
    EXPECT_EQ(a.State("route.lst"), InSync);
}

TEST_F(TwoClients, ALockForcedAwayIsTakenBackByTheNextBeginEditWithTheChangesKept)
{
    a.Lock();
    a.Edit("route.lst", "routes");
    a.Edit("correct.lst", "corrections");
    ASSERT_EQ(a.session.UploadChanges(), kStorageOk);
    a.Edit("correct.lst", "corrections, revised");
    a.Edit("announce.lst", "notices");
    ASSERT_EQ(b.session.BeginEdit(tt::kSecondUser, tt::kSecondPassword, 1), kStorageOk);
    EXPECT_TRUE(DrainTasks());
    EXPECT_EQ(a.session.UploadChanges(), kStorageLockedByOther);

    // A forced begin-edit asks the service again although the session still edits.
    const std::int64_t voidLock = a.session.lockUid;
    ASSERT_EQ(a.session.BeginEdit(tt::kUser, tt::kPassword, 1), kStorageOk);
    EXPECT_NE(a.session.lockUid, voidLock);
    EXPECT_FALSE(a.session.lockLost);
    EXPECT_TRUE(DrainTasks());
    EXPECT_EQ(a.State("correct.lst"), Modified);
    EXPECT_EQ(a.State("announce.lst"), Added);
    ASSERT_EQ(a.session.UploadChanges(), kStorageOk);

    b.Refresh();
    for (const auto& [file, bytes] : {std::pair<std::string, std::string>{"correct.lst", "corrections, revised"},
                                      {"announce.lst", "notices"}}) {
        ASSERT_TRUE(b.session.StartDownload(file, 0)) << file;
        ASSERT_TRUE(DrainTasks());
        EXPECT_EQ(b.ReadDataFile(file), bytes);
    }
    EXPECT_EQ(b.session.UploadChanges(), kStorageLockedByOther) << "B's lock was taken in turn";
}

// What the service serves of a file now, as a third client downloads it.
std::string ServedBytes(const std::string& fileName)
{
    Client reader{"CCCCCCCCCCCCCCCC"};
    if (!reader.session.StartDownload(fileName, 0) || !DrainTasks()) return "(not served)";
    return reader.ReadDataFile(fileName);
}

// A change kept across a lost lock, whose file another editor committed meanwhile: once the lock
// is taken back, the other editor's version stays on the service and in the list, the local one
// is kept beside it, and the user is told. Both ways of losing the lock: the same user on the
// same machine taking it without a word, and another user forcing it.
TEST(LostLock, AChangeKeptAcrossItNeverReplacesWhatAnotherCommitted)
{
    struct Case {
        const char* how;
        const char* otherDevice;
        const char* otherUser;
        const char* otherPassword;
        int force;
    };
    for (const Case& c : {Case{"same user, same machine", kDeviceA, tt::kUser, tt::kPassword, 0},
                          Case{"another user, forced", kDeviceB, tt::kSecondUser, tt::kSecondPassword, 1}}) {
        SCOPED_TRACE(c.how);
        StandinWorkspace service;
        Client first{kDeviceA};
        first.Lock();
        first.Edit("route.lst", "A");
        first.Edit("correct.lst", "corrections");
        first.Edit("announce.lst", "notices");
        ASSERT_EQ(first.session.UploadChanges(), kStorageOk);

        Client other{c.otherDevice};
        ASSERT_EQ(other.session.BeginEdit(c.otherUser, c.otherPassword, c.force), kStorageOk);
        ASSERT_TRUE(DrainTasks());
        for (const char* file : {"route.lst", "correct.lst"}) ASSERT_TRUE(other.session.StartDownload(file, 0));
        ASSERT_TRUE(DrainTasks());
        other.Edit("route.lst", "A+B");
        other.Edit("correct.lst", "corrections, revised");
        ASSERT_EQ(other.session.UploadChanges(), kStorageOk);

        // The first editor goes on with its own lock, which is void now.
        first.Edit("route.lst", "A+C");
        ASSERT_TRUE(first.session.RemoveFile("correct.lst"));
        first.Edit("announce.lst", "notices, revised");
        EXPECT_EQ(first.session.UploadChanges(), kStorageLockedByOther);
        ASSERT_TRUE(first.session.EndEdit());
        EXPECT_EQ(first.ReadDataFile("route.lst"), "A+C") << "kept across the end of the edit";

        std::vector<SetAsideChange> told;
        first.session.changesSetAsideCallbacks.Add([&](const std::vector<SetAsideChange>& changes) { told = changes; });
        std::set<std::string> closed;
        first.session.filesChangedCallbacks.Add([&](const std::set<std::string>& names, bool downloaded) {
            if (!downloaded) closed.insert(names.begin(), names.end());
        });
        ASSERT_EQ(first.session.BeginEdit(tt::kUser, tt::kPassword, 1), kStorageOk);
        ASSERT_TRUE(DrainTasks());
        // The other editor's versions are wanted again; the open copies were closed first.
        EXPECT_EQ(closed, (std::set<std::string>{"correct.lst", "route.lst"}));
        EXPECT_FALSE(first.HasDataFile("route.lst"));
        EXPECT_EQ(first.State("route.lst"), NotDownloaded);
        EXPECT_EQ(first.State("correct.lst"), NotDownloaded);
        EXPECT_EQ(first.State("announce.lst"), Modified) << "nobody else changed it";
        EXPECT_EQ(first.StoredFiles(), first.session.files);

        // The next synchronisation sends only what nobody else changed.
        ASSERT_EQ(first.session.UploadChanges(), kStorageOk);
        EXPECT_EQ(ServedBytes("route.lst"), "A+B");
        EXPECT_EQ(ServedBytes("correct.lst"), "corrections, revised");
        EXPECT_EQ(ServedBytes("announce.lst"), "notices, revised");
        ASSERT_EQ(told.size(), 2U);
        EXPECT_EQ(told[0].name, "route.lst");
        EXPECT_EQ(told[1].name, "correct.lst");
        EXPECT_EQ(told[1].keptAs, "") << "a removal has nothing to keep";
        EXPECT_EQ(first.ReadDataFile(told[0].keptAs), "A+C");
        EXPECT_NE(told[0].keptAs.find("route.lst.本地修改-"), std::string::npos) << told[0].keptAs;

        ASSERT_TRUE(first.session.StartDownload("route.lst", 0));
        ASSERT_TRUE(DrainTasks());
        EXPECT_EQ(first.ReadDataFile("route.lst"), "A+B");
        EXPECT_EQ(first.ReadDataFile(told[0].keptAs), "A+C");
    }
}

// The data folder removed while the program was closed: the restart fetches the files again.
TEST_F(TwoClients, ARemovedDataFolderIsFetchedAgainAfterARestart)
{
    a.Lock();
    a.Edit("cells.cat", "catalogue");
    a.Edit("route.lst", "routes");
    ASSERT_EQ(a.session.UploadChanges(), kStorageOk);
    std::filesystem::remove_all(a.folder.File("data"));

    WorkspaceSession restarted;
    restarted.UseStorage(&a.config, a.folder.File("data"), kDeviceA);
    restarted.Load();
    ASSERT_TRUE(DrainTasks());
    for (const char* file : {"cells.cat", "route.lst"}) EXPECT_TRUE(restarted.StartDownload(file, 0)) << file;
    ASSERT_TRUE(DrainTasks());
    EXPECT_EQ(a.ReadDataFile("cells.cat"), "catalogue");
    EXPECT_EQ(a.ReadDataFile("route.lst"), "routes");
    EXPECT_TRUE(restarted.IsFileLocal("route.lst"));
}

TEST_F(TwoClients, ACommitIsAllOrNothing)
{
    ASSERT_EQ(a.session.BeginEdit(tt::kUser, tt::kPassword, 0), kStorageOk);
    EXPECT_TRUE(DrainTasks());
    const std::string big = NoiseBytes(3 * kStorageChunkBytes, 3);
    a.Edit("one.oec", "first");
    a.Edit("two.oec", big);
    service.SetFaults({{{"path", "/storage/5"}, {"refuseAfterChunks", 2}}});
    EXPECT_EQ(a.session.UploadChanges(), kStorageNetworkError);
    EXPECT_EQ(a.State("one.oec"), Added);
    EXPECT_EQ(a.State("two.oec"), Added);

    // One file is staged whole, the other in part: the service refuses to commit either, and
    // drops what was staged.
    auto client = a.session.NewClient();
    EXPECT_EQ(StorageCommitPending(*client, tt::kSpace, kDeviceA, a.session.lockUid, tt::kUser, a.session.passwordHash),
              11);
    b.Refresh();
    EXPECT_TRUE(b.session.files.empty());

    service.SetFaults(nlohmann::json::array());
    ASSERT_EQ(a.session.UploadChanges(), kStorageOk);
    // Both files went up again from their first chunks.
    EXPECT_EQ(service.Uploads(), (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 1}, {0, 3}}));
    b.Refresh();
    EXPECT_EQ(b.session.files.size(), 2U);
}

TEST_F(TwoClients, NothingToSendStillCommitsAndWritesNoRecord)
{
    ASSERT_EQ(a.session.BeginEdit(tt::kUser, tt::kPassword, 0), kStorageOk);
    EXPECT_TRUE(DrainTasks());
    ASSERT_TRUE(a.config.SetConfigText(kFileListKey, "sentinel"));
    service.SetFaults(nlohmann::json::array());
    EXPECT_EQ(a.session.UploadChanges(), kStorageOk);
    EXPECT_EQ(a.config.GetConfigText(kFileListKey), "sentinel");
    const auto log = service.Log();
    ASSERT_EQ(log.size(), 2U);
    EXPECT_EQ(log[0]["path"], "/storage/7");
    EXPECT_EQ(log[1]["path"], "/storage/9");
}

}  // namespace

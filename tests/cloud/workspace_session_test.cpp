// The workspace session without the network: loading, look-ups, local marks and removals.
#include "tests/cloud/session_fixture.h"

#include "cloud/storage_client.h"

#include "net/service_call.h"

#include <gtest/gtest.h>

namespace {

// The list request that loading submits goes to a port where nothing listens.
class OfflineSession : public Tavrik::test::SessionFixture {
public:
    OfflineSession() { Tavrik::g_cloudServicePort = 1; }
    // Loads the seeded record as if the service had just listed the same files.
    void Seed(const std::string& workspace, const std::vector<WorkspaceFileEntry>& files, const WorkspaceEditData& edit)
    {
        SessionFixture::Seed(workspace, files, edit);
        session.refreshPending = false;
    }
    ~OfflineSession()
    {
        TaskManager::Instance().CancelAll();
        Tavrik::test::DrainTasks();
        Tavrik::g_cloudServicePort = Tavrik::kDefaultCloudServicePort;
    }
};
using SessionFixture = OfflineSession;

const WorkspaceEditData kEditing{true, 77, "editor", 1234};

std::vector<WorkspaceFileEntry> ListedFiles()
{
    return {
        {"cells.cat", 11, 100, 1700000000, "AAAAAAAAAAAAAAAA", InSync},
        {"Correct.lst", 12, 200, 1700000001, "AAAAAAAAAAAAAAAA", InSync},
        {"C1.oec", 13, 300, 1700000002, "AAAAAAAAAAAAAAAA", NotDownloaded},
        {"route.lst", 14, 400, 1700000003, "AAAAAAAAAAAAAAAA", Modified},
        {"new.ode", 0, 0, 0, "", Added},
        {"old.oec", 15, 500, 1700000004, "AAAAAAAAAAAAAAAA", Removed},
    };
}

TEST(WorkspaceSession, WithoutAWorkspaceNameTheSessionStaysUnusable)
{
    SessionFixture fixture;
    int stateNotifications = 0;
    fixture.session.stateCallbacks.Add([&] { ++stateNotifications; });
    fixture.session.Load();
    EXPECT_EQ(fixture.session.state, kSessionUnusable);
    EXPECT_TRUE(fixture.session.files.empty());
    EXPECT_EQ(stateNotifications, 1);
}

TEST(WorkspaceSession, LoadRestoresListAndEditLock)
{
    SessionFixture fixture;
    int loaded = 0;
    fixture.session.listLoadedCallbacks.Add([&] { ++loaded; });
    fixture.Seed("space", ListedFiles(), kEditing);
    EXPECT_EQ(fixture.session.name, "space");
    EXPECT_EQ(fixture.session.state, kSessionUsable);
    EXPECT_EQ(fixture.session.files, ListedFiles());
    EXPECT_TRUE(fixture.session.editMode);
    EXPECT_EQ(fixture.session.lockUid, 77);
    EXPECT_EQ(fixture.session.user, "editor");
    EXPECT_EQ(fixture.session.passwordHash, 1234U);
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(fixture.session.IsFileLocal("CELLS.CAT"));
    EXPECT_FALSE(fixture.session.IsFileLocal("c1.oec"));
    EXPECT_FALSE(fixture.session.IsFileLocal("old.oec"));
    EXPECT_FALSE(fixture.session.IsFileLocal("unknown"));
}

TEST(WorkspaceSession, CorruptRecordGivesEmptyListAndIsReplacedByEmptyText)
{
    SessionFixture fixture;
    ASSERT_TRUE(fixture.config.SetConfigText(kWorkspaceNameKey, "space"));
    const std::uint8_t garbage[] = {1, 0, 0, 0, 9, 9, 9, 9};
    ASSERT_TRUE(fixture.config.SetConfigBlob(kFileListKey, garbage, sizeof(garbage)));
    int stateNotifications = 0;
    fixture.session.stateCallbacks.Add([&] { ++stateNotifications; });
    fixture.session.Load();
    EXPECT_EQ(fixture.session.state, kSessionUsable);
    EXPECT_TRUE(fixture.session.files.empty());
    EXPECT_EQ(stateNotifications, 1);
    bool found = false;
    EXPECT_EQ(fixture.config.GetConfigText(kFileListKey, &found), "");
    EXPECT_TRUE(found);
}

TEST(WorkspaceSession, LookUpsCompareUpperCasedAndCheckPositions)
{
    SessionFixture fixture;
    fixture.Seed("space", ListedFiles(), {});
    WorkspaceFileEntry entry;
    ASSERT_TRUE(fixture.session.LookupFile("CORRECT.LST", entry));
    EXPECT_EQ(entry.name, "Correct.lst");
    EXPECT_FALSE(fixture.session.LookupFile("missing", entry));
    EXPECT_FALSE(fixture.session.GetFileAt(-1, entry));
    EXPECT_FALSE(fixture.session.GetFileAt(static_cast<int>(ListedFiles().size()), entry));
    EXPECT_TRUE(fixture.session.GetFileAt(0, entry));
    EXPECT_EQ(fixture.session.FindFile("nothing"), fixture.session.files.end());
}

TEST(WorkspaceSession, MarkingChangesStatesAndStoresTheRecordFirst)
{
    SessionFixture fixture;
    fixture.Seed("space", ListedFiles(), kEditing);
    ASSERT_TRUE(fixture.session.MarkFilesChanged({"correct.LST", "C1.OEC", "old.oec", "route.lst", "Fresh.lst", "fresh.LST"}));
    const auto& files = fixture.session.files;
    ASSERT_EQ(files.size(), 7U);
    EXPECT_EQ(files[1].name, "Correct.lst");
    EXPECT_EQ(files[1].state, Modified);
    EXPECT_EQ(files[2].state, Modified);
    EXPECT_EQ(files[3].state, Modified);
    EXPECT_EQ(files[5].state, Modified);
    EXPECT_EQ(files[6], (WorkspaceFileEntry{"Fresh.lst", 0, 0, 0, "", Added}));
    EXPECT_EQ(fixture.StoredFiles(), files);
    EXPECT_FALSE(fixture.HasDataFile("Fresh.lst"));
}

TEST(WorkspaceSession, MarkingWhatIsAlreadyChangedWritesNothing)
{
    SessionFixture fixture;
    fixture.Seed("space", ListedFiles(), kEditing);
    ASSERT_TRUE(fixture.config.SetConfigText(kFileListKey, "sentinel"));
    EXPECT_TRUE(fixture.session.MarkFilesChanged({"route.lst", "NEW.ODE"}));
    EXPECT_EQ(fixture.config.GetConfigText(kFileListKey), "sentinel");
}

TEST(WorkspaceSession, MarkingAndRemovingNeedEditModeAndACurrentList)
{
    SessionFixture fixture;
    fixture.Seed("space", ListedFiles(), {});
    EXPECT_FALSE(fixture.session.MarkFileChanged("cells.cat"));
    EXPECT_FALSE(fixture.session.RemoveFile("cells.cat"));
    fixture.Seed("space", ListedFiles(), kEditing);
    fixture.session.refreshPending = true;
    EXPECT_FALSE(fixture.session.MarkFileChanged("cells.cat"));
    EXPECT_FALSE(fixture.session.RemoveFile("cells.cat"));
    EXPECT_EQ(fixture.session.files, ListedFiles());
}

TEST(WorkspaceSession, RemovingDeletesLocalCopiesAndDropsAddedEntries)
{
    SessionFixture fixture;
    fixture.Seed("space", ListedFiles(), kEditing);
    for (const char* name : {"cells.cat", "Correct.lst", "route.lst", "new.ode", "C1.oec"}) fixture.WriteDataFile(name, "x");
    ASSERT_TRUE(fixture.session.RemoveFiles({"CELLS.CAT", "route.lst", "new.ode", "c1.oec", "old.oec", "unlisted"}));
    const auto& files = fixture.session.files;
    ASSERT_EQ(files.size(), 5U);
    EXPECT_EQ(files[0].state, Removed);
    EXPECT_EQ(files[1].state, InSync);
    EXPECT_EQ(files[2].state, Removed);
    EXPECT_EQ(files[3].state, Removed);
    EXPECT_EQ(files[4].name, "old.oec");
    EXPECT_FALSE(fixture.session.LookupFile("new.ode", *std::make_unique<WorkspaceFileEntry>()));
    EXPECT_FALSE(fixture.HasDataFile("cells.cat"));
    EXPECT_FALSE(fixture.HasDataFile("route.lst"));
    EXPECT_FALSE(fixture.HasDataFile("new.ode"));
    EXPECT_TRUE(fixture.HasDataFile("Correct.lst"));
    // A NotDownloaded file has no valid local copy of its own: whatever is at its path stays.
    EXPECT_TRUE(fixture.HasDataFile("C1.oec"));
    EXPECT_EQ(fixture.StoredFiles(), files);
}

TEST(WorkspaceSession, ARecordThatCannotBeStoredChangesNothing)
{
    SessionFixture fixture;
    fixture.Seed("space", ListedFiles(), kEditing);
    fixture.WriteDataFile("cells.cat", "x");
    fixture.config.Close();
    EXPECT_FALSE(fixture.session.MarkFileChanged("cells.cat"));
    EXPECT_FALSE(fixture.session.RemoveFile("cells.cat"));
    EXPECT_EQ(fixture.session.files, ListedFiles());
    EXPECT_TRUE(fixture.HasDataFile("cells.cat"));
}

TEST(WorkspaceSession, ANameTooLongForTheRecordIsRefused)
{
    SessionFixture fixture;
    fixture.Seed("space", {}, kEditing);
    EXPECT_FALSE(fixture.session.MarkFileChanged(std::string(70000, 'n')));
    EXPECT_TRUE(fixture.session.files.empty());
}

TEST(WorkspaceSession, ResetNotifiesOnlyWhatItDrops)
{
    SessionFixture fixture;
    fixture.Seed("space", ListedFiles(), kEditing);
    int states = 0;
    int cleared = 0;
    fixture.session.stateCallbacks.Add([&] { ++states; });
    fixture.session.listClearedCallbacks.Add([&] { ++cleared; });
    fixture.session.Reset();
    EXPECT_EQ(states, 1);
    EXPECT_EQ(cleared, 1);
    EXPECT_FALSE(fixture.session.editMode);
    EXPECT_EQ(fixture.session.lockUid, 0);
    fixture.session.Reset();
    EXPECT_EQ(states, 1);
    EXPECT_EQ(cleared, 1);
    EXPECT_FALSE(fixture.StoredFiles().empty());
}

TEST(WorkspaceSession, ARestartResumesTheStatesOfTheLastChange)
{
    SessionFixture fixture;
    fixture.Seed("space", ListedFiles(), kEditing);
    ASSERT_TRUE(fixture.session.MarkFileChanged("cells.cat"));
    WorkspaceSession restarted;
    restarted.UseStorage(&fixture.config, fixture.folder.File("data"), Tavrik::test::kTestDeviceId);
    restarted.Load();
    EXPECT_TRUE(restarted.refreshPending);
    EXPECT_EQ(restarted.files, fixture.session.files);
    EXPECT_TRUE(restarted.editMode);
    TaskManager::Instance().CancelAll();
    Tavrik::test::DrainTasks();
}

// The data folder emptied (or removed) while the program was closed: the restart wants every
// file again instead of believing the record, and stores that at once.
TEST(WorkspaceSession, FilesGoneFromTheDiskAreWantedAgainAtLoad)
{
    SessionFixture fixture;
    fixture.Seed("space", ListedFiles(), kEditing);
    std::filesystem::remove_all(fixture.folder.File("data"));
    fixture.session.Load();
    std::vector<WorkspaceFileEntry> expected = ListedFiles();
    std::erase_if(expected, [](const WorkspaceFileEntry& entry) { return entry.state == Added; });
    for (WorkspaceFileEntry& entry : expected)
        if (entry.state != Removed) entry.state = NotDownloaded;
    EXPECT_EQ(fixture.session.files, expected);
    EXPECT_EQ(fixture.StoredFiles(), expected);
    EXPECT_TRUE(fixture.session.editMode) << "the edit lock is kept";
    EXPECT_FALSE(fixture.session.IsFileLocal("cells.cat"));
    EXPECT_FALSE(fixture.session.IsFileLocal("new.ode"));
}

// A merged list whose versions moved under local changes: only a change that is not already the
// server's version is set aside, and only one with a file left to keep is told.
TEST(WorkspaceSession, AMergeSetsAsideOnlyChangesAnotherCommitReplaced)
{
    SessionFixture fixture;
    fixture.Seed("space",
                 {{"route.lst", 14, 400, 1, "A", Modified},
                  {"correct.lst", 12, 200, 1, "A", Modified},
                  {"announce.lst", 0, 0, 0, "", Added},
                  {"global.ftb", 16, 600, 1, "A", Modified}},
                 kEditing);
    fixture.WriteDataFile("route.lst", "mine");
    std::filesystem::remove(fixture.DataFile("correct.lst"));
    const std::string committed = "what this session sent, whose reply was lost";
    fixture.WriteDataFile("global.ftb", committed);
    fixture.WriteDataFile("announce.lst", committed);
    const auto served = [](const char* name, const std::string& bytes) {
        return WorkspaceFileEntry{name, StorageHash(bytes.data(), bytes.size()), static_cast<std::int32_t>(bytes.size()), 2,
                                  "B", NotDownloaded};
    };
    std::vector<SetAsideChange> told;
    fixture.session.changesSetAsideCallbacks.Add([&](const std::vector<SetAsideChange>& changes) { told = changes; });
    fixture.session.MergeServerList({served("route.lst", "theirs"), served("correct.lst", "theirs"),
                                     served("announce.lst", committed), served("global.ftb", committed)});

    ASSERT_EQ(told.size(), 1U);
    EXPECT_EQ(told[0].name, "route.lst");
    EXPECT_EQ(fixture.ReadDataFile(told[0].keptAs), "mine");
    EXPECT_FALSE(fixture.HasDataFile("route.lst"));
    const std::pair<const char*, int> states[] = {
        {"route.lst", NotDownloaded}, {"correct.lst", NotDownloaded}, {"announce.lst", Modified}, {"global.ftb", Modified}};
    for (const auto& [name, state] : states) {
        WorkspaceFileEntry entry;
        ASSERT_TRUE(fixture.session.LookupFile(name, entry)) << name;
        EXPECT_EQ(entry.state, state) << name;
    }
    EXPECT_EQ(fixture.StoredFiles(), fixture.session.files);
}

TEST(WorkspaceCallbackList, NotifiesInIdOrderAndSurvivesRemovalDuringNotification)
{
    WorkspaceCallbackList<int> list;
    std::vector<int> calls;
    std::uint64_t second = 0;
    list.Add([&](int v) { calls.push_back(v); list.Remove(second); });
    second = list.Add([&](int v) { calls.push_back(v * 10); });
    list.Add([&](int v) { calls.push_back(v * 100); });
    list.Notify(1);
    EXPECT_EQ(calls, (std::vector<int>{1, 100}));
}

}  // namespace

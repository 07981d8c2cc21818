// The workspace session without the network: loading, look-ups, local marks and removals.
#include "tests/cloud/session_fixture.h"

#include "cloud/storage_client.h"

#include "net/service_call.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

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

// A file of those bytes as another device committed it, listed by the service.
WorkspaceFileEntry Served(const char* name, const std::string& bytes)
{
    return WorkspaceFileEntry{name, StorageHash(bytes.data(), bytes.size()), static_cast<std::int32_t>(bytes.size()), 2,
                              "B", NotDownloaded};
}

// The list once the data folder went: what was there is wanted again, what was only added is gone.
std::vector<WorkspaceFileEntry> WantedAgain(std::vector<WorkspaceFileEntry> list)
{
    std::erase_if(list, [](const WorkspaceFileEntry& entry) { return entry.state == Added; });
    for (WorkspaceFileEntry& entry : list)
        if (entry.state != Removed) entry.state = NotDownloaded;
    return list;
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
// file again instead of believing the record, and stores that at once. The unsynchronised
// changes that went with it are told by name, once the list is loaded; the files that were in
// sync are only fetched again.
TEST(WorkspaceSession, FilesGoneFromTheDiskAreWantedAgainAtLoad)
{
    SessionFixture fixture;
    fixture.Seed("space", ListedFiles(), kEditing);
    std::filesystem::remove_all(fixture.folder.File("data"));
    std::vector<LocalDamage> told;
    fixture.session.localDamageCallbacks.Add([&](const LocalDamage& damage) {
        EXPECT_EQ(fixture.session.files.size(), 5U) << "told after the list was replaced";
        told.push_back(damage);
    });
    fixture.session.Load();
    const std::vector<WorkspaceFileEntry> expected = WantedAgain(ListedFiles());
    EXPECT_EQ(fixture.session.files, expected);
    EXPECT_EQ(fixture.StoredFiles(), expected);
    EXPECT_TRUE(fixture.session.editMode) << "the edit lock is kept";
    EXPECT_FALSE(fixture.session.IsFileLocal("cells.cat"));
    EXPECT_FALSE(fixture.session.IsFileLocal("new.ode"));

    ASSERT_EQ(told.size(), 1U);
    ASSERT_EQ(told[0].files.size(), 2U);
    EXPECT_EQ(told[0].files[0].name, "route.lst");
    EXPECT_TRUE(told[0].files[0].fetchedAgain);
    EXPECT_EQ(told[0].files[1].name, "new.ode");
    EXPECT_FALSE(told[0].files[1].fetchedAgain) << "the workspace has no copy of a file only added here";
    for (const DamagedFile& file : told[0].files) EXPECT_TRUE(file.changesLost) << file.name;
    const std::string message = LocalDamageMessage(told[0]);
    EXPECT_NE(message.find("route.lst"), std::string::npos) << message;
    EXPECT_NE(message.find("new.ode"), std::string::npos) << message;
    EXPECT_NE(message.find("未同步的修改"), std::string::npos) << message;
    EXPECT_EQ(message.find("cells.cat"), std::string::npos) << "nothing of it was lost: " << message;

    // A start that finds every file there tells nothing.
    told.clear();
    fixture.session.Load();
    EXPECT_TRUE(told.empty());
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
    std::vector<SetAsideChange> told;
    fixture.session.changesSetAsideCallbacks.Add([&](const std::vector<SetAsideChange>& changes) { told = changes; });
    fixture.session.MergeServerList({Served("route.lst", "theirs"), Served("correct.lst", "theirs"),
                                     Served("announce.lst", committed), Served("global.ftb", committed)});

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

// Settings lost with the file list's record, the workspace named again: the first list finds the
// data folder's files without a record of what they are. One unlike the server's version may hold
// changes never synchronised; it is set aside beside it, as a conflict's local version is, and
// the user told, never replaced unseen by the download. One that is the server's version stays.
TEST(WorkspaceSession, WithoutARecordALocalFileUnlikeTheServersIsSetAsideNotReplaced)
{
    SessionFixture fixture;
    fixture.Seed("space", {}, {});
    const std::string mine = "a route never synchronised";
    const std::string same = "the workspace's corrections";
    fixture.WriteDataFile("route.lst", mine);
    fixture.WriteDataFile("correct.lst", same);
    std::vector<SetAsideChange> told;
    fixture.session.changesSetAsideCallbacks.Add([&](const std::vector<SetAsideChange>& changes) { told = changes; });
    const std::vector<WorkspaceFileEntry> listed = {Served("route.lst", "the workspace's routes"),
                                                    Served("correct.lst", same), Served("cells.cat", "catalogue")};
    fixture.session.MergeServerList(listed);

    EXPECT_EQ(fixture.session.files, listed) << "every file is the server's to fetch";
    EXPECT_EQ(fixture.StoredFiles(), listed);
    ASSERT_EQ(told.size(), 1U);
    EXPECT_EQ(told[0].name, "route.lst");
    EXPECT_TRUE(told[0].unrecorded);
    EXPECT_NE(told[0].keptAs.find("route.lst.本地修改-"), std::string::npos) << told[0].keptAs;
    EXPECT_EQ(fixture.ReadDataFile(told[0].keptAs), mine);
    EXPECT_FALSE(fixture.HasDataFile("route.lst"));
    EXPECT_EQ(fixture.ReadDataFile("correct.lst"), same);
    const std::string message = SetAsideMessage(told);
    EXPECT_NE(message.find("文件列表中没有以下本地文件的记录"), std::string::npos) << message;
    EXPECT_NE(message.find(told[0].keptAs), std::string::npos) << message;
    EXPECT_EQ(message.find("已被别人修改"), std::string::npos) << "no other editor was involved: " << message;
}

// Settings lost with the file list's record, the workspace named again: a file of the data folder
// that the workspace does not hold may be work of this copy never synchronised (an overlay store
// made here, charts imported here). The first list names it and lists it as added, so that the
// next synchronisation takes it up (a chart through the question about unlisted charts), and
// tells that it has come, so that it is read; set-aside copies, temporaries, empty files and
// other files are no workspace files. Once a record stands, a file it does not list is taken no
// more.
TEST(WorkspaceSession, WithoutARecordTheFilesTheWorkspaceDoesNotHoldGoUpAsAdded)
{
    SessionFixture fixture;
    ASSERT_TRUE(fixture.config.SetConfigText(kWorkspaceNameKey, "space"));
    fixture.session.Load();
    fixture.session.refreshPending = false;
    const std::string mine = "a route never synchronised";
    fixture.WriteDataFile("route.lst", mine);
    for (const char* name : {"correct.lst", "C9.oec", "aux.ode", "half.oec.tmp", "cells.cat.damaged",
                             "route.lst.本地修改-20240101-000000", "notes.txt", "Correct.LST"})
        fixture.WriteDataFile(name, std::string("made here: ") + name);
    fixture.WriteDataFile("empty.oec", "");
    std::vector<SetAsideChange> told;
    fixture.session.changesSetAsideCallbacks.Add([&](const std::vector<SetAsideChange>& changes) { told = changes; });
    std::vector<std::pair<std::set<std::string>, bool>> changed;
    fixture.session.filesChangedCallbacks.Add(
        [&](const std::set<std::string>& names, bool downloaded) { changed.emplace_back(names, downloaded); });
    const std::vector<WorkspaceFileEntry> listed = {Served("route.lst", "the workspace's routes"),
                                                    Served("cells.cat", "catalogue")};
    fixture.session.MergeServerList(listed);

    std::vector<WorkspaceFileEntry> expected = listed;
    for (const char* name : {"C9.oec", "aux.ode", "correct.lst"}) expected.push_back({name, 0, 0, 0, {}, Added});
    EXPECT_EQ(fixture.session.files, expected);
    EXPECT_EQ(fixture.StoredFiles(), expected);
    EXPECT_EQ(fixture.ReadDataFile("correct.lst"), "made here: correct.lst");
    ASSERT_EQ(told.size(), 4U);
    EXPECT_EQ(told[0].name, "route.lst");
    EXPECT_EQ(fixture.ReadDataFile(told[0].keptAs), mine);
    for (std::size_t i = 1; i < told.size(); ++i) {
        EXPECT_EQ(told[i].name, expected[i + 1].name);
        EXPECT_TRUE(told[i].keptAs.empty() && told[i].unrecorded) << told[i].name;
    }
    const std::string message = SetAsideMessage(told);
    EXPECT_NE(message.find("工作空间中也没有它们"), std::string::npos) << message;
    EXPECT_NE(message.find("将在下次同步时上传：\ncorrect.lst\n海图（不在海图索引中的，同步时询问是否添加到海图中）：\nC9.oec\naux.ode"),
              std::string::npos)
        << message;
    const std::pair<std::set<std::string>, bool> arrived{{"C9.oec", "aux.ode", "correct.lst"}, true};
    EXPECT_NE(std::ranges::find(changed, arrived), changed.end()) << "the added files are read";

    fixture.WriteDataFile("late.oec", "came later");
    fixture.session.MergeServerList(listed);
    EXPECT_FALSE(fixture.session.FindFile("late.oec") != fixture.session.files.end());
    fixture.session.Load();
    fixture.session.refreshPending = false;
    fixture.session.MergeServerList(listed);
    EXPECT_FALSE(fixture.session.FindFile("late.oec") != fixture.session.files.end()) << "the record stands";
}

// A damaged settings file hands on the workspace's name and the file list's record only when they
// are whole: a page cut short reads with zeros in place of its lost end, and a record that fails
// its checksum is no record (its advice must be given, not "kept").
TEST(WorkspaceSession, OnlyWholeSettingsAreCarriedOverFromDamagedSettings)
{
    std::vector<std::uint8_t> record;
    ASSERT_TRUE(WriteFileList(ListedFiles(), kEditing, record));
    std::vector<std::uint8_t> flipped = record;
    flipped[flipped.size() / 2] ^= 1;
    std::vector<std::uint8_t> zeroed = record;
    std::fill(zeroed.begin() + static_cast<std::ptrdiff_t>(zeroed.size() / 2), zeroed.end(), 0);
    const auto bytes = [](const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
    const std::vector<std::pair<std::vector<std::uint8_t>, bool>> names = {
        {bytes("demo"), true}, {bytes("测试空间"), true}, {bytes(std::string("de\0\0", 4)), false},
        {bytes(".demo"), false}, {{}, false}, {bytes(std::string(257, 'n')), false}};
    const std::vector<std::pair<std::vector<std::uint8_t>, bool>> records = {
        {record, true}, {flipped, false}, {zeroed, false}, {{}, false}};
    const std::vector<Tavrik::CarriedSetting> carried = WorkspaceCarriedSettings();
    ASSERT_EQ(carried.size(), 2U);
    EXPECT_EQ(carried[0].key, kWorkspaceNameKey);
    EXPECT_EQ(carried[1].key, kFileListKey);
    for (const auto& [value, whole] : names) EXPECT_EQ(carried[0].isWhole(value), whole) << value.size();
    for (const auto& [value, whole] : records) EXPECT_EQ(carried[1].isWhole(value), whole) << value.size();
}

// The merge rules of a fresh server list, one row a rule: the merged list, whether the record was
// written, what listRefreshedCallbacks was told, and which local files are left.
TEST(WorkspaceSession, MergeRulesOfAServerList)
{
    const std::string mine = "bytes made here";
    const auto entry = [](const char* name, std::uint64_t hash, std::int32_t size, int state) {
        return WorkspaceFileEntry{name, hash, size, 5, "A", state};
    };
    const auto ofBytes = [](const char* name, const std::string& bytes, int state) {
        return WorkspaceFileEntry{name, StorageHash(bytes.data(), bytes.size()), static_cast<std::int32_t>(bytes.size()),
                                  5, "A", state};
    };
    struct Case {
        const char* rule;
        std::vector<WorkspaceFileEntry> local;
        std::vector<WorkspaceFileEntry> server;  // states ignored
        std::vector<WorkspaceFileEntry> merged;
        bool recordWritten;
        bool newFiles;
        std::vector<const char*> filesLeft;
    };
    const Case cases[] = {
        {"a name listed twice: the first counts, with the server's spelling",
         {entry("route.lst", 14, 400, InSync)},
         {entry("ROUTE.LST", 14, 400, 0), entry("route.lst", 99, 900, 0), entry("Chart.oec", 20, 50, 0),
          entry("CHART.OEC", 21, 51, 0)},
         {entry("ROUTE.LST", 14, 400, InSync), entry("Chart.oec", 20, 50, NotDownloaded)},
         true,
         true,
         {"route.lst"}},
        {"an unlisted Modified file becomes Added and stays",
         {entry("correct.lst", 12, 200, Modified)},
         {},
         {entry("correct.lst", 12, 200, Added)},
         true,
         false,
         {"correct.lst"}},
        {"a listed Added file whose copy is the server's becomes Modified",
         {entry("new.ode", 0, 0, Added)},
         {ofBytes("new.ode", mine, 0)},
         {ofBytes("new.ode", mine, Modified)},
         true,
         false,
         {"new.ode"}},
        {"a merge that changes nothing writes nothing",
         {entry("cells.cat", 11, 100, InSync), entry("C1.oec", 13, 300, NotDownloaded), entry("new.ode", 0, 0, Added)},
         {entry("cells.cat", 11, 100, 0), entry("C1.oec", 13, 300, 0)},
         {entry("cells.cat", 11, 100, InSync), entry("C1.oec", 13, 300, NotDownloaded), entry("new.ode", 0, 0, Added)},
         false,
         false,
         {"cells.cat", "new.ode"}},
    };
    for (const Case& c : cases) {
        SessionFixture fixture;
        fixture.Seed("space", c.local, kEditing);
        for (const WorkspaceFileEntry& local : c.local)
            if (IsLocalState(local.state)) fixture.WriteDataFile(local.name, mine);
        ASSERT_TRUE(fixture.config.SetConfigText(kFileListKey, "sentinel"));
        std::vector<bool> refreshed;
        fixture.session.listRefreshedCallbacks.Add([&](bool newFiles) { refreshed.push_back(newFiles); });
        fixture.session.refreshPending = true;

        fixture.session.MergeServerList(c.server);

        EXPECT_EQ(fixture.session.files, c.merged) << c.rule;
        EXPECT_FALSE(fixture.session.refreshPending) << c.rule;
        EXPECT_EQ(refreshed, std::vector<bool>{c.newFiles}) << c.rule;
        if (c.recordWritten)
            EXPECT_EQ(fixture.StoredFiles(), c.merged) << c.rule;
        else
            EXPECT_EQ(fixture.config.GetConfigText(kFileListKey), "sentinel") << c.rule;
        for (const char* left : c.filesLeft) EXPECT_EQ(fixture.ReadDataFile(left), mine) << c.rule << ": " << left;
    }
}

// Names that are no file of the data folder never enter the list, from the service, from a
// record an earlier version stored, or from a caller: no path is made of them, so nothing outside
// the folder is read, replaced or deleted.
TEST(WorkspaceSession, NamesThatLeaveTheDataFolderAreRefused)
{
    const std::string hostile[] = {"../../../escape.txt", "/etc/passwd", "a/b/c.lst", std::string("route.lst\0.x", 13),
                                   "..\\escape.txt", "..", ".hidden", ""};
    SessionFixture fixture;
    std::ofstream(fixture.folder.File("escape.txt")) << "outside";
    std::vector<WorkspaceFileEntry> recorded;
    for (const std::string& name : hostile) recorded.push_back({name, 1, 1, 1, "A", InSync});
    recorded.push_back({"../escape.txt", 2, 2, 2, "A", InSync});
    recorded.push_back({"route.lst", 14, 400, 1, "A", InSync});
    fixture.Seed("space", recorded, kEditing);
    EXPECT_EQ(fixture.session.files, (std::vector<WorkspaceFileEntry>{recorded.back()}));
    EXPECT_EQ(fixture.StoredFiles(), fixture.session.files);

    std::vector<WorkspaceFileEntry> listed;
    for (const std::string& name : hostile) listed.push_back({name, 9, 9, 9, "B", NotDownloaded});
    listed.push_back({"route.lst", 14, 400, 1, "A", NotDownloaded});
    fixture.session.MergeServerList(listed);
    EXPECT_EQ(fixture.session.files, (std::vector<WorkspaceFileEntry>{recorded.back()}));

    for (const std::string& name : hostile) {
        EXPECT_FALSE(fixture.session.MarkFileChanged(name)) << name;
        EXPECT_FALSE(fixture.session.MarkFilesChanged({"route.lst", name})) << name;
    }
    WorkspaceFileEntry route;
    ASSERT_TRUE(fixture.session.LookupFile("route.lst", route));
    EXPECT_EQ(route.state, InSync);
    fixture.session.MergeServerList({});
    EXPECT_TRUE(fixture.session.files.empty());
    std::ifstream outside(fixture.folder.File("escape.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(outside), {}), "outside");
}

// A damaged local file is set aside whatever its state, and its entry wants the workspace's copy
// again; a file only added here has none and leaves the list. What holds it open is told first,
// then the user.
TEST(WorkspaceSession, ADamagedLocalFileIsSetAsideAndWantedAgain)
{
    struct Case {
        const char* name;
        int stateAfter;  // -1: no longer listed
        bool changesLost;
    };
    const Case cases[] = {{"cells.cat", NotDownloaded, false}, {"route.lst", NotDownloaded, true}, {"new.ode", -1, true}};
    for (const Case& c : cases) {
        SessionFixture fixture;
        fixture.Seed("space", ListedFiles(), {});
        fixture.WriteDataFile(c.name, "damaged bytes");
        std::vector<std::string> order;
        fixture.session.filesChangedCallbacks.Add([&](const std::set<std::string>& names, bool downloaded) {
            EXPECT_FALSE(downloaded);
            order.insert(order.end(), names.begin(), names.end());
        });
        std::vector<LocalDamage> told;
        fixture.session.localDamageCallbacks.Add([&](const LocalDamage& damage) {
            order.push_back("told");
            told.push_back(damage);
        });
        ASSERT_TRUE(fixture.session.SetAsideDamagedFile(c.name)) << c.name;
        EXPECT_EQ(order, (std::vector<std::string>{c.name, "told"}));
        ASSERT_EQ(told.size(), 1U);
        EXPECT_EQ(told[0].removedFolder, "");
        const DamagedFile expected{c.name, std::string(c.name) + ".damaged", c.stateAfter != -1, c.changesLost};
        ASSERT_EQ(told[0].files.size(), 1U);
        EXPECT_EQ(told[0].files[0].keptAs, expected.keptAs);
        EXPECT_EQ(told[0].files[0].fetchedAgain, expected.fetchedAgain) << c.name;
        EXPECT_EQ(told[0].files[0].changesLost, expected.changesLost) << c.name;
        EXPECT_EQ(fixture.ReadDataFile(expected.keptAs), "damaged bytes");
        EXPECT_FALSE(fixture.HasDataFile(c.name));
        WorkspaceFileEntry entry;
        EXPECT_EQ(fixture.session.LookupFile(c.name, entry) ? entry.state : -1, c.stateAfter) << c.name;
        EXPECT_EQ(fixture.StoredFiles(), fixture.session.files);
        const std::string message = LocalDamageMessage(told[0]);
        EXPECT_NE(message.find(expected.keptAs), std::string::npos) << message;
    }

    // Nothing to set aside: a file not present locally; nothing changes when the record cannot
    // be stored.
    SessionFixture fixture;
    fixture.Seed("space", ListedFiles(), {});
    EXPECT_FALSE(fixture.session.SetAsideDamagedFile("C1.oec"));
    EXPECT_FALSE(fixture.session.SetAsideDamagedFile("old.oec"));
    EXPECT_FALSE(fixture.session.SetAsideDamagedFile("unlisted.lst"));
    fixture.WriteDataFile("cells.cat", "damaged");
    fixture.config.Close();
    EXPECT_FALSE(fixture.session.SetAsideDamagedFile("cells.cat"));
    EXPECT_EQ(fixture.ReadDataFile("cells.cat"), "damaged");
    EXPECT_FALSE(fixture.HasDataFile("cells.cat.damaged"));
    EXPECT_EQ(fixture.session.files, ListedFiles());
}

// The data folder removed while the program runs: it is made again, and every file the list said
// was there is wanted again (an added one is gone for good), as at a start; the user is told
// which unsynchronised changes went with it.
TEST(WorkspaceSession, ADataFolderRemovedWhileRunningIsMadeAgain)
{
    SessionFixture fixture;
    fixture.Seed("space", ListedFiles(), kEditing);
    EXPECT_FALSE(fixture.session.RemakeDataFolder()) << "the folder is there";
    std::filesystem::remove_all(fixture.folder.File("data"));
    std::set<std::string> closed;
    fixture.session.filesChangedCallbacks.Add(
        [&](const std::set<std::string>& names, bool) { closed.insert(names.begin(), names.end()); });
    std::vector<LocalDamage> told;
    fixture.session.localDamageCallbacks.Add([&](const LocalDamage& damage) { told.push_back(damage); });
    ASSERT_TRUE(fixture.session.RemakeDataFolder());
    EXPECT_TRUE(std::filesystem::is_directory(fixture.folder.File("data")));
    EXPECT_EQ(closed, (std::set<std::string>{"cells.cat", "Correct.lst", "route.lst", "new.ode"}));
    const std::vector<WorkspaceFileEntry> expected = WantedAgain(ListedFiles());
    EXPECT_EQ(fixture.session.files, expected);
    EXPECT_EQ(fixture.StoredFiles(), expected);
    ASSERT_EQ(told.size(), 1U);
    EXPECT_EQ(told[0].removedFolder, fixture.session.DataFolder());
    const std::string message = LocalDamageMessage(told[0]);
    EXPECT_NE(message.find("3 个文件将从服务器重新下载"), std::string::npos) << message;
    EXPECT_NE(message.find("route.lst"), std::string::npos) << message;
    EXPECT_NE(message.find("new.ode"), std::string::npos) << message;
    EXPECT_EQ(message.find("cells.cat"), std::string::npos) << "nothing of it was lost: " << message;
    EXPECT_FALSE(fixture.session.RemakeDataFolder());
}

// A data folder removed while the program runs that cannot be made again: its name taken by a
// plain file, or its parent gone. That is told once, naming the folder and why, and never as made
// again; whatever took the name is left alone, the list is kept as it is, nothing is set aside and
// nothing is fetched while it lasts. Once the folder can be made, it is, and the list follows as
// after any removal.
TEST(WorkspaceSession, ADataFolderThatCannotBeMadeAgainIsToldOnceAndWaitedFor)
{
    struct Case {
        const char* what;
        const char* dataFolder;  // under the fixture's folder
        const char* blocking;    // what is removed, and what it is replaced with
        bool plainFile;
        const char* reason;
    };
    const Case cases[] = {{"a plain file takes its name", "data", "data", true, "同名文件"},
                          {"its parent is gone", "parent/data", "parent", false, "上级文件夹已不存在"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionFixture fixture;
        fixture.Seed("space", ListedFiles(), kEditing);
        const std::string dataFolder = fixture.folder.File(c.dataFolder);
        if (dataFolder != fixture.folder.File("data")) {
            std::filesystem::create_directories(std::filesystem::path(dataFolder).parent_path());
            std::filesystem::rename(fixture.folder.File("data"), dataFolder);
            fixture.session.UseStorage(&fixture.config, dataFolder, Tavrik::test::kTestDeviceId);
        }
        const std::string blocking = fixture.folder.File(c.blocking);
        std::filesystem::remove_all(blocking);
        if (c.plainFile) std::ofstream(blocking) << "the user's own file";
        std::vector<LocalDamage> told;
        fixture.session.localDamageCallbacks.Add([&](const LocalDamage& damage) { told.push_back(damage); });

        for (int pass = 0; pass < 3; ++pass) EXPECT_TRUE(fixture.session.RemakeDataFolder());
        ASSERT_EQ(told.size(), 1U);
        EXPECT_EQ(told[0].removedFolder, fixture.session.DataFolder());
        EXPECT_TRUE(told[0].files.empty());
        const std::string message = LocalDamageMessage(told[0]);
        EXPECT_EQ(message.rfind("数据文件夹 " + fixture.session.DataFolder() + " ", 0), 0U) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_EQ(message.find("已重新建立，"), std::string::npos) << message;
        EXPECT_EQ(fixture.session.DataFolderFault(), told[0].folderFault);
        if (c.plainFile) {
            std::ifstream kept(blocking);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the user's own file");
        }
        EXPECT_FALSE(fixture.session.CheckLocalStore("route.lst"));
        EXPECT_FALSE(fixture.session.SetAsideDamagedFile("route.lst"));
        EXPECT_FALSE(fixture.session.StartDownload("C1.oec", 0));
        EXPECT_EQ(fixture.session.files, ListedFiles());
        EXPECT_EQ(fixture.StoredFiles(), ListedFiles());
        EXPECT_EQ(told.size(), 1U);

        // The name freed, or the parent back.
        std::filesystem::remove(blocking);
        if (!c.plainFile) std::filesystem::create_directory(blocking);
        ASSERT_TRUE(fixture.session.RemakeDataFolder());
        EXPECT_TRUE(std::filesystem::is_directory(fixture.session.DataFolder()));
        EXPECT_EQ(fixture.session.DataFolderFault(), "");
        EXPECT_EQ(fixture.session.files, WantedAgain(ListedFiles()));
        ASSERT_EQ(told.size(), 2U);
        EXPECT_NE(LocalDamageMessage(told[1]).find("已重新建立"), std::string::npos) << LocalDamageMessage(told[1]);
        EXPECT_TRUE(fixture.session.StartDownload("C1.oec", 0));
        EXPECT_FALSE(fixture.session.RemakeDataFolder());
    }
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

// What the network and the service can do wrong, each leaving every local file and its state as
// it was: dropped connections, corrupt bytes, delays past the time-outs, every result code, a
// client killed in the middle of an upload, the service killed in the middle of a commit, and a
// download that overlaps a local edit of the same file.
#include "cloud/storage_client.h"
#include "cloud/workspace_tasks.h"
#include "net/connection_pool.h"
#include "tests/cloud/workspace_client.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

namespace {

using Tavrik::test::Client;
using Tavrik::test::DrainTasks;
using Tavrik::test::kDeviceA;
using Tavrik::test::kDeviceB;
using Tavrik::test::NoiseBytes;
using Tavrik::test::StandinWorkspace;
using nlohmann::json;
namespace tt = Tavrik::test;

// Short client time-outs, so that the delay faults pass them quickly.
constexpr int kShortTimeoutSeconds = 1;
constexpr int kPastTimeoutMs = 2500;

void UseShortTimeouts(WorkspaceSession& session)
{
    session.timeouts = StorageTimeouts{kShortTimeoutSeconds, kShortTimeoutSeconds, kShortTimeoutSeconds};
}

// The data folder's names and contents.
std::map<std::string, std::string> FolderContents(const Client& client)
{
    std::map<std::string, std::string> contents;
    for (const auto& item : std::filesystem::directory_iterator(client.folder.Path() / "data"))
        contents[item.path().filename().string()] = client.ReadDataFile(item.path().filename().string());
    return contents;
}

class Faults : public ::testing::Test {
protected:
    // A has published two files; B has listed them and holds neither.
    Faults()
    {
        a.Lock();
        a.Edit("correct.lst", "corrections");
        a.Edit("chart.oec", chart);
        EXPECT_EQ(a.session.UploadChanges(), kStorageOk);
        b.Refresh();
        b.session.errorCallbacks.Add([this](int code, int operation) { errors.emplace_back(code, operation); });
    }

    StandinWorkspace service;
    Client a{kDeviceA};
    Client b{kDeviceB};
    const std::string chart = NoiseBytes(3 * kStorageChunkBytes + 17, 11);
    std::vector<std::pair<int, int>> errors;
};

TEST_F(Faults, AFailedDownloadLeavesNoFileAndTheEntryWaiting)
{
    struct Case {
        json fault;
        int code;
    };
    const Case cases[] = {
        {{{"path", "/storage/2"}, {"corrupt", true}}, kStorageHashMismatch},
        {{{"path", "/storage/2"}, {"dropAfter", 40}}, kStorageNetworkError},
        {{{"path", "/storage/2"}, {"delayMs", kPastTimeoutMs}}, kStorageNetworkError},
        {{{"path", "/storage/2"}, {"result", 5}}, 5},
        {{{"path", "/storage/2"}, {"result", 0}}, kStorageLocalFileError},  // success without a byte
    };
    UseShortTimeouts(b.session);
    const auto record = b.StoredRecord();
    for (const Case& c : cases) {
        service.SetFaults(json::array({c.fault}));
        errors.clear();
        ASSERT_TRUE(b.session.StartDownload("chart.oec", 0));
        ASSERT_TRUE(DrainTasks());
        EXPECT_EQ(errors, (std::vector<std::pair<int, int>>{{c.code, kDownloadOperation}})) << c.fault.dump();
        EXPECT_EQ(b.State("chart.oec"), NotDownloaded);
        EXPECT_TRUE(FolderContents(b).empty()) << c.fault.dump();
        EXPECT_EQ(b.StoredRecord(), record);
    }
    // A result of 1 means the list is stale: the session asks for a fresh one.
    service.SetFaults(json::array({{{"path", "/storage/2"}, {"result", 1}}}));
    ASSERT_TRUE(b.session.StartDownload("chart.oec", 0));
    ASSERT_TRUE(DrainTasks());
    EXPECT_FALSE(b.session.refreshPending);
    const json log = service.Log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const json& entry) { return entry["path"] == "/storage/1"; }));

    // A file where the data folder should be: the download has nowhere to write. (A missing
    // folder is made again.)
    service.SetFaults(json::array());
    std::filesystem::remove_all(b.folder.Path() / "data");
    std::ofstream(b.folder.File("data")) << "not a folder";
    errors.clear();
    ASSERT_TRUE(b.session.StartDownload("chart.oec", 0));
    ASSERT_TRUE(DrainTasks());
    EXPECT_EQ(errors, (std::vector<std::pair<int, int>>{{kStorageLocalFileError, kDownloadOperation}}));
}

TEST_F(Faults, AFailedListKeepsThePreviousListAndTheRefreshPending)
{
    UseShortTimeouts(b.session);
    const auto files = b.session.files;
    for (const json& fault : {json{{"path", "/storage/1"}, {"result", 5}}, json{{"path", "/storage/1"}, {"dropAfter", 3}},
                              json{{"path", "/storage/1"}, {"delayMs", kPastTimeoutMs}}}) {
        service.SetFaults(json::array({fault}));
        errors.clear();
        b.Refresh();
        EXPECT_EQ(errors.size(), 1U) << fault.dump();
        EXPECT_EQ(errors.front().second, kListOperation);
        EXPECT_TRUE(b.session.refreshPending);
        EXPECT_EQ(b.session.files, files);
        EXPECT_FALSE(b.session.StartDownload("chart.oec", 0));
    }
}

TEST_F(Faults, AFailedSynchronisationChangesNothingLocally)
{
    UseShortTimeouts(a.session);
    a.Edit("correct.lst", "more corrections");
    a.Edit("new.lst", NoiseBytes(2 * kStorageChunkBytes, 5));
    ASSERT_TRUE(a.session.RemoveFile("chart.oec"));
    const auto files = a.session.files;
    const auto record = a.StoredRecord();
    const auto contents = FolderContents(a);
    struct Case {
        json fault;
        int code;
    };
    const Case cases[] = {
        {{{"path", "/storage/7"}, {"result", 7}}, kStorageLockedByOther},
        {{{"path", "/storage/7"}, {"dropAfter", 2}}, kStorageNetworkError},
        // Before any removal is staged; later passes find it staged and send it no more.
        {{{"path", "/storage/6"}, {"result", 7}}, kStorageLockedByOther},
        {{{"path", "/storage/5"}, {"result", 7}}, kStorageLockedByOther},
        {{{"path", "/storage/5"}, {"result", 10}}, kStorageNoRoom},
        // The service stages these chunks before its late reply: later passes send them no more.
        {{{"path", "/storage/5"}, {"delayMs", kPastTimeoutMs}}, kStorageNetworkError},
        {{{"path", "/storage/9"}, {"result", 10}}, kStorageNoRoom},
        {{{"path", "/storage/9"}, {"result", 7}}, kStorageLockedByOther},
        {{{"path", "/storage/9"}, {"delayMs", kPastTimeoutMs}}, kStorageNetworkError},
    };
    for (const Case& c : cases) {
        service.SetFaults(json::array({c.fault}));
        EXPECT_EQ(a.session.UploadChanges(), c.code) << c.fault.dump();
        EXPECT_EQ(a.session.files, files) << c.fault.dump();
        EXPECT_EQ(a.StoredRecord(), record);
        EXPECT_EQ(FolderContents(a), contents);
    }
    // The service committed once the delayed commit went through: what the next call finds
    // staged is applied, and the local list follows.
    service.SetFaults(json::array());
    EXPECT_EQ(a.session.UploadChanges(), kStorageOk);
    EXPECT_EQ(a.State("new.lst"), InSync);
    EXPECT_EQ(a.State("chart.oec"), -1);
}

TEST_F(Faults, QuotaAndSizeLimits)
{
    StandinWorkspace small(64);
    Client c{kDeviceA};
    c.Lock();
    c.Edit("big.lst", std::string(100, 'x'));
    EXPECT_EQ(c.session.UploadChanges(), kStorageNoRoom);
    EXPECT_EQ(c.State("big.lst"), Added);

    // A file above the largest the service keeps is refused before anything is sent; the file
    // is sparse, so the test writes almost nothing.
    c.Edit("huge.oec", "");
    std::filesystem::resize_file(c.DataFile("huge.oec"), kMaxUploadBytes + 1);
    c.Edit("big.lst", "y");
    EXPECT_EQ(c.session.UploadChanges(), kStorageTooLarge);
    EXPECT_EQ(c.State("huge.oec"), Added);
}

TEST_F(Faults, AnEmptyChangedFileIsNotSynchronised)
{
    a.Edit("empty.lst", "");
    EXPECT_EQ(a.session.UploadChanges(), kStorageLocked);
    EXPECT_EQ(a.State("empty.lst"), Added);
}

TEST_F(Faults, ADownloadNeverReplacesALocalEditOfTheSameFile)
{
    ASSERT_EQ(a.session.EndEdit(), true);
    b.Lock();
    service.SetFaults(json::array({{{"path", "/storage/2"}, {"delayMs", 400}}}));
    ASSERT_TRUE(b.session.StartDownload("correct.lst", 0));
    b.Edit("correct.lst", "my own corrections");
    ASSERT_TRUE(DrainTasks());
    EXPECT_EQ(errors, (std::vector<std::pair<int, int>>{{kStorageSessionChanged, kDownloadOperation}}));
    EXPECT_EQ(b.ReadDataFile("correct.lst"), "my own corrections");
    EXPECT_EQ(b.State("correct.lst"), Modified);
    EXPECT_EQ(FolderContents(b).size(), 1U);
}

TEST_F(Faults, AServiceThatKeepsStagingWhatItDiscardsEndsTheRestarts)
{
    auto client = a.session.NewClient();
    const std::string ghost = "ghost bytes";
    const StorageUploadDescription description{"ghost.oec", StorageHash(ghost.data(), ghost.size()),
                                               static_cast<std::int32_t>(ghost.size()), kDeviceA, 0};
    ASSERT_EQ(StorageUploadFile(*client, tt::kSpace, kDeviceA, a.session.lockUid, tt::kUser, a.session.passwordHash,
                                reinterpret_cast<const std::uint8_t*>(ghost.data()), description.size,
                                description.fileHash, description.name, 0),
              kStorageOk);
    service.SetFaults(json::array({{{"path", "/storage/8"}, {"result", 0}}}));
    EXPECT_EQ(a.session.UploadChanges(), kStorageRestartsExhausted);
    service.SetFaults(json::array());
    EXPECT_EQ(a.session.UploadChanges(), kStorageOk);
}

TEST_F(Faults, AStagedUploadTheServiceCannotCommitIsSentAgain)
{
    const std::string big = NoiseBytes(4 * kStorageChunkBytes + 5, 31);
    a.Edit("big.oec", big);
    // Every chunk staged, then the commit answered as lost: the staged list says complete.
    service.SetFaults(json::array({{{"path", "/storage/9"}, {"result", 13}}}));
    ASSERT_EQ(a.session.UploadChanges(), kStorageNetworkError);
    // The service's staged copy is cut short behind its listing's back.
    std::vector<std::filesystem::path> parts;
    for (const auto& item : std::filesystem::recursive_directory_iterator(service.folder.File("data")))
        if (item.path().extension() == ".part") parts.push_back(item.path());
    ASSERT_EQ(parts.size(), 1U);
    std::filesystem::resize_file(parts[0], kStorageChunkBytes);

    service.SetFaults(json::array());
    ASSERT_EQ(a.session.UploadChanges(), kStorageOk);
    EXPECT_EQ(a.State("big.oec"), InSync);
    b.Refresh();
    ASSERT_TRUE(b.session.StartDownload("big.oec", 0));
    ASSERT_TRUE(DrainTasks());
    EXPECT_EQ(b.ReadDataFile("big.oec"), big);

    // A service that never commits is given up on after a few fresh starts, and says so; the
    // local change stays for a later synchronisation.
    a.Edit("big.oec", big + "more");
    service.SetFaults(json::array({{{"path", "/storage/9"}, {"result", kStorageCommitRefused}}}));
    EXPECT_EQ(a.session.UploadChanges(), kStorageCommitRefused);
    EXPECT_EQ(a.State("big.oec"), Modified);
    std::size_t commits = 0;
    for (const auto& entry : service.Log()) commits += entry["path"] == "/storage/9" ? 1 : 0;
    EXPECT_EQ(commits, 4U);
    service.SetFaults(json::array());
    EXPECT_EQ(a.session.UploadChanges(), kStorageOk);
}

TEST_F(Faults, AClientKilledInTheMiddleOfAnUploadResumesAtTheRightChunk)
{
    const std::string big = NoiseBytes(25 * kStorageChunkBytes + 99, 21);
    a.Edit("big.oec", big);
    // Within the first request of eleven chunks, which the service then holds unanswered.
    constexpr int kStagedChunks = 7;
    service.SetFaults(json::array({{{"path", "/storage/5"}, {"refuseAfterChunks", kStagedChunks}, {"delayMs", 60000}}}));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child resumes the same client from its stored record and synchronises, on
        // connections of its own: the parent's pooled ones stay the parent's.
        Tavrik::ConnectionPool::Instance().SweepAt(std::numeric_limits<std::int64_t>::max() / 2);
        Tavrik::SqliteBase config;
        WorkspaceSession session;
        config.OpenConfig(a.folder.File(".tavrik.cfg"));
        session.UseStorage(&config, a.folder.File("data"), kDeviceA);
        session.Load();
        TaskManager::Instance().CancelAll();
        session.refreshPending = false;
        session.UploadChanges();
        _exit(0);
    }
    // Wait until the service holds the staged chunks, then end the child as a crash would.
    auto client = a.session.NewClient();
    std::int64_t staged = 0;
    for (int attempt = 0; attempt < 500 && staged < kStagedChunks; ++attempt) {
        std::vector<WorkspaceFileEntry> pending;
        StorageListPending(*client, tt::kSpace, tt::kUser, a.session.passwordHash, &pending);
        for (const auto& entry : pending)
            if (entry.name == "big.oec") staged = entry.state;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(staged, kStagedChunks);

    service.SetFaults(json::array());
    WorkspaceSession restarted;
    restarted.UseStorage(&a.config, a.folder.File("data"), kDeviceA);
    restarted.Load();
    ASSERT_TRUE(DrainTasks());
    ASSERT_EQ(restarted.UploadChanges(), kStorageOk);
    auto uploads = service.Uploads();
    ASSERT_FALSE(uploads.empty());
    EXPECT_EQ(uploads.front().first, kStagedChunks);
    std::int64_t sent = 0;
    for (const auto& upload : uploads) sent += upload.second;
    EXPECT_EQ(sent, ChunkCount(static_cast<std::int64_t>(big.size())) - kStagedChunks);
    b.Refresh();
    ASSERT_TRUE(b.session.StartDownload("big.oec", 0));
    ASSERT_TRUE(DrainTasks());
    EXPECT_EQ(b.ReadDataFile("big.oec"), big);
}

TEST_F(Faults, AServiceKilledInTheMiddleOfACommitLosesNothingAndAppliesNothingHalf)
{
    a.Edit("correct.lst", "corrections, revised");
    ASSERT_TRUE(a.session.RemoveFile("chart.oec"));
    a.Edit("added.lst", "added");
    service.SetFaults(json::array({{{"path", "/storage/9"}, {"stallCommitMs", 60000}}}));
    int code = -1;
    std::thread sync([&] { code = a.session.UploadChanges(); });
    bool committing = false;
    for (int attempt = 0; attempt < 500 && !committing; ++attempt) {
        for (const auto& entry : service.Log()) committing = committing || entry["path"] == "/storage/9";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(committing);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    service.Kill();
    sync.join();
    EXPECT_EQ(code, kStorageNetworkError);
    EXPECT_EQ(a.State("correct.lst"), Modified);
    EXPECT_EQ(a.State("chart.oec"), Removed);

    service.Start();
    b.Refresh();
    ASSERT_EQ(b.session.files.size(), 2U);
    ASSERT_TRUE(b.session.StartDownload("correct.lst", 0));
    ASSERT_TRUE(b.session.StartDownload("chart.oec", 0));
    ASSERT_TRUE(DrainTasks());
    EXPECT_EQ(b.ReadDataFile("correct.lst"), "corrections");
    EXPECT_EQ(b.ReadDataFile("chart.oec"), chart);

    // The lock and the staged set survived the restart: the next synchronisation completes.
    ASSERT_EQ(a.session.UploadChanges(), kStorageOk);
    b.Refresh();
    EXPECT_EQ(b.State("chart.oec"), -1);
    EXPECT_EQ(b.State("added.lst"), NotDownloaded);
    EXPECT_EQ(b.State("correct.lst"), NotDownloaded);
}

}  // namespace

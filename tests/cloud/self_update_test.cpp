// The self-update's tasks against the stand-in's update host, and the staged files: only a
// complete download that matches its manifest is handed on, a manifest of another version is
// offered whatever the framing of its answer, a check that gets no manifest says so, the tasks
// stop at once when cancelled, and a staged executable is installed without a new download only
// for the version it was downloaded for.
#include "cloud/pending_message.h"
#include "cloud/update_staging.h"
#include "cloud/update_tasks.h"
#include "core/task_manager.h"
#include "net/service_call.h"
#include "tests/net/standin_process.h"
#include "tests/support/standin_faults.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace Tavrik::test {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr auto kTaskWait = std::chrono::seconds(60);
const std::string kExecutable = std::string("\x7f" "ELF new build ", 14) + std::string(100000, 'x');

class SelfUpdateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        data_ = new TempFolder;
        std::filesystem::create_directories(data_->File("standin/download"));
        standin_ = new Testing::StandinProcess({"--data", data_->File("standin")});
    }
    static void TearDownTestSuite()
    {
        delete standin_;
        delete data_;
    }

    void SetUp() override
    {
        ASSERT_TRUE(standin_->Started());
        g_updateServicePort = standin_->Port();
        PostPendingMessage(u"");
        g_pendingMessageFlag = 0;
    }
    void TearDown() override { g_updateServicePort = kDefaultCloudServicePort; }

    static void Publish(const std::string& name, const std::string& bytes)
    {
        std::ofstream(data_->File("standin/download/" + name), std::ios::binary) << bytes;
    }
    static void Unpublish(const std::string& name) { std::filesystem::remove(data_->File("standin/download/" + name)); }

    static json Manifest(const std::string& version)
    {
        return json{{"version", version}, {"note", "更快的显示"}, {"host", "127.0.0.1"}, {"path", "/download/Vostrafel-2"}};
    }

    void ArmFault(const std::string& path, const std::string& fault) { ArmStandinFault(standin_->Port(), path, fault); }

    void RunTasks()
    {
        const auto end = Clock::now() + kTaskWait;
        while (!tasks_.IsIdle() && Clock::now() < end) {
            tasks_.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        tasks_.Poll();
        ASSERT_TRUE(tasks_.IsIdle());
    }

    // The manifest the check offers for the running version, if any.
    std::optional<json> Check(const std::string& runningVersion)
    {
        std::optional<json> offered;
        tasks_.Submit(new OP::UpdateTask(runningVersion, [&offered](const json& manifest) { offered = manifest; }));
        RunTasks();
        return offered;
    }

    // The executable the download hands on, if any.
    std::optional<std::string> Download(const json& manifest)
    {
        std::optional<std::string> received;
        tasks_.Submit(new OP::DownLoadTask(manifest, [&received](const json&, const std::string& bytes) { received = bytes; }));
        RunTasks();
        return received;
    }

    TaskManager tasks_;
    static inline TempFolder* data_ = nullptr;
    static inline Testing::StandinProcess* standin_ = nullptr;
};

TEST_F(SelfUpdateTest, AnyOtherVersionIsOfferedAndTheSameOneIsUpToDate)
{
    Publish("updeditor64.json", Manifest("1.2.0.0").dump());
    EXPECT_FALSE(Check("1.2.0.0"));
    EXPECT_EQ(PendingMessage(), OP::kUpToDateText);
    const auto newer = Check("1.1.0.0");
    ASSERT_TRUE(newer);
    EXPECT_EQ((*newer)["note"], "更快的显示");
    EXPECT_TRUE(Check("1.3.0.0")) << "an older published version is offered too";
    EXPECT_TRUE(Check("")) << "a program without a version text is offered any";

    // Malformed manifests end silently; a missing one is a failed check, not "up to date".
    for (const std::string& malformed : {std::string("{\"version\":"), std::string("[1,2]"),
                                         std::string("{\"version\":7,\"note\":\"x\"}"), std::string("{\"version\":\"2\"}")}) {
        Publish("updeditor64.json", malformed);
        PostPendingMessage(u"");
        EXPECT_FALSE(Check("1.0.0.0")) << malformed;
        EXPECT_EQ(PendingMessage(), u"") << malformed;
    }
    Unpublish("updeditor64.json");
    EXPECT_FALSE(Check("1.0.0.0"));
    EXPECT_EQ(PendingMessage(), OP::kCheckFailedText);
}

TEST_F(SelfUpdateTest, AManifestIsReadWhateverItsFramingAndACheckWithoutOneSaysSo)
{
    Publish("updeditor64.json", Manifest("2.0.0.0").dump());
    // Chunks, or a body that the closing of the connection ends, instead of a Content-Length.
    for (const char* framing : {"chunked", "unframed"}) {
        ArmFault(OP::kUpdateManifestPath, framing);
        const auto offered = Check("1.0.0.0");
        ASSERT_TRUE(offered) << framing;
        EXPECT_EQ((*offered)["version"], "2.0.0.0") << framing;
        ArmFault(OP::kUpdateManifestPath, framing);
        PostPendingMessage(u"");
        EXPECT_FALSE(Check("2.0.0.0")) << framing;
        EXPECT_EQ(PendingMessage(), OP::kUpToDateText) << framing;
    }

    // Each way of getting no manifest is told as a failed check.
    for (const char* fault : {"truncate", "drop", "bad-length"}) {
        ArmFault(OP::kUpdateManifestPath, fault);
        PostPendingMessage(u"");
        EXPECT_FALSE(Check("1.0.0.0")) << fault;
        EXPECT_EQ(PendingMessage(), OP::kCheckFailedText) << fault;
    }
    // A manifest past the size bound is not read, whether its length is announced or not.
    Publish("updeditor64.json", Manifest(std::string(OP::UpdateTask::kMaxManifestBytes, '9')).dump());
    for (const char* framing : {"", "chunked", "unframed"}) {
        if (*framing != '\0') ArmFault(OP::kUpdateManifestPath, framing);
        PostPendingMessage(u"");
        EXPECT_FALSE(Check("1.0.0.0")) << framing;
        EXPECT_EQ(PendingMessage(), OP::kCheckFailedText) << framing;
    }
    // No update host at all.
    g_updateServicePort = 1;
    PostPendingMessage(u"");
    EXPECT_FALSE(Check("1.0.0.0"));
    EXPECT_EQ(PendingMessage(), OP::kCheckFailedText);
}

TEST_F(SelfUpdateTest, OnlyACompleteDownloadMatchingItsHashIsHandedOn)
{
    Publish("Vostrafel-2", kExecutable);
    json manifest = Manifest("2.0.0.0");
    EXPECT_EQ(Download(manifest), kExecutable);
    manifest["sha256"] = OP::Sha256Hex(kExecutable);
    EXPECT_EQ(Download(manifest), kExecutable);

    // Each failure posts the download's failure, and nothing is handed on.
    for (const char* fault : {"truncate", "drop", "bad-length"}) {
        ArmFault("/download/Vostrafel-2", fault);
        PostPendingMessage(u"");
        EXPECT_FALSE(Download(manifest)) << fault;
        EXPECT_EQ(PendingMessage(), OP::kDownloadFailedText) << fault;
    }
    // Chunks are checked by the transport; a body that the closing of the connection ends only
    // by the manifest's hash.
    ArmFault("/download/Vostrafel-2", "chunked");
    EXPECT_EQ(Download(manifest), kExecutable);
    ArmFault("/download/Vostrafel-2", "unframed");
    EXPECT_EQ(Download(manifest), kExecutable);
    json unhashed = manifest;
    unhashed.erase("sha256");
    ArmFault("/download/Vostrafel-2", "unframed");
    PostPendingMessage(u"");
    EXPECT_FALSE(Download(unhashed));
    EXPECT_EQ(PendingMessage(), OP::kDownloadFailedText);
    json wrongHash = manifest;
    wrongHash["sha256"] = OP::Sha256Hex("another build");
    EXPECT_FALSE(Download(wrongHash));
    json missing = manifest;
    missing["path"] = "/download/Vostrafel-404";
    EXPECT_FALSE(Download(missing));
    json noHost = manifest;
    noHost.erase("host");
    EXPECT_FALSE(Download(noHost));
    EXPECT_EQ(PendingMessage(), OP::kDownloadFailedText);
}

TEST_F(SelfUpdateTest, CancelledTasksEndAtOnceWhenTheHostDoesNotAnswer)
{
    Publish("updeditor64.json", Manifest("2.0.0.0").dump());
    Publish("Vostrafel-2", kExecutable);
    ArmFault(OP::kUpdateManifestPath, "delay:60");
    ArmFault("/download/Vostrafel-2", "delay:60");
    bool completed = false;
    tasks_.Submit(new OP::UpdateTask("1.0.0.0", [&completed](const json&) { completed = true; }));
    tasks_.Submit(new OP::DownLoadTask(Manifest("2.0.0.0"), [&completed](const json&, const std::string&) { completed = true; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // both exchanges are waiting for an answer
    const auto start = Clock::now();
    tasks_.Shutdown();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(completed);
}

TEST(UpdateStaging, OnlyTheVersionItWasDownloadedForIsInstalled)
{
    TempFolder folder;
    const std::string update = folder.Dir() + "update/";
    EXPECT_FALSE(StagedUpdateMatches(update, "2.0.0.0"));
    ASSERT_TRUE(StageUpdate(update, kExecutable, "2.0.0.0"));
    EXPECT_TRUE(StagedUpdateMatches(update, "2.0.0.0"));
    EXPECT_FALSE(StagedUpdateMatches(update, "3.0.0.0"));
    EXPECT_FALSE(StagedUpdateMatches(update, ""));
    // A later download replaces the earlier file whole.
    ASSERT_TRUE(StageUpdate(update, "short", "3.0.0.0"));
    EXPECT_EQ(std::filesystem::file_size(update + kStagedUpdateFileName), 5u);
    EXPECT_TRUE(StagedUpdateMatches(update, "3.0.0.0"));
    EXPECT_FALSE(StagedUpdateMatches(update, "2.0.0.0"));
    // Without its record a staged file is no update of any version.
    std::filesystem::remove(update + kStagedVersionFileName);
    EXPECT_FALSE(StagedUpdateMatches(update, "3.0.0.0"));
    RemoveStagedUpdate(update);
    EXPECT_FALSE(std::filesystem::exists(update + kStagedUpdateFileName));
}

TEST(UpdateStaging, AnUnwritableUpdateFolderStagesNothing)
{
    TempFolder folder;
    // A file where the folder should be: no process, root included, can write into it.
    folder.Write("update", "in the way");
    EXPECT_FALSE(StageUpdate(folder.Dir() + "update/", kExecutable, "2.0.0.0"));
    EXPECT_FALSE(StagedUpdateMatches(folder.Dir() + "update/", "2.0.0.0"));
}

}  // namespace
}  // namespace Tavrik::test

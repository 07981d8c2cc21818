// The self-update as the user meets it in the real main window, against a stand-in update host:
// the check offers a newer version, "更新" downloads it, "下载完毕" asks to restart, and "确定"
// writes the update script, starts it and quits the program. A download that does not arrive
// whole, or an update file that cannot be written, offers no restart; an executable already
// downloaded for the offered version is installed without downloading it again.
#include "app/update/self_update.h"
#include "app/update/version_form.h"
#include "app/shell/program_files.h"
#include "cloud/pending_message.h"
#include "cloud/update_tasks.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/message_recorder.h"
#include "tests/support/standin_faults.h"
#include "ui/toolkit/confirm_form.h"

#include <fstream>
#include <iterator>
#include <optional>

namespace Tavrik::test {
namespace {

namespace fs = std::filesystem;

const std::string kNewBuild = "#!/bin/sh\n# the new build\n" + std::string(200000, '#');
constexpr char kNewVersion[] = "7.0.0.1";

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SelfUpdateWindow : public MainWindowTest {
protected:
    static void SetUpTestSuite()
    {
        MainWindowTest::SetUpTestSuite();
        hostData_ = new TempFolder;
        fs::create_directories(hostData_->File("download"));
        nlohmann::json manifest{{"version", kNewVersion},
                                {"note", "海图显示更快，修正了同步中的几处问题。"},
                                {"host", "127.0.0.1"},
                                {"path", "/download/Vostrafel-7"},
                                {"sha256", OP::Sha256Hex(kNewBuild)}};
        std::ofstream(hostData_->File("download/updeditor64.json")) << manifest.dump();
        std::ofstream(hostData_->File("download/Vostrafel-7"), std::ios::binary) << kNewBuild;
        updateHost_ = new Testing::StandinProcess({"--data", hostData_->Dir()});
    }
    static void TearDownTestSuite()
    {
        delete updateHost_;
        delete hostData_;
        MainWindowTest::TearDownTestSuite();
    }

    void SetUp() override
    {
        ASSERT_TRUE(updateHost_->Started());
        previousStarter_ = SetUpdateScriptStarter([this](const UpdateScriptPlan& plan) { started.push_back(plan); });
        MainWindowTest::SetUp();
        // The check of the window's start goes to the fixture's own stand-in, which has no
        // update: its answer is awaited, so that it posts nothing during the test.
        const auto deadline = std::chrono::steady_clock::now() + kSettleTimeout;
        while (TaskManager::Instance().HasTask(OP::kUpdateTaskType, 0) && std::chrono::steady_clock::now() < deadline)
            QTest::qWait(20);
        fs::remove_all(UpdateFolder());
        fs::remove(UpdatePlan(kHandOffFileName).script);
        fs::remove(UpdatePlan(kInstallScriptFileName).script);
        g_updateServicePort = updateHost_->Port();
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        g_updateServicePort = kDefaultCloudServicePort;
        SetUpdateScriptStarter(previousStarter_);
        fs::remove_all(UpdateFolder());
        fs::remove(UpdatePlan(kHandOffFileName).script);
        fs::remove(UpdatePlan(kInstallScriptFileName).script);
    }

    // Pumps the window until the form of the id is shown, or the update tasks have ended
    // without one.
    template <typename Form>
    Form* WaitForForm(std::uint32_t id)
    {
        const auto deadline = std::chrono::steady_clock::now() + kSettleTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            QTest::qWait(20);
            if (auto* form = dynamic_cast<Form*>(View().host.FindView(id))) return form;
            if (!TaskManager::Instance().HasTask(OP::kUpdateTaskType, 0)) {
                QTest::qWait(50);
                return dynamic_cast<Form*>(View().host.FindView(id));
            }
        }
        return nullptr;
    }

    // A click of the mouse in the middle of a view of a shown form.
    void Click(uiForm& form, std::uint32_t viewId)
    {
        const RectF inner = form.nested.FindView(viewId)->frame;
        const QPoint at(static_cast<int>(form.frame.left + (inner.left + inner.right) / 2),
                        static_cast<int>(form.frame.top + (inner.top + inner.bottom) / 2));
        QTest::mouseClick(&View(), Qt::LeftButton, {}, at);
        // The toolkit tells a tap from a double tap only once the double-tap time has passed.
        QTest::qWait(700);
    }

    UI::VersionForm* Offer()
    {
        StartUpdateCheck();
        return WaitForForm<UI::VersionForm>(UI::VersionForm::kFormId);
    }

    std::vector<UpdateScriptPlan> started;
    MessageRecorder recorder;
    std::vector<std::string>& messages = recorder.messages;

    static inline TempFolder* hostData_ = nullptr;
    static inline Testing::StandinProcess* updateHost_ = nullptr;

private:
    UpdateScriptStarter previousStarter_;
};

TEST_F(SelfUpdateWindow, UpdateDownloadsAsksToRestartAndQuits)
{
    const QImage before = Grab("self_update_before");
    UI::VersionForm* offer = Offer();
    ASSERT_NE(offer, nullptr) << "no version form";
    Settle();
    // The form is drawn over the chart: its grey fill shows where the notes end.
    const QPoint probe(static_cast<int>(offer->frame.left) + 3, static_cast<int>(offer->frame.bottom) - 30);
    EXPECT_NE(Grab("self_update_offer").pixel(probe), before.pixel(probe));
    Click(*offer, UI::VersionForm::kUpdateId);
    EXPECT_EQ(View().host.FindView(UI::VersionForm::kFormId), nullptr) << "the form closes";
    EXPECT_EQ(PendingMessage(), OP::kDownloadStartedText);

    ConfirmForm* done = WaitForForm<ConfirmForm>(ConfirmForm::kFormId);
    ASSERT_NE(done, nullptr) << "no restart question";
    EXPECT_EQ(done->titleView->caption, u"下载完毕");
    EXPECT_EQ(done->messageView->text, u" 需要重启Vostrafel");
    EXPECT_EQ(Read(UpdateFolder() + kStagedUpdateFileName), kNewBuild);
    Grab("self_update_done");
    Click(*done, ConfirmForm::kConfirmId);

    ASSERT_EQ(started.size(), 1u);
    const UpdateScriptPlan& plan = started[0];
    EXPECT_EQ(fs::path(plan.script).filename(), kHandOffFileName);
    EXPECT_EQ(plan.oldProcess, getpid());
    // The program is replaced where it runs from, wherever its application folder is.
    EXPECT_EQ(fs::path(plan.executable), fs::read_symlink("/proc/self/exe"));
    EXPECT_EQ(fs::path(plan.script).parent_path(), fs::read_symlink("/proc/self/exe").parent_path());
    EXPECT_EQ(plan.updateFolder, UpdateFolder());
    EXPECT_EQ(Read(plan.script), UpdateScriptText(plan));
    QTest::qWait(50);
    EXPECT_FALSE(dialog->isVisible()) << "the program quits";
}

TEST_F(SelfUpdateWindow, AFailedDownloadOrAnUnwritableUpdateFileOffersNoRestart)
{
    for (const char* fault : {"truncate", "drop", "bad-length"}) {
        ArmStandinFault(updateHost_->Port(), "/download/Vostrafel-7", fault);
        UI::VersionForm* offer = Offer();
        ASSERT_NE(offer, nullptr);
        Click(*offer, UI::VersionForm::kUpdateId);
        EXPECT_EQ(WaitForForm<ConfirmForm>(ConfirmForm::kFormId), nullptr) << fault;
        EXPECT_EQ(PendingMessage(), OP::kDownloadFailedText) << fault;
        EXPECT_FALSE(fs::exists(UpdateFolder() + kStagedUpdateFileName)) << fault;
    }
    // The update folder cannot be made: a file is in its way.
    fs::create_directories(fs::path(g_appFolder));
    std::ofstream(fs::path(UpdateFolder()).parent_path()) << "in the way";
    UI::VersionForm* offer = Offer();
    ASSERT_NE(offer, nullptr);
    Click(*offer, UI::VersionForm::kUpdateId);
    EXPECT_EQ(WaitForForm<ConfirmForm>(ConfirmForm::kFormId), nullptr);
    EXPECT_EQ(messages, (std::vector<std::string>{kUpdateWriteFailedText}));
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(dialog->isVisible());
    fs::remove(fs::path(UpdateFolder()).parent_path());
}

TEST_F(SelfUpdateWindow, AnExecutableDownloadedForThisVersionIsInstalledAtOnce)
{
    // "取消" keeps the downloaded file.
    UI::VersionForm* offer = Offer();
    ASSERT_NE(offer, nullptr);
    Click(*offer, UI::VersionForm::kUpdateId);
    ConfirmForm* done = WaitForForm<ConfirmForm>(ConfirmForm::kFormId);
    ASSERT_NE(done, nullptr);
    Click(*done, ConfirmForm::kCancelId);
    EXPECT_TRUE(started.empty());
    ASSERT_TRUE(StagedUpdateMatches(UpdateFolder(), kNewVersion));

    // The next "更新" downloads nothing (the host no longer has the file) and restarts at once.
    const std::string published = hostData_->File("download/Vostrafel-7");
    fs::rename(published, published + ".away");
    offer = Offer();
    ASSERT_NE(offer, nullptr);
    Click(*offer, UI::VersionForm::kUpdateId);
    fs::rename(published + ".away", published);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(fs::path(started[0].script).filename(), kInstallScriptFileName);
    EXPECT_FALSE(TaskManager::Instance().HasTask(OP::kUpdateTaskType, 0));
    QTest::qWait(50);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(SelfUpdateWindow, AProgramFolderThatCannotTakeTheScriptSaysSoAndKeepsRunning)
{
    ASSERT_TRUE(StageUpdate(UpdateFolder(), kNewBuild, kNewVersion));
    // A folder where the script would go stands for a program folder the user cannot write.
    const fs::path script = UpdatePlan(kInstallScriptFileName).script;
    fs::create_directory(script);
    UI::VersionForm* offer = Offer();
    ASSERT_NE(offer, nullptr);
    Click(*offer, UI::VersionForm::kUpdateId);
    fs::remove(script);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(messages, (std::vector<std::string>{kUpdateWriteFailedText}));
    QTest::qWait(50);
    EXPECT_TRUE(dialog->isVisible()) << "the program keeps running";
}

TEST_F(SelfUpdateWindow, AStagedExecutableOfAnotherVersionIsDownloadedAfresh)
{
    ASSERT_TRUE(StageUpdate(UpdateFolder(), "an older download", "6.0.0.0"));
    UI::VersionForm* offer = Offer();
    ASSERT_NE(offer, nullptr);
    Click(*offer, UI::VersionForm::kUpdateId);
    EXPECT_TRUE(started.empty());
    ASSERT_NE(WaitForForm<ConfirmForm>(ConfirmForm::kFormId), nullptr);
    EXPECT_EQ(Read(UpdateFolder() + kStagedUpdateFileName), kNewBuild);
    EXPECT_TRUE(StagedUpdateMatches(UpdateFolder(), kNewVersion));
}

}  // namespace
}  // namespace Tavrik::test

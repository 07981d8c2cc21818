// The top module's workspace commands against the stand-in storage service: begin editing with
// the dialog, synchronise with chart files the catalogue does not know (added, deleted or left
// alone by the user's explicit answer), every synchronisation result's message, a data folder
// that cannot be made again, and a second user who sees what the first one synchronised.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "app/dialogs/dlg_begin_edit.h"
#include "app/dialogs/dlg_obj_editor.h"
#include "app/dialogs/dlg_route_edit.h"
#include "cloud/set_aside_changes.h"
#include "cloud/storage_client.h"
#include "cloud/unlisted_charts.h"
#include "overlays/correction_store.h"
#include "platform/widgets/question_box.h"
#include "tests/app/panel_fixture.h"
#include "tests/app/workspace_panel_fixture.h"
#include "tests/cloud/workspace_client.h"

namespace Tavrik::test {
namespace {

TEST_F(TopModuleJourney, BeginEditingThroughTheDialog)
{
    OpenWorkspace();
    BeginEditing({{kUser, "wrong"}, {kUser, kPassword}});
    EXPECT_EQ(messages, (std::vector<std::string>{"用户名或密码错误！"}));
    EXPECT_TRUE(WorkspaceSession::Instance().editMode);
    EXPECT_EQ(Commands().texts[0], u"结束编辑");
    DrainTasks();
}

TEST_F(TopModuleJourney, UnlistedChartsGoOnlyByTheExplicitAnswer)
{
    OpenWorkspace();
    BeginEditing({{kUser, kPassword}});
    ASSERT_TRUE(WorkspaceSession::Instance().editMode);
    DrainTasks();
    WorkspaceSession& session = WorkspaceSession::Instance();
    ASSERT_TRUE(session.MarkFilesChanged({"US5MD22M.oec", "cells.cat", "stray.ode"}));
    workspace.WriteDataFile("stray.ode", "not a store");

    // Cancel (Esc, the close box) ends the synchronisation with nothing changed or sent.
    answer = Answer::Cancel;
    TapBar(Commands(), CMuTop::kSyncButton);
    ASSERT_EQ(questions.size(), 1U);
    EXPECT_EQ(questions[0].rfind("以下 [1] 个文件没有显示", 0), 0U);
    EXPECT_NE(questions[0].find("stray.ode\r\n"), std::string::npos);
    EXPECT_TRUE(workspace.HasDataFile("stray.ode"));
    EXPECT_EQ(messages.back(), "上传本地文件到服务器可能占用很长时间，确实要同步吗？");

    // Yes with a file that does not catalogue: the error is shown and nothing is uploaded.
    answer = Answer::Yes;
    TapBar(Commands(), CMuTop::kSyncButton);
    EXPECT_EQ(messages.back(), "添加辅助图失败！");
    EXPECT_TRUE(workspace.HasDataFile("stray.ode"));

    // No deletes it, and the synchronisation goes on.
    answer = Answer::No;
    TapBar(Commands(), CMuTop::kSyncButton);
    EXPECT_FALSE(workspace.HasDataFile("stray.ode"));
    EXPECT_EQ(messages.back(), "同步成功！");
    EXPECT_EQ(questions.size(), 3U);

    // The other user sees the chart and the catalogue, not the deleted file.
    Client other(kDeviceB);
    other.Refresh();
    EXPECT_EQ(other.State("US5MD22M.oec"), NotDownloaded);
    EXPECT_EQ(other.State("cells.cat"), NotDownloaded);
    EXPECT_EQ(other.State("stray.ode"), -1);
}

TEST_F(TopModuleJourney, OutsideEditModeSynchroniseOnlyRefreshesTheList)
{
    OpenWorkspace();
    TapBar(Commands(), CMuTop::kSyncButton);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(WorkspaceSession::Instance().refreshPending);
    DrainTasks();
}

TEST_F(TopModuleJourney, AFailedUploadIsReportedAndTheLocalEditSurvives)
{
    WorkspaceSession& session = EditingWithARouteStore();
    service.Kill();
    TapBar(Commands(), CMuTop::kSyncButton);
    EXPECT_EQ(messages.back(), "网络错误！");
    EXPECT_EQ(workspace.ReadDataFile("route.lst"), routeStore);
    WorkspaceFileEntry entry;
    ASSERT_TRUE(session.LookupFile("route.lst", entry));
    EXPECT_EQ(entry.state, Added);

    service.Start();
    TapBar(Commands(), CMuTop::kSyncButton);
    EXPECT_EQ(messages.back(), "同步成功！");
}

// Every answer of the service's commit, and every way the service can fail during the
// synchronisation: the user sees the failure's message, the local edit and the file states are as
// before, and once the service behaves the next synchronisation completes, with nothing lost.
TEST_F(TopModuleJourney, EveryFailureOfTheServiceIsShownAndTheEditSurvivesIt)
{
    OpenWorkspace();
    BeginEditing({{kUser, kPassword}});
    DrainTasks();
    WorkspaceSession& session = WorkspaceSession::Instance();
    // Short time-outs, so that a delay fault passes them quickly.
    session.timeouts = StorageTimeouts{1, 1, 1};
    constexpr int kPastTimeoutMs = 2500;
    ASSERT_TRUE(session.MarkFileChanged("route.lst"));
    const std::string routes(3 * kStorageChunkBytes + 5, 'r');
    workspace.WriteDataFile("route.lst", routes);
    WorkspaceFileEntry before;
    ASSERT_TRUE(session.LookupFile("route.lst", before));

    struct Case {
        nlohmann::json fault;
        const char* message;
    };
    const Case cases[] = {
        {{{"path", "/storage/9"}, {"result", 2}}, "用户名或密码错误！"},
        {{{"path", "/storage/9"}, {"result", 3}}, "非法的参数！"},
        {{{"path", "/storage/9"}, {"result", 8}}, "要同步文件太大，建议分成多个小文件导入后再上传！"},
        {{{"path", "/storage/9"}, {"result", 10}}, "空间容量不足！"},
        {{{"path", "/storage/9"}, {"result", 11}}, "未知错误！"},
        {{{"path", "/storage/9"}, {"result", 99}}, "未知错误！"},
        {{{"path", "/storage/9"}, {"delayMs", kPastTimeoutMs}}, "网络错误！"},
        // Dropped part-way through the upload of the file's chunks.
        {{{"path", "/storage/5"}, {"refuseAfterChunks", 2}}, "网络错误！"},
        {{{"path", "/storage/5"}, {"dropAfter", 3}}, "网络错误！"},
        {{{"path", "/storage/9"}, {"result", 7}}, "空间已被别人锁定，请结束当前编辑再重新开始！"},
    };
    for (const Case& c : cases) {
        service.SetFaults(nlohmann::json::array({c.fault}));
        TapBar(Commands(), CMuTop::kSyncButton);
        EXPECT_EQ(messages.back(), c.message) << c.fault.dump();
        WorkspaceFileEntry entry;
        ASSERT_TRUE(session.LookupFile("route.lst", entry)) << c.fault.dump();
        EXPECT_EQ(entry.state, before.state) << c.fault.dump();
        EXPECT_EQ(workspace.ReadDataFile("route.lst"), routes) << c.fault.dump();
    }

    // The service killed and started again: the same.
    service.SetFaults(nlohmann::json::array());
    service.Kill();
    TapBar(Commands(), CMuTop::kSyncButton);
    EXPECT_EQ(messages.back(), "网络错误！");
    EXPECT_EQ(workspace.ReadDataFile("route.lst"), routes);
    service.Start();

    // The lock was taken away by the last answer of the table: editing again takes it back, and
    // the edit goes up.
    if (!session.editMode) BeginEditing({{kUser, kPassword}});
    DrainTasks();
    TapBar(Commands(), CMuTop::kSyncButton);
    EXPECT_EQ(messages.back(), "同步成功！");
    Client other(kDeviceB);
    other.Refresh();
    EXPECT_EQ(other.State("route.lst"), NotDownloaded);
}

// The question before editing ends says what ending will do: discard the changes while the lock
// is held, keep them once another session has taken the lock.
TEST_F(TopModuleJourney, EndingAnEditAsksWhatItWillReallyDo)
{
    WorkspaceSession& session = EditingWithARouteStore();
    answerYes = false;
    TapBar(Commands(), CMuTop::kEditButton);
    EXPECT_EQ(messages.back(), kEndEditDiscardsQuestion);
    ASSERT_TRUE(session.editMode);

    Client other(kDeviceB);
    ASSERT_EQ(other.session.BeginEdit(kSecondUser, kSecondPassword, 1), kStorageOk);
    DrainTasks();
    answerYes = true;
    TapBar(Commands(), CMuTop::kSyncButton);
    EXPECT_EQ(messages.back(), "空间已被别人锁定，请结束当前编辑再重新开始！");
    TapBar(Commands(), CMuTop::kEditButton);
    EXPECT_EQ(messages[messages.size() - 1], kEndEditKeepsQuestion);
    EXPECT_FALSE(session.editMode);
    EXPECT_EQ(workspace.ReadDataFile("route.lst"), routeStore) << "kept, as the question said";
}

// Right after a synchronisation, with nothing left to give up, ending the edit still asks first:
// no keeps editing, yes ends it.
TEST_F(TopModuleJourney, EndingAnEditAsksAlsoWithNothingUnsynchronised)
{
    WorkspaceSession& session = EditingWithARouteStore();
    TapBar(Commands(), CMuTop::kSyncButton);
    ASSERT_EQ(messages.back(), "同步成功！");
    WorkspaceFileEntry entry;
    ASSERT_TRUE(session.LookupFile("route.lst", entry));
    ASSERT_EQ(entry.state, InSync);

    const std::size_t shown = messages.size();
    answerYes = false;
    TapBar(Commands(), CMuTop::kEditButton);
    ASSERT_EQ(messages.size(), shown + 1);
    EXPECT_EQ(messages.back(), kEndEditDiscardsQuestion);
    EXPECT_TRUE(session.editMode);
    EXPECT_EQ(Commands().texts[0], u"结束编辑");

    answerYes = true;
    TapBar(Commands(), CMuTop::kEditButton);
    ASSERT_EQ(messages.size(), shown + 2);
    EXPECT_EQ(messages.back(), kEndEditDiscardsQuestion);
    EXPECT_FALSE(session.editMode);
    EXPECT_EQ(Commands().texts[0], u"开始编辑");
    EXPECT_EQ(workspace.ReadDataFile("route.lst"), routeStore);
}

// The data folder moved away and its name taken by a plain file: it cannot be made again. The
// first 同步 finds that and tells it, as the engine's message would, and a second is answered in
// the same words; neither asks to synchronise or sends anything. With the folder put back whole,
// 同步 goes on as ever.
TEST_F(TopModuleJourney, SynchroniseWaitsForADataFolderThatCannotBeMadeAgain)
{
    WorkspaceSession& session = EditingWithARouteStore();
    const std::uint64_t told = session.localDamageCallbacks.Add(
        [this](const LocalDamage& damage) { messages.push_back(LocalDamageMessage(damage)); });
    const std::filesystem::path data = std::filesystem::path(session.DataFolder()).parent_path();
    const std::filesystem::path moved = data.string() + ".moved";
    std::filesystem::rename(data, moved);
    std::ofstream(data) << "not a folder";
    messages.clear();

    TapBar(Commands(), CMuTop::kSyncButton);
    TapBar(Commands(), CMuTop::kSyncButton);
    ASSERT_EQ(messages.size(), 2U);
    EXPECT_EQ(messages[0].rfind("数据文件夹 " + session.DataFolder() + " 在程序运行时被删除，且无法重新建立", 0), 0U)
        << messages[0];
    EXPECT_EQ(messages[1], messages[0]);
    Client other(kDeviceB);
    other.Refresh();
    EXPECT_EQ(other.State("route.lst"), -1) << "nothing was sent";

    std::filesystem::remove(data);
    std::filesystem::rename(moved, data);
    TapBar(Commands(), CMuTop::kSyncButton);
    EXPECT_EQ(messages.back(), "同步成功！");
    session.localDamageCallbacks.Remove(told);
}

TEST_F(TopModuleJourney, ATabTapHidesTheCoordinateAndRouteEditors)
{
    OpenWorkspace();
    CDlgObjEditor editor;
    g_objEditor = &editor;
    CDlgRouteEdit* const previousRouteEditor = g_routeEditor;
    CDlgRouteEdit routeEditor;
    g_routeEditor = &routeEditor;
    for (const std::int32_t tab : {CMuTop::kCorrections, CMuTop::kRoutes, CMuTop::kCharts}) {
        editor.show();
        routeEditor.show();
        TapBar(Tabs(), tab);
        EXPECT_FALSE(editor.isVisible()) << tab;
        EXPECT_FALSE(routeEditor.isVisible()) << tab;
    }
    g_objEditor = nullptr;
    g_routeEditor = previousRouteEditor;
}

// Two users on two devices: the other user holds the lock, this one forces it through the dialog,
// adds a correction, synchronises and ends editing; the other user then sees the correction.
TEST_F(TopModuleJourney, ACorrectionMadeUnderAForcedLockReachesTheOtherUser)
{
    OpenWorkspace();
    Client other(kDeviceB);
    other.Lock();
    answerYes = true;
    BeginEditing({{kUser, "wrong"}, {kUser, kPassword}});
    EXPECT_EQ(messages, (std::vector<std::string>{"用户名或密码错误！", "空间有可能被锁定，是否强制进入编辑模式！"}));
    WorkspaceSession& session = WorkspaceSession::Instance();
    ASSERT_TRUE(session.editMode);
    DrainTasks();

    const std::int32_t id = AddCorrection(kKindPoint, "BOYCAN", nullptr);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(SaveCorrectionGeometry(id, {IntPoint{-851234500, 471234500}}));
    const std::string corrections = workspace.ReadDataFile(kCorrectionFileName);
    ASSERT_FALSE(corrections.empty());
    // The chart goes up with it, as an import's does.
    ASSERT_TRUE(session.MarkFilesChanged({"US5MD22M.oec", "cells.cat"}));
    TapBar(Commands(), CMuTop::kSyncButton);
    EXPECT_EQ(messages.back(), "同步成功！");
    TapBar(Commands(), CMuTop::kEditButton);
    EXPECT_FALSE(session.editMode);
    EXPECT_EQ(Commands().texts[0], u"开始编辑");
    ClearCorrectionList();

    other.Refresh();
    ASSERT_EQ(other.State(kCorrectionFileName), NotDownloaded);
    ASSERT_TRUE(other.session.StartDownload(kCorrectionFileName, 0));
    ASSERT_TRUE(DrainTasks());
    EXPECT_EQ(other.ReadDataFile(kCorrectionFileName), corrections);
    EXPECT_EQ(other.State("US5MD22M.oec"), NotDownloaded);
    EXPECT_EQ(other.State("cells.cat"), NotDownloaded);
}

}  // namespace
}  // namespace Tavrik::test

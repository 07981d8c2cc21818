// The top module's workspace commands against the stand-in storage service: begin editing with
// the dialog, synchronise with chart files the catalogue does not know (added, deleted or left
// alone by the user's explicit answer), every synchronisation result's message, and a second
// user who sees what the first one synchronised.
#include <gtest/gtest.h>

#include "tests/app/workspace_panel_fixture.h"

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
    OpenWorkspace();
    BeginEditing({{kUser, kPassword}});
    DrainTasks();
    WorkspaceSession& session = WorkspaceSession::Instance();
    ASSERT_TRUE(session.MarkFileChanged("route.lst"));
    workspace.WriteDataFile("route.lst", "routes");
    service.Kill();
    TapBar(Commands(), CMuTop::kSyncButton);
    EXPECT_EQ(messages.back(), "网络错误！");
    EXPECT_EQ(workspace.ReadDataFile("route.lst"), "routes");
    WorkspaceFileEntry entry;
    ASSERT_TRUE(session.LookupFile("route.lst", entry));
    EXPECT_EQ(entry.state, Added);

    service.Start();
    TapBar(Commands(), CMuTop::kSyncButton);
    EXPECT_EQ(messages.back(), "同步成功！");
}

}  // namespace
}  // namespace Tavrik::test

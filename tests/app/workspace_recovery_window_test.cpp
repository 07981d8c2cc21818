// What a copy keeps of its own unsynchronised work when what recorded it was damaged, through the
// main window over a workspace of the stand-in that another client filled: settings that lost the
// file list (the data folder's files the workspace does not hold are named and go up at the next
// 同步, a chart through the question about charts not shown), and a damaged catalogue in a copy that
// is not editing (its chart changes are named as waiting, go back into the workspace's catalogue
// and go up at the next 同步 without that question).
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/modules/mu_top.h"
#include "app/panel/cell_list.h"
#include "cloud/file_list_record.h"
#include "cloud/storage_client.h"
#include "overlays/announce_store.h"
#include "overlays/correction_store.h"
#include "overlays/route_store.h"
#include "platform/widgets/question_box.h"
#include "store/chart_library.h"
#include "store/lst_file.h"
#include "tests/app/begin_edit_answers.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/message_recorder.h"
#include "tests/cloud/workspace_client.h"
#include "tests/store/chart_test_support.h"

namespace Tavrik::test {
namespace {

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A catalogue of the named charts, all alike.
std::string Catalogue(const std::vector<std::string>& names)
{
    std::vector<CellEntry> entries;
    for (const std::string& name : names) entries.push_back(MakeEntry(name, 4, 80000, 0, 0, 1000, 1000));
    return Text(CatalogImage(entries));
}

class WorkspaceRecoveryWindowTest : public MainWindowTest {
protected:
    // The other client puts a catalogue of C1 and C2, their cells and a route store into the
    // workspace, and keeps the lock. The window opens once each test has made its data folder.
    void SetUp() override
    {
        SetQuestionAnswerer([this](const std::string& text) {
            questions.push_back(text);
            return Answer::Yes;
        });
        other_.Lock();
        other_.Edit("cells.cat", Catalogue({"C1", "C2"}));
        for (const char* cell : {"C1.oec", "C2.oec"}) {
            ASSERT_TRUE(other_.session.MarkFileChanged(cell));
            WriteTestCell(other_.DataFile(cell));
        }
        ASSERT_TRUE(other_.session.MarkFileChanged(kRoutes));
        LstFile routes;
        ASSERT_TRUE(routes.Create(other_.DataFile(kRoutes)));
        routes.Close();
        ASSERT_EQ(other_.session.UploadChanges(), kStorageOk);
        Forget();
        ASSERT_TRUE(g_configDb.SetConfigText(kWorkspaceNameKey, kSpace));
    }

    void TearDown() override
    {
        MainWindowTest::TearDown();
        SetQuestionAnswerer({});
        Forget();
    }

    // No workspace, and nothing of one in the data folder or the lists.
    static void Forget()
    {
        for (const char* key : {kWorkspaceNameKey, kFileListKey, kChartChangesWaitingKey}) g_configDb.SetConfigText(key, "");
        WorkspaceSession& session = WorkspaceSession::Instance();
        session.Load();
        std::error_code ignored;
        for (const auto& file : std::filesystem::directory_iterator(session.DataFolder(), ignored))
            std::filesystem::remove(file.path(), ignored);
        GetChartLibrary().Reset();
        ClearCorrectionList();
        ClearRouteList();
        ClearAnnounceList();
    }

    // Loads the workspace as a start does, with this folder and record, and opens the window.
    void Start()
    {
        WorkspaceSession::Instance().Load();
        ASSERT_TRUE(DrainTasks());
        MainWindowTest::SetUp();
    }

    // Begins editing through the dialog: the other client holds the lock, which is taken.
    void BeginEditing()
    {
        // The pair named: two bare character arrays in braces would also make an iterator range.
        const BeginEditAnswers answers({std::pair<std::string, std::string>(kUser, kPassword)});
        TapCommand(CMuTop::kEditButton);
        ASSERT_TRUE(WorkspaceSession::Instance().editMode);
        ASSERT_TRUE(WaitFor([] { return !WorkspaceSession::Instance().refreshPending; }));
    }

    // The message told since the start that contains `text`, once the window has shown it.
    std::string Told(const std::string& text)
    {
        std::string found;
        WaitFor([&] {
            const auto message = std::ranges::find_if(
                recorder.messages, [&](const std::string& said) { return said.find(text) != std::string::npos; });
            if (message != recorder.messages.end()) found = *message;
            return !found.empty();
        });
        return found;
    }

    // The workspace's copy of a file, fetched by the other client, equals this copy's.
    void ExpectUploaded(const std::string& name)
    {
        if (other_.State(name) != InSync) {
            ASSERT_TRUE(other_.session.StartDownload(name, 0)) << name;
        }
        ASSERT_TRUE(DrainTasks());
        EXPECT_EQ(other_.ReadDataFile(name), Local(name)) << name;
    }

    static std::string Local(const std::string& name) { return Text(FileBytes(WorkspaceSession::Instance().LocalPath(name))); }

    static constexpr char kRoutes[] = "route.lst";
    MessageRecorder recorder;
    std::vector<std::string> questions;
    StandinWorkspace service_;
    Client other_{kDeviceB};
};

// The settings that held the file list were lost (the start that found them damaged said so; the
// workspace is named again): the data folder holds a correction store and a chart D made here and
// never synchronised, and a route store and catalogue unlike the workspace's. The start names
// what it keeps beside the workspace's versions and what goes up; 同步 asks about chart D, and
// the workspace then holds the corrections, D and a catalogue with D.
TEST_F(WorkspaceRecoveryWindowTest, AFileListLostWithTheSettingsLeavesNoLocalFileBehind)
{
    const WorkspaceSession& session = WorkspaceSession::Instance();
    LstFile corrections;
    ASSERT_TRUE(corrections.Create(session.LocalPath("correct.lst")));
    corrections.Close();
    WriteTestCell(session.LocalPath("D.oec"));
    std::filesystem::copy_file(other_.DataFile(kRoutes), session.LocalPath(kRoutes));
    {
        std::ofstream(session.LocalPath(kRoutes), std::ios::binary | std::ios::app) << "changed here";
        std::ofstream(session.LocalPath("cells.cat"), std::ios::binary) << Catalogue({"C1", "C2", "D"});
    }
    ASSERT_TRUE(g_configDb.Exec("DELETE FROM config WHERE key = 'TAVRIK.FLST'"));
    Start();

    const std::string said = Told("工作空间中也没有它们");
    EXPECT_NE(said.find("：\ncorrect.lst\n海图（不在海图索引中的，同步时询问是否添加到海图中）：\nD.oec"), std::string::npos) << said;
    EXPECT_NE(said.find("route.lst：本地的版本已另存为"), std::string::npos) << said;
    EXPECT_NE(said.find("cells.cat：本地的版本已另存为"), std::string::npos) << said;
    ASSERT_TRUE(WaitFor([&] { return session.IsFileLocal("cells.cat") && session.IsFileLocal(kRoutes); }));

    BeginEditing();
    TapCommand(CMuTop::kSyncButton);
    ASSERT_EQ(questions.size(), 1U);
    EXPECT_EQ(questions[0].rfind("以下 [1] 个文件没有显示", 0), 0U) << questions[0];
    EXPECT_NE(questions[0].find("D.oec"), std::string::npos) << questions[0];
    EXPECT_EQ(recorder.messages.back(), "同步成功！");
    EXPECT_TRUE(GetChartLibrary().HasCell("D"));

    other_.Refresh();
    for (const char* name : {"correct.lst", "D.oec", "cells.cat"}) ExpectUploaded(name);
    EXPECT_EQ(Local(kRoutes), other_.ReadDataFile(kRoutes)) << "the workspace's routes fetched, not replaced";
}

// A copy that is not editing (its lock was taken, and ending the edit kept its changes: chart D
// imported and C2 removed here) finds its catalogue cut at the next start. It is told which
// charts wait, not that they are lost; 开始编辑 and 同步 wait for the workspace's catalogue, the
// window then lists D from it, and 同步 sends the changes without asking about charts not shown.
TEST_F(WorkspaceRecoveryWindowTest, ADamagedCatalogueOutsideEditingKeepsTheChartChangesWaiting)
{
    other_.Refresh();
    WorkspaceFileEntry catalogue;
    WorkspaceFileEntry c1;
    WorkspaceFileEntry c2;
    ASSERT_TRUE(other_.session.LookupFile("cells.cat", catalogue));
    ASSERT_TRUE(other_.session.LookupFile("C1.oec", c1));
    ASSERT_TRUE(other_.session.LookupFile("C2.oec", c2));
    catalogue.state = Modified;
    c2.state = Removed;
    const WorkspaceSession& session = WorkspaceSession::Instance();
    const std::string mine = Catalogue({"C1", "D"});
    std::ofstream(session.LocalPath("cells.cat"), std::ios::binary) << mine.substr(0, mine.size() / 2);
    std::filesystem::copy_file(other_.DataFile("C1.oec"), session.LocalPath("C1.oec"));
    WriteTestCell(session.LocalPath("D.oec"));
    std::vector<std::uint8_t> record;
    ASSERT_TRUE(WriteFileList({catalogue, c1, c2, {"D.oec", 0, 0, 0, {}, Added}}, {}, record));
    ASSERT_TRUE(g_configDb.SetConfigBlob(kFileListKey, record.data(), static_cast<std::int32_t>(record.size())));
    // The workspace's catalogue cannot come at first.
    const int failed = kStorageNetworkError;
    service_.SetFaults(nlohmann::json::array({{{"path", "/storage/2"}, {"result", failed}}}));
    Start();

    const std::string said = Told("cells.cat 已损坏");
    EXPECT_EQ(said.find("已无法使用"), std::string::npos) << said;
    EXPECT_NE(said.find("等待同步。\n导入的海图：\nD.oec\n删除的海图：\nC2.oec"), std::string::npos) << said;
    // Until it has come, every chart would look unlisted: 同步 waits for it.
    BeginEditing();
    TapCommand(CMuTop::kSyncButton);
    EXPECT_EQ(recorder.messages.back(), "当前未获取最新文件列表，请稍等！");
    EXPECT_TRUE(questions.empty()) << questions.front();
    service_.SetFaults(nlohmann::json::array());
    ASSERT_TRUE(WaitFor([] { return GetChartLibrary().HasCell("D"); }));
    EXPECT_FALSE(GetChartLibrary().HasCell("C2"));
    auto* cells = View().topModule.chartModule.CellList();
    ASSERT_NE(cells, nullptr);
    std::vector<std::string> rows;
    for (const ChartListRow& row : cells->Model().rows) rows.push_back(row.name);
    EXPECT_EQ(rows, (std::vector<std::string>{"C1", "D"}));

    TapCommand(CMuTop::kSyncButton);
    EXPECT_TRUE(questions.empty()) << questions.front();
    EXPECT_EQ(recorder.messages.back(), "同步成功！");
    other_.Refresh();
    EXPECT_EQ(other_.State("C2.oec"), -1);
    for (const char* name : {"D.oec", "cells.cat"}) ExpectUploaded(name);
}

}  // namespace
}  // namespace Tavrik::test

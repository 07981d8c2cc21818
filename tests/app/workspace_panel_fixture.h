// The side panel over the program's session on the stand-in's demo workspace: one chart
// catalogued, the workspace loaded, and editing begun through the dialog as a user does.
// Questions are answered by the test.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/widgets/question_box.h"
#include "store/lst_file.h"
#include "tests/app/begin_edit_answers.h"
#include "tests/app/panel_fixture.h"
#include "tests/cloud/workspace_client.h"

namespace Tavrik::test {

class TopModuleJourney : public PanelTest {
protected:
    TopModuleJourney()
    {
        SetQuestionAnswerer([this](const std::string& text) {
            questions.push_back(text);
            return answer;
        });
    }
    ~TopModuleJourney() override { SetQuestionAnswerer({}); }

    // The program's session on the demo workspace of the stand-in, with one chart catalogued.
    void OpenWorkspace()
    {
        Open({{"US5MD22M", kCellKindOec, 20000}});
        WorkspaceSession& session = WorkspaceSession::Instance();
        ASSERT_TRUE(workspace.config.SetConfigText(kWorkspaceNameKey, kSpace));
        std::vector<std::uint8_t> empty;
        ASSERT_TRUE(WriteFileList({}, {}, empty));
        ASSERT_TRUE(workspace.config.SetConfigBlob(kFileListKey, empty.data(), static_cast<std::int32_t>(empty.size())));
        session.Load();
        ASSERT_TRUE(DrainTasks());
        ASSERT_FALSE(session.refreshPending);
        // Loading the workspace may have dropped the catalogue through the engine's workspace
        // callbacks; the test's catalogue is still in the data folder.
        ASSERT_TRUE(GetChartLibrary().LoadCatalog());
        top->chartModule.RefreshChartList();
    }

    // Taps "开始编辑" and signs in through the dialog with each pair of texts in turn; the
    // dialog stays open after a failure, so the next pair is typed into the same dialog.
    void BeginEditing(const std::vector<std::pair<std::string, std::string>>& attempts)
    {
        const BeginEditAnswers answers(attempts);
        TapBar(Commands(), CMuTop::kEditButton);
    }

    // The workspace opened, editing begun, and an empty route store saved as changed locally; its
    // bytes are kept in routeStore.
    WorkspaceSession& EditingWithARouteStore()
    {
        OpenWorkspace();
        BeginEditing({{kUser, kPassword}});
        DrainTasks();
        WorkspaceSession& session = WorkspaceSession::Instance();
        EXPECT_TRUE(session.MarkFileChanged("route.lst"));
        LstFile store;
        EXPECT_TRUE(store.Create(workspace.DataFile("route.lst")));
        store.Close();
        routeStore = workspace.ReadDataFile("route.lst");
        return session;
    }

    StandinWorkspace service;
    std::string routeStore;
    std::vector<std::string> questions;
    Answer answer = Answer::Yes;
};

}  // namespace Tavrik::test

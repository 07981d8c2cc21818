// What the identify, filter and display-scale dialog tests share: the settings database and a
// workspace session in edit mode over a temporary data folder, the embedded dictionary, and the
// message boxes answered by the test (each text recorded, questions answered from a queue).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "cloud/workspace_session.h"
#include "platform/widgets/message_box.h"
#include "store/config_db.h"
#include "tests/editing/dictionary_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/widgets_application.h"

namespace TavrikTest {

class IdentifyDialogsFixture : public WithDictionary {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Tavrik::g_configDb.OpenConfig(folder_.File(".tavrik.cfg")));
        WorkspaceSession& session = Session();
        session.Reset();
        session.UseStorage(&Tavrik::g_configDb, folder_.Dir(), "0123456789ABCDEF");
        session.name = "workspace";
        session.state = kSessionUsable;
        session.editMode = true;
        session.refreshPending = false;
        previous_ = Tavrik::SetMessageAnswerer([this](Tavrik::MessageKind kind, const std::string& text) {
            messages.push_back(text);
            if (kind != Tavrik::MessageKind::YesNo || answers.empty()) return false;
            const bool answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    void TearDown() override
    {
        Tavrik::SetMessageAnswerer(previous_);
        Session().Reset();
        // Back to the program's own settings and folder, for the tests that start the engine.
        Session().UseStorage(nullptr, "", "");
        Tavrik::g_configDb.Close();
    }

    static WorkspaceSession& Session() { return WorkspaceSession::Instance(); }
    std::string DataFile(const std::string& name) const { return folder_.File(name); }

    Tavrik::test::TempFolder folder_;
    std::vector<std::string> messages;
    std::deque<bool> answers;

private:
    Tavrik::MessageAnswerer previous_;
};

}  // namespace TavrikTest

// A client of the stand-in workspace for the cloud tests: a session on its own settings database,
// data folder and device id that has loaded the workspace "demo" and merged its first list.
#pragma once

#include "tests/cloud/session_fixture.h"
#include "tests/cloud/standin_workspace.h"

namespace Tavrik::test {

class Client : public SessionFixture {
public:
    explicit Client(const std::string& deviceId) : SessionFixture(deviceId)
    {
        Seed(kSpace, {}, {});
        EXPECT_TRUE(DrainTasks());
        EXPECT_FALSE(session.refreshPending);
    }

    void Refresh()
    {
        session.RefreshFileList(false);
        EXPECT_TRUE(DrainTasks());
    }

    // Takes the edit lock as the default user and waits for the list that follows.
    void Lock()
    {
        ASSERT_EQ(session.BeginEdit(kUser, kPassword, 0), 0);
        EXPECT_TRUE(DrainTasks());
    }

    // Writes a workspace file after marking it, as every editor does.
    void Edit(const std::string& name, const std::string& bytes)
    {
        ASSERT_TRUE(session.MarkFileChanged(name));
        WriteDataFile(name, bytes);
    }

    int State(const std::string& name) const
    {
        WorkspaceFileEntry entry;
        return session.LookupFile(name, entry) ? entry.state : -1;
    }
};

constexpr char kDeviceA[] = "AAAAAAAAAAAAAAAA";
constexpr char kDeviceB[] = "BBBBBBBBBBBBBBBB";

}  // namespace Tavrik::test

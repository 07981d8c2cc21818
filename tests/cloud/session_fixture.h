// A workspace session on a settings database and a data folder of its own in a temporary folder,
// with helpers to seed its stored record and to read back what it stored.
#pragma once

#include "cloud/file_list_record.h"
#include "cloud/workspace_session.h"
#include "core/task_manager.h"
#include "store/sqlite_base.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace Tavrik::test {

inline constexpr char kTestDeviceId[] = "0123456789ABCDEF";

// Polls the task manager until no job is left, at most for `limit`.
inline bool DrainTasks(std::chrono::milliseconds limit = std::chrono::milliseconds(20000))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!TaskManager::Instance().IsIdle()) {
        if (std::chrono::steady_clock::now() > end) return false;
        TaskManager::Instance().Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class SessionFixture {
public:
    explicit SessionFixture(const std::string& deviceId = kTestDeviceId)
    {
        std::filesystem::create_directories(folder.Path() / "data");
        EXPECT_TRUE(config.OpenConfig(folder.File(".tavrik.cfg")));
        session.UseStorage(&config, folder.File("data"), deviceId);
    }

    // The session's jobs refer to it: they finish before it goes, without reaching the test's
    // subscribers, which may be gone already.
    ~SessionFixture()
    {
        session.errorCallbacks = {};
        session.listRefreshedCallbacks = {};
        session.filesChangedCallbacks = {};
        session.stateCallbacks = {};
        session.listClearedCallbacks = {};
        session.changesSetAsideCallbacks = {};
        session.localDamageCallbacks = {};
        session.unreadableFilesCallbacks = {};
        TaskManager::Instance().CancelAll();
        DrainTasks();
    }

    // Stores a workspace name and a record, then loads the session from them. The files the
    // record says are present are made in the data folder (empty) unless they are there.
    void Seed(const std::string& workspace, const std::vector<WorkspaceFileEntry>& files, const WorkspaceEditData& edit)
    {
        for (const WorkspaceFileEntry& entry : files)
            if (IsLocalState(entry.state) && !HasDataFile(entry.name)) WriteDataFile(entry.name, "");
        ASSERT_TRUE(config.SetConfigText(kWorkspaceNameKey, workspace));
        std::vector<std::uint8_t> record;
        ASSERT_TRUE(WriteFileList(files, edit, record));
        ASSERT_TRUE(config.SetConfigBlob(kFileListKey, record.data(), static_cast<std::int32_t>(record.size())));
        session.Load();
    }

    std::vector<std::uint8_t> StoredRecord()
    {
        std::vector<std::uint8_t> record;
        config.GetConfigBlob(kFileListKey, record);
        return record;
    }

    // The list and edit data of the stored record; fails the test when it does not parse.
    std::vector<WorkspaceFileEntry> StoredFiles(WorkspaceEditData* edit = nullptr)
    {
        const auto record = StoredRecord();
        std::vector<WorkspaceFileEntry> files;
        WorkspaceEditData read;
        EXPECT_TRUE(ParseFileList(record.data(), record.size(), files, read));
        if (edit != nullptr) *edit = read;
        return files;
    }

    std::string DataFile(const std::string& name) const { return folder.File("data/" + name); }

    void WriteDataFile(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(DataFile(name), std::ios::binary) << bytes;
    }

    std::string ReadDataFile(const std::string& name) const
    {
        std::ifstream in(DataFile(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    bool HasDataFile(const std::string& name) const { return std::filesystem::exists(DataFile(name)); }

    TempFolder folder;
    SqliteBase config;
    WorkspaceSession session;
};

}  // namespace Tavrik::test

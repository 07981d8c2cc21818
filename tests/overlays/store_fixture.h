// The three overlay stores on a workspace session of their own: a settings database and a data
// folder in a temporary folder, edit mode on. The global lists start and end empty.
#pragma once

#include "cloud/workspace_session.h"
#include "overlays/announce_store.h"
#include "overlays/correction_store.h"
#include "overlays/route_store.h"
#include "store/sqlite_base.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace Tavrik::test {

class OverlayStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder_.Path() / "data");
        ASSERT_TRUE(config_.OpenConfig(folder_.File("settings.cfg")));
        Session().Reset();
        Session().UseStorage(&config_, folder_.File("data"), "0123456789ABCDEF");
        Session().name = "workspace";
        Session().state = kSessionUsable;
        Session().editMode = true;
        ClearLists();
    }
    void TearDown() override
    {
        ClearLists();
        Session().Reset();
    }
    static void ClearLists()
    {
        ClearCorrectionList();
        ClearAnnounceList();
        ClearRouteList();
    }
    static WorkspaceSession& Session() { return WorkspaceSession::Instance(); }

    std::string DataFile(const std::string& name) const { return Session().LocalPath(name); }
    std::string ReadBytes(const std::string& name) const
    {
        std::ifstream in(DataFile(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // One value of the store's record table, by SQL over the layer's table "Default"; the text
    // "NULL" for a NULL value.
    std::string Query(const std::string& fileName, const std::string& select) const
    {
        sqlite3* db = nullptr;
        std::string result = "<no row>";
        if (sqlite3_open_v2(DataFile(fileName).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, (select).c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
                result = sqlite3_column_type(s, 0) == SQLITE_NULL ? "NULL" : std::string(text);
            }
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return result;
    }

    TempFolder folder_;
    SqliteBase config_;
};

}  // namespace Tavrik::test
